#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>

#include "app/services/phone_registry.h"
#include "contract/events.h"

namespace zelvo::app {

class Settings;
class ZelvoCore;

// Each phone's mirror as the UI drives it. A mirror opens with the settings
// of the moment; a recording or screenshot asked for before it connects
// waits for "conectado"; and at most one step waits for the mirror to close
// or its recording to end. That step is kept per phone, under its identity
// (Phone::identity), which its cable and Wi-Fi records share.
class MirrorLifecycle : public QObject {
  public:
    enum class Step {
        seen,                  // listed as connected once: it does not open by itself again
        reopenWhenClosed,      // closed to take new video settings: opens again once closed
        reopenAfterRecording,  // new video settings wait for its recording to end
        handOverWhenClosed,    // closed because its connection went: the twin opens once closed
    };

    // `changed` runs when a record changed outside an event (a refused open).
    MirrorLifecycle(PhoneRegistry& phones, ZelvoCore& core, const Settings& settings,
                    std::function<void()> changed, QObject* parent = nullptr);

    QCoro::Task<> open(PhonePtr t);
    QCoro::Task<> record(PhonePtr t);
    QCoro::Task<> screenshot(PhonePtr t);

    // A phone listed as connected and read: the first time its mirror opens
    // by itself, when the settings ask for it and no twin's mirror is open.
    QCoro::Task<> connectedAndRead(PhonePtr t);
    // The video settings changed: an open mirror closes and opens again with
    // them, or says it will once its recording ends.
    void reopenWithNewSettings(const PhonePtr& t);
    // An open mirror whose phone is no longer listed: after kHandOverMs, if
    // a twin is connected, it closes so the twin's mirror opens.
    void phoneLeft(const PhonePtr& t);

    void sessionChanged(const PhonePtr& t, const contract::SessionEvent& e);
    void recordingChanged(const PhonePtr& t, const contract::RecordingEvent& e);

    std::optional<Step> step(const Phone& t) const;

    static constexpr int kHandOverMs = 3000;

  private:
    struct State {
        Step step = Step::seen;
        QString serial;  // the record whose close or recording end the step waits for
    };

    void handOver(const PhonePtr& t);
    // Whether the record `t` waits for `wanted`, which is then done (back to `seen`).
    bool takeStep(const Phone& t, Step wanted);

    PhoneRegistry& phones_;
    ZelvoCore& core_;
    const Settings& settings_;
    std::function<void()> changed_;
    std::map<QString, State> states_;  // by identity; absent: never seen connected
};

}  // namespace zelvo::app
