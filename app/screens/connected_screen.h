#pragma once

#include <QWidget>
#include <functional>

#include "app/services/phones_service.h"

class QScrollArea;

namespace zelvo::app {

// The facts line of a phone's header card, in order, each only when known.
QStringList phoneFacts(const Phone& t);
// The facts joined into the header's line; a line may wrap between facts,
// never inside one ("1080 × 2400" stays whole).
QString phoneFactsLine(const Phone& t);
// The amber notes under the facts.
QStringList phoneNotes(const Phone& t);
// A recent recording's second line: "01:05 · 1080p · 245 MB".
QString recentRecordingLine(const Recording& g);

// The dashboard while at least one phone is connected: a header card per
// shown phone, the quality card and the recent recordings.
// Why the phone-side server cannot be run for this phone: the session's
// words when its mirror waits for a server, else, for a phone not open, what
// the core said of the server file at start; "" when nothing is wrong.
QString phoneServerProblem(const Phone& t,
                           const std::optional<contract::PhoneServerStatus>& server);

class ConnectedScreen : public QWidget {
  public:
    ConnectedScreen(PhonesService& phones, std::function<void()> seeAll, QWidget* parent = nullptr);
    void refresh();

  private:
    QWidget* header(const PhonePtr& t);
    QWidget* serverNotice(const Phone& t);
    QWidget* qualityCard();
    QWidget* recordingsCard();

    PhonesService& phones_;
    std::function<void()> seeAll_;
    QScrollArea* scrollable_;
};

}  // namespace zelvo::app
