#include "app/services/mirror_lifecycle.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "app/services/service_texts.h"
#include "app/services/settings.h"
#include "app/services/zelvo_core.h"

namespace zelvo::app {

using contract::RecordingState;
using contract::SessionState;

MirrorLifecycle::MirrorLifecycle(PhoneRegistry& phones, ZelvoCore& core, const Settings& settings,
                                 std::function<void()> changed, QObject* parent)
    : QObject(parent),
      phones_(phones),
      core_(core),
      settings_(settings),
      changed_(std::move(changed)) {
}

QCoro::Task<> MirrorLifecycle::open(PhonePtr t) {
    QPointer<MirrorLifecycle> alive(this);
    const contract::OpenMirrorRequest request{
        .serial = t->serial.toStdString(),
        .maxSize = maxSize(settings_.shortSide, t->width, t->height),
        .fps = settings_.fps,
        .bitrate = settings_.bitrate,
        .h265 = settings_.h265,
        .stayAwake = settings_.stayAwake,
        .live = settings_.liveOptions(),
        .title = t->title().toStdString(),
    };
    // Whatever stopped it, the user reads that the phone is not ready.
    if (!co_await core_.open(request) && alive) {
        t->detail = failureText(AppFailure::phoneNotReady);
        changed_();
    }
}

QCoro::Task<> MirrorLifecycle::record(PhonePtr t) {
    if (t->recording) {
        core_.record(t->serial, false);
    } else if (t->session == SessionState::connected) {
        core_.record(t->serial, true);
    } else {
        t->recordOnConnect = true;
        co_await open(t);
    }
}

QCoro::Task<> MirrorLifecycle::screenshot(PhonePtr t) {
    if (t->session == SessionState::connected) {
        core_.takeScreenshot(t->serial);
    } else {
        t->screenshotOnConnect = true;
        co_await open(t);
    }
}

QCoro::Task<> MirrorLifecycle::connectedAndRead(PhonePtr t) {
    const bool first = states_.try_emplace(t->identity()).second;
    const auto twins = phones_.twins(*t);
    const bool twinOpen =
        std::any_of(twins.begin(), twins.end(), [](const PhonePtr& g) { return g->isOpen(); });
    if (first && settings_.openOnConnect && !twinOpen) {
        co_await open(t);
    }
}

void MirrorLifecycle::reopenWithNewSettings(const PhonePtr& t) {
    if (!t->isOpen()) {
        return;
    }
    State& state = states_[t->identity()];
    if (state.step == Step::handOverWhenClosed) {
        return;  // it is closing for good: its twin takes over
    }
    state.serial = t->serial;
    if (t->recording) {
        state.step = Step::reopenAfterRecording;
        core_.notice(t->serial, texts::kChangeAfterRecording);
    } else {
        state.step = Step::reopenWhenClosed;
        core_.close(t->serial);
    }
}

void MirrorLifecycle::phoneLeft(const PhonePtr& t) {
    QTimer::singleShot(kHandOverMs, this, [this, t] { handOver(t); });
}

void MirrorLifecycle::handOver(const PhonePtr& t) {
    if (!t->isOpen() || t->connected()) {
        return;
    }
    const PhonePtr twin = phones_.connectedTwin(*t);
    if (!twin) {
        return;
    }
    if (!twin->isOpen()) {
        states_[t->identity()] = {Step::handOverWhenClosed, t->serial};
    }
    core_.close(t->serial);
}

void MirrorLifecycle::sessionChanged(const PhonePtr& t, const contract::SessionEvent& e) {
    t->session = e.state;
    t->detail = QString::fromStdString(e.detail);
    if (e.state == SessionState::connected && t->recordOnConnect) {
        t->recordOnConnect = false;
        core_.record(t->serial, true);
    }
    if (e.state == SessionState::connected && t->screenshotOnConnect) {
        t->screenshotOnConnect = false;
        core_.takeScreenshot(t->serial);
    }
    if (e.state == SessionState::closed || e.state == SessionState::failed) {
        t->recordOnConnect = false;
        t->screenshotOnConnect = false;
    }
    if (e.state != SessionState::connected) {
        t->fps.reset();
        t->latency.reset();
    }
    if (e.state != SessionState::closed) {
        return;
    }
    if (takeStep(*t, Step::handOverWhenClosed)) {
        if (const PhonePtr twin = phones_.connectedTwin(*t)) {
            open(twin);
        }
    } else if (takeStep(*t, Step::reopenWhenClosed) && t->connected()) {
        open(t);
    }
}

void MirrorLifecycle::recordingChanged(const PhonePtr& t, const contract::RecordingEvent& e) {
    // "archivo" reloads the recordings library, which lives in its own service.
    if (e.state == RecordingState::preparing) {
        t->recording = true;
        t->recordingNotice.clear();
    } else if (e.state == RecordingState::recordingWithoutAudio) {
        t->recordingNotice = texts::kRecordingWithoutSound;
    } else if (e.state == RecordingState::failed) {
        t->recordingNotice = QString::fromStdString(e.detail);
    } else if (e.state == RecordingState::finished) {
        t->recording = false;
        if (takeStep(*t, Step::reopenAfterRecording)) {
            reopenWithNewSettings(t);
        }
    }
}

std::optional<MirrorLifecycle::Step> MirrorLifecycle::step(const Phone& t) const {
    const auto it = states_.find(t.identity());
    return it != states_.end() ? std::optional(it->second.step) : std::nullopt;
}

bool MirrorLifecycle::takeStep(const Phone& t, Step wanted) {
    const auto it = states_.find(t.identity());
    if (it == states_.end() || it->second.step != wanted || it->second.serial != t.serial) {
        return false;
    }
    it->second.step = Step::seen;
    return true;
}

}  // namespace zelvo::app
