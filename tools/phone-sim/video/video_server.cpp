#include "tools/phone-sim/video/video_server.h"

#include <sys/socket.h>

#include <condition_variable>
#include <thread>

#include "tools/phone-sim/video/audio_stream.h"
#include "tools/phone-sim/video/control_session.h"
#include "tools/phone-sim/video/fd_io.h"

namespace zelvo::sim {

namespace {

// Puts a phone setting to a value for the server's life, then back.
class SettingOverride {
  public:
    SettingOverride(ServerEnvironment& environment, std::string ns, std::string name,
                    const std::string& value, bool active)
        : environment_(environment), ns_(std::move(ns)), name_(std::move(name)), active_(active) {
        if (!active_)
            return;
        previous_ = environment_.setting(ns_, name_);
        environment_.putSetting(ns_, name_, value);
    }
    ~SettingOverride() {
        if (active_)
            environment_.putSetting(ns_, name_, previous_ == "null" ? "0" : previous_);
    }
    SettingOverride(const SettingOverride&) = delete;
    SettingOverride& operator=(const SettingOverride&) = delete;

  private:
    ServerEnvironment& environment_;
    std::string ns_, name_, previous_;
    bool active_;
};

// stay_on_while_plugged_in: on AC, USB and wireless power (1 | 2 | 4).
constexpr const char* kStayOnAllPlugs = "7";

// Runs body on a named thread; finish is told how it ended.
std::thread startThread(const char* name, std::function<void()> body) {
    return std::thread([name, body = std::move(body)] {
        nameThisThread(name);
        body();
    });
}

}  // namespace

int VideoServer::Sockets::first() const {
    if (video)
        return video.get();
    return audio ? audio.get() : control.get();
}

VideoServer::VideoServer(ServerOptions options, ServerEnvironment& environment, PhoneMedia& phone,
                         ServerTuning tuning)
    : options_(std::move(options)),
      environment_(environment),
      phone_(phone),
      tuning_(std::move(tuning)) {
    quietFfmpegLogs();
}

VideoServer::~VideoServer() = default;

int VideoServer::run(int logFd) {
    logFd_ = logFd;
    if (options_.video && options_.videoCodec == VideoCodec::H265 && phone_.noHevc()) {
        log("ERROR", "Could not find any encoder for h265");
        return kExitError;
    }
    if (!options_.tunnelForward) {
        log("ERROR", "This phone only serves forward tunnels (tunnel_forward=true)");
        return kExitError;
    }
    if (!options_.video && !options_.audio && !options_.control) {
        log("ERROR", "No video, no audio, no control: nothing to do");
        return kExitError;
    }
    SettingOverride touches(environment_, "system", "show_touches", "1", options_.showTouches);
    SettingOverride awake(environment_, "global", "stay_on_while_plugged_in", kStayOnAllPlugs,
                          options_.stayAwake);
    if (options_.powerOn)
        phone_.screen().setAwake(true);
    if (options_.video)
        hostile_ = phone_.takeHostile();
    if (hostile_ != HostileMode::Off)
        logEvent("hostile", std::string(hostileModeName(hostile_)));
    phone_.attach(this);
    int code = serve();
    phone_.detach(this);
    // Only now, with no thread or fault left that could touch them.
    drip_.reset();
    sockets_ = Sockets{};
    logEvent("end", std::to_string(code));
    return code;
}

int VideoServer::serve() {
    {
        std::lock_guard lock(mutex_);
        if (!finished_)
            listener_ = environment_.listen(options_.socketName());
        if (!listener_) {
            log("ERROR", "Could not listen on " + options_.socketName());
            return killed_ ? kExitKilled : kExitError;
        }
    }
    logEvent("start", options_.socketName());
    log("INFO", "Device: " + environment_.deviceName());
    bool connected = acceptAll();
    {
        std::lock_guard lock(mutex_);
        listener_.reset();  // the name is free again once the PC is connected
    }
    if (connected && hostile_ == HostileMode::ByteByByte)
        drip_ = std::make_unique<ByteDrip>(sockets_.video.get());
    if (connected && isScriptedMode(hostile_))
        playHostileScript();
    else if (connected && writeHeaders())
        runStreams();
    std::lock_guard lock(mutex_);
    if (killed_)
        return kExitKilled;
    return connected ? exitCode_ : kExitError;
}

platform::UniqueFd VideoServer::acceptOne() {
    SocketListener* listener;
    {
        std::lock_guard lock(mutex_);
        listener = finished_ ? nullptr : listener_.get();
    }
    // The listener lives until serve() resets it; kill() only closes it.
    return listener ? listener->accept() : platform::UniqueFd();
}

bool VideoServer::acceptAll() {
    std::vector<platform::UniqueFd*> wanted;
    if (options_.video)
        wanted.push_back(&sockets_.video);
    if (options_.audio)
        wanted.push_back(&sockets_.audio);
    if (options_.control)
        wanted.push_back(&sockets_.control);
    for (size_t i = 0; i < wanted.size(); ++i) {
        platform::UniqueFd fd = acceptOne();
        if (!fd)
            return false;
        // The ready byte tells the PC the first socket reached the server.
        if (i == 0 && !writeAll(fd.get(), std::string_view("\0", 1)))
            return false;
        std::lock_guard lock(mutex_);
        if (finished_)
            return false;
        *wanted[i] = std::move(fd);
    }
    return true;
}

int VideoServer::videoOut() const {
    return drip_ ? drip_->input() : sockets_.video.get();
}

bool VideoServer::writeHeaders() {
    DeviceNameBlock name = hostile_ == HostileMode::UnterminatedName
                               ? unterminatedDeviceName(environment_.deviceName())
                               : encodeDeviceName(environment_.deviceName());
    if (!writeAll(sockets_.video ? videoOut() : sockets_.first(), name))
        return false;
    if (sockets_.video) {
        uint32_t id = options_.videoCodec == VideoCodec::H265 ? kCodecIdH265 : kCodecIdH264;
        if (!writeAll(videoOut(), encodeCodecId(id)))
            return false;
    }
    if (sockets_.audio && !writeAll(sockets_.audio.get(), encodeCodecId(kCodecIdAac)))
        return false;
    return true;
}

// A stream that breaks its format at once, then silence until the PC hangs
// up. The control socket stays open and unread, as a stuck phone's would.
void VideoServer::playHostileScript() {
    VideoSize size =
        negotiatedVideoSize(phone_.screen().snapshot().displaySize(), options_.maxSize);
    uint32_t id = options_.videoCodec == VideoCodec::H265 ? kCodecIdH265 : kCodecIdH264;
    std::vector<uint8_t> script =
        hostileScript(hostile_, environment_.deviceName(), id, static_cast<uint32_t>(size.width),
                      static_cast<uint32_t>(size.height));
    if (sockets_.video && writeAll(sockets_.video.get(), script))
        waitForHangUp(sockets_.video.get());
}

void VideoServer::runStreams() {
    std::vector<std::thread> threads;
    std::stop_token stop = stop_.get_token();
    if (sockets_.control)
        startDeviceMessages();
    if (sockets_.video) {
        VideoStreamSettings settings{options_.videoCodec,
                                     options_.maxSize,
                                     options_.maxFps,
                                     options_.videoBitRate,
                                     tuning_.encoderThreads,
                                     tuning_.onVideoPacket,
                                     hostile_,
                                     [this] { logEvent("hostile", "tiny packets written"); }};
        videoStream_ = std::make_unique<VideoStream>(videoOut(), std::move(settings), phone_);
        threads.push_back(startThread("sim-video", [this, stop] {
            std::string error = videoStream_->run(stop);
            finish(error.empty() ? kExitOk : kExitError, error);
        }));
    }
    if (sockets_.audio) {
        threads.push_back(startThread("sim-audio", [this, stop] {
            std::string error =
                AudioStream(sockets_.audio.get(), options_.audioBitRate, phone_).run(stop);
            finish(error.empty() ? kExitOk : kExitError, error);
        }));
    }
    if (sockets_.control) {
        threads.push_back(startThread("sim-control", [this, stop] {
            ControlSession session(sockets_.control.get(), environment_, phone_, *deviceMessages_,
                                   [this] {
                                       if (videoStream_)
                                           videoStream_->requestReset();
                                   });
            std::string error = session.run(stop);
            finish(error.empty() ? kExitOk : kExitError, error);
        }));
    }
    // Any stream that ends ends them all.
    std::mutex waitMutex;
    std::condition_variable_any ended;
    std::unique_lock lock(waitMutex);
    ended.wait(lock, stop, [] { return false; });
    lock.unlock();
    for (std::thread& thread : threads)
        thread.join();
}

void VideoServer::finish(int exitCode, const std::string& reason) {
    {
        std::lock_guard lock(mutex_);
        if (finished_)
            return;
        finished_ = true;
        exitCode_ = exitCode;
        if (listener_)
            listener_->close();
        shutdownSockets();
    }
    if (!reason.empty())
        log("ERROR", reason);
    stop_.request_stop();
}

void VideoServer::shutdownSockets() {
    for (const platform::UniqueFd* fd : {&sockets_.video, &sockets_.audio, &sockets_.control}) {
        if (*fd)
            ::shutdown(fd->get(), SHUT_RDWR);
    }
}

void VideoServer::kill() {
    killed_ = true;
    finish(kExitKilled, {});
}

void VideoServer::stop() {
    finish(kExitOk, {});
}

void VideoServer::startDeviceMessages() {
    std::optional<std::string> pending;
    {
        std::lock_guard lock(mutex_);
        deviceMessages_ = std::make_unique<DeviceMessageWriter>(sockets_.control.get());
        pending = std::exchange(pendingClipboard_, std::nullopt);
    }
    if (hostile_ == HostileMode::HugeClipboard)
        deviceMessages_->sendRaw(hugeClipboardMessage());
    if (pending)
        deviceMessages_->sendClipboard(*pending);
}

void VideoServer::phoneClipboardChanged(const std::string& text) {
    if (!options_.clipboardAutosync)
        return;
    DeviceMessageWriter* writer;
    {
        std::lock_guard lock(mutex_);
        writer = finished_ ? nullptr : deviceMessages_.get();
        // Device messages may only follow the device name: keep the latest.
        if (!writer && !finished_)
            pendingClipboard_ = text;
    }
    // The socket stays open until run() has detached from the phone, which
    // waits for this call to return.
    if (writer)
        writer->sendClipboard(text);
}

void VideoServer::log(const std::string& level, const std::string& text) {
    if (logFd_ < 0)
        return;
    bool quiet = options_.logLevel == "warn" || options_.logLevel == "error";
    if (level == "INFO" && quiet)
        return;
    writeAll(logFd_, "[server] " + level + ": " + text + "\n");
}

void VideoServer::logEvent(const std::string& what, const std::string& detail) {
    environment_.logEvent(LogEvent{"server", {{"event", what}, {"detail", detail}}});
}

}  // namespace zelvo::sim
