#pragma once

#include <QDateTime>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "app/services/clipboard_history.h"
#include "app/services/phone_registry.h"

class QBoxLayout;
class QLabel;

namespace zelvo::app {

class Card;
class PhonesService;

// How long ago a history entry was copied: "Hace un momento" under a
// minute, then "Hace N min", from an hour on "Hace N h" (whole units).
QString clipboardAge(qint64 elapsedSeconds);

// A history entry as one line: its first 300 characters, every run of white
// space (line breaks included) turned into one space.
QString oneLinePreview(const QString& text);

// A text drawn on one line, cut with an ellipsis where its width ends.
class OneLineText : public QWidget {
  public:
    OneLineText(QString text, const QFont& font, QColor color, QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString text_;
    QColor color_;
};

// The "Portapapeles" section: the automatic sync and history switches, the
// connected phones taking part, and the history of what was copied during
// this run. It keeps no state: the shell builds a new one on every change of
// the phones service. The ages it shows are refreshed every kAgeRefreshMs
// while it stays open.
class ClipboardScreen : public QWidget {
  public:
    static constexpr int kAgeRefreshMs = 10000;
    // From this width on the options card stands beside the history.
    static constexpr int kSideBySideWidth = 780;

    explicit ClipboardScreen(PhonesService& phones, QWidget* parent = nullptr);

    bool sideBySide() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    Card* optionsCard();
    Card* historyCard();
    QWidget* phoneRow(const PhonePtr& phone);
    QWidget* historyRow(const ClipboardEntry& entry);
    void refreshAges();

    PhonesService& phones_;
    QBoxLayout* cards_ = nullptr;
    Card* options_ = nullptr;
    struct AgeLine {
        QLabel* line;
        QDateTime time;
        QString kind;
    };
    std::vector<AgeLine> ages_;
    QTimer ageTimer_;
};

}  // namespace zelvo::app
