#include "tools/phone-sim/video/video_programs.h"

#include <QJsonArray>
#include <memory>

#include "tools/phone-sim/phone_state.h"
#include "tools/phone-sim/video/clock_helper.h"
#include "tools/phone-sim/video/fd_io.h"
#include "tools/phone-sim/video/phone_media.h"
#include "tools/phone-sim/video/video_server.h"

namespace zelvo::sim {

namespace {

class ListenerAdapter : public SocketListener {
  public:
    explicit ListenerAdapter(std::unique_ptr<AbstractListener> listener)
        : listener_(std::move(listener)) {}
    platform::UniqueFd accept() override { return listener_->accept(); }
    void close() override { listener_->close(); }

  private:
    std::unique_ptr<AbstractListener> listener_;
};

// The server's view of the simulated phone.
class PhoneEnvironment : public ServerEnvironment {
  public:
    explicit PhoneEnvironment(PhoneServices& phone) : phone_(phone) {}

    std::unique_ptr<SocketListener> listen(const std::string& name) override {
        auto listener = phone_.sockets().listen(name);
        return listener ? std::make_unique<ListenerAdapter>(std::move(listener)) : nullptr;
    }
    std::string deviceName() const override { return phone_.state().identity().model; }
    std::string setting(const std::string& ns, const std::string& name) const override {
        return phone_.state().setting(ns, name);
    }
    void putSetting(const std::string& ns, const std::string& name,
                    const std::string& value) override {
        phone_.state().putSetting(ns, name, value);
    }
    void logEvent(const LogEvent& event) override {
        QJsonObject json{{"type", QString::fromStdString(event.type)}};
        for (const LogField& field : event.fields) {
            QString key = QString::fromStdString(field.key);
            if (auto* number = std::get_if<int64_t>(&field.value))
                json.insert(key, static_cast<qint64>(*number));
            else if (auto* text = std::get_if<std::string>(&field.value))
                json.insert(key, QString::fromStdString(*text));
            else
                json.insert(key, std::get<bool>(field.value));
        }
        phone_.logEvent(json);
    }

  private:
    PhoneServices& phone_;
};

// Phone state -> screen: changes made by the shell and the control interface.
void pullFromState(PhoneState& state, PhoneMedia& media, const std::string& what) {
    ScreenModel& screen = media.screen();
    if (what == "rotation")
        screen.setRotation(state.displayRotation());
    else if (what == "clipboard" && state.clipboard() != screen.clipboard())
        screen.setClipboard(state.clipboard(), false);
    else if (what == "text")
        screen.setText(state.textField());
    else if (what == "display-power")
        screen.setDisplayPower(state.displayPower());
    else if (what == "flags") {
        screen.setStill(state.flag("still"));
        media.setNoHevc(state.flag("no-hevc"));
    }
}

// Screen -> phone state: changes made by control messages. Values are
// compared first, so the echo of a change ends here.
void pushToState(PhoneState& state, PhoneMedia& media, ScreenChange change) {
    ScreenSnapshot screen = media.screen().snapshot();
    switch (change) {
        case ScreenChange::Text:
            if (state.textField() != screen.text)
                state.setTextField(screen.text);
            break;
        case ScreenChange::Clipboard:
        case ScreenChange::PhoneClipboard:
            if (state.clipboard() != screen.clipboard)
                state.setClipboard(screen.clipboard);
            break;
        case ScreenChange::Rotation:
            if (state.displayRotation() % 2 != screen.rotation % 2)
                state.rotateDevice();
            break;
        case ScreenChange::DisplayPower:
            if (state.displayPower() != screen.displayPower)
                state.setDisplayPower(screen.displayPower);
            break;
        default:
            break;
    }
}

std::shared_ptr<PhoneMedia> connectMedia(PhoneState& state) {
    const ScreenSize physical = state.identity().screen;
    auto media = std::make_shared<PhoneMedia>(VideoSize{physical.width, physical.height});
    for (const char* what : {"rotation", "clipboard", "text", "display-power", "flags"})
        pullFromState(state, *media, what);
    // Both live as long as the phone: the observers are never removed.
    state.addObserver(
        [&state, media](const std::string& what) { pullFromState(state, *media, what); });
    media->screen().addObserver(
        [&state, media = media.get()](ScreenChange change) { pushToState(state, *media, change); });
    return media;
}

QJsonObject screenJson(const ScreenSnapshot& s) {
    QJsonArray dots;
    for (const TouchDot& dot : s.dots)
        dots.append(QJsonObject{{"x", dot.x}, {"y", dot.y}});
    return {{"page", s.page == ScreenPage::Home ? "home" : "notes"},
            {"awake", s.awake},
            {"displayPower", s.displayPower},
            {"rotation", s.rotation},
            {"text", QString::fromStdString(s.text)},
            {"clipboard", QString::fromStdString(s.clipboard)},
            {"still", s.still},
            {"scrollSteps", s.scrollSteps},
            {"dots", dots}};
}

QJsonObject ok(QJsonObject fields = {}) {
    fields.insert("ok", true);
    return fields;
}

QJsonObject failure(const QString& message) {
    return {{"ok", false}, {"error", message}};
}

void registerCommands(ProgramHost& host, const std::shared_ptr<PhoneMedia>& media) {
    host.registerControlCommand("kill-server", [media](const QJsonObject&) {
        return ok({{"killed", media->killServers()}});
    });
    host.registerControlCommand("stall", [media](const QJsonObject& request) {
        qint64 ms = request.value("ms").toInteger(-1);
        if (ms < 0)
            return failure("stall needs \"ms\": a number of milliseconds");
        media->stallFor(std::chrono::milliseconds(ms));
        return ok();
    });
    host.registerControlCommand("hostile", [media](const QJsonObject& request) {
        auto mode = parseHostileMode(request.value("mode").toString().toStdString());
        if (!mode)
            return failure("hostile needs \"mode\": one of " +
                           QString::fromStdString(hostileModeNames()));
        media->armHostile(*mode);
        return ok();
    });
    host.registerControlCommand("copy", [media](const QJsonObject& request) {
        if (!request.value("text").isString())
            return failure("copy needs \"text\"");
        media->screen().phoneCopy(request.value("text").toString().toStdString());
        return ok();
    });
    host.registerControlCommand("screen", [media](const QJsonObject&) {
        return ok({{"screen", screenJson(media->screen().snapshot())},
                   {"servers", media->runningServers()}});
    });
}

}  // namespace

void registerVideoPrograms(ProgramHost& host, const VideoProgramOptions& programOptions) {
    std::shared_ptr<PhoneMedia> media = connectMedia(host.phone().state());
    host.registerProgram(kVideoServerClass, [media](ProgramContext& context) {
        auto options = parseServerOptions(context.args);
        int logFd = context.io.out;
        if (!options) {
            writeAll(context.io.err >= 0 ? context.io.err : logFd,
                     "[server] ERROR: " + options.error() + "\n");
            return VideoServer::kExitError;
        }
        PhoneEnvironment environment(context.phone);
        return VideoServer(options.value(), environment, *media).run(logFd);
    });
    std::optional<JvmTools> jvm = programOptions.jvmClockHelper ? findJvmTools() : std::nullopt;
    host.registerProgram(kClockHelperClass, [jvm, cache = programOptions.cacheFolder](
                                                ProgramContext& context) {
        context.phone.logEvent({{"type", "clock-helper"}, {"runner", jvm ? "jvm" : "simulator"}});
        if (jvm)
            return runClockHelperOnJvm(context.loadedFile, *jvm, cache, context.io.in,
                                       context.io.out, context.io.err);
        return runClockHelper(context.io.in, context.io.out);
    });
    registerCommands(host, media);
}

}  // namespace zelvo::sim
