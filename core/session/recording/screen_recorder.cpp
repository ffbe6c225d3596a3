#include "core/session/recording/screen_recorder.h"

#include <chrono>
#include <random>

#include "core/adb/adb_runner.h"
#include "core/platform/process.h"
#include "core/platform/socket.h"
#include "core/platform/user_folders.h"
#include "core/session/control_channel.h"
#include "core/session/phone_server_file.h"
#include "core/session/recording/audio_packet_reader.h"
#include "core/session/recording/recording_server.h"
#include "core/session/server_command.h"
#include "core/session/session_log.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

constexpr int kConnectTries = 60;
constexpr int kReadyTimeoutMs = 4000;
constexpr auto kServerStartPause = 80ms;
constexpr auto kWaitStep = 250ms;  // also how often the shown time moves on

}  // namespace

// The second server of one recording and what was set up for it.
struct ScreenRecorder::Server {
    std::string scid;
    std::string remote;
    uint16_t port = 0;
    std::unique_ptr<platform::ChildProcess> process;
    platform::UniqueFd first;   // audio, or control when there is no audio
    platform::UniqueFd second;  // control, only with audio (kept open, unused)
};

ScreenRecorder::ScreenRecorder(RecordingHost& host, RecordingOutput output)
    : host_(host), writer_(std::move(output)) {
}

ScreenRecorder::~ScreenRecorder() {
    stopAndWait();
}

void ScreenRecorder::onConfiguration(std::span<const uint8_t> config, uint32_t width,
                                     uint32_t height) {
    writer_.setVideoConfiguration(config, static_cast<int>(width), static_cast<int>(height),
                                  hevc_.load());
}

void ScreenRecorder::onMediaPacket(std::span<const uint8_t> payload, int64_t pts, bool keyFrame) {
    writer_.writeVideo(payload, pts, keyFrame);
}

void ScreenRecorder::start() {
    std::lock_guard starting(startLock_);
    if (phase_ != 0 || host_.stopping() || host_.shownFrameSize().width == 0 ||
        !host_.videoFlowing())
        return;
    thread_.stop();  // the previous recording's thread has ended; join it
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = false;
    }
    setPhase(RecordingPhase::Preparing);
    report(RecordingState::preparing);
    thread_.start("zelvo-record", [this](const platform::StopToken& token) { run(token); });
}

void ScreenRecorder::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
        platform::shutdownBoth(socket_);
    }
    wake_.notify_all();
}

void ScreenRecorder::toggle() {
    if (phase_ != 0)
        stop();
    else
        start();
}

void ScreenRecorder::togglePause() {
    int expected = static_cast<int>(RecordingPhase::Recording);
    if (phase_ == expected) {
        writer_.pause(true);
        if (phase_.compare_exchange_strong(expected, static_cast<int>(RecordingPhase::Paused)))
            host_.recordingChanged();
        return;
    }
    expected = static_cast<int>(RecordingPhase::Paused);
    if (phase_ == expected) {
        writer_.pause(false);
        // A key frame soon, so the recording goes on without waiting for one.
        host_.control().sendResetVideo();
        if (phase_.compare_exchange_strong(expected, static_cast<int>(RecordingPhase::Recording)))
            host_.recordingChanged();
    }
}

void ScreenRecorder::stopAndWait() {
    std::lock_guard starting(startLock_);
    stop();
    thread_.stop();
}

void ScreenRecorder::setPhase(RecordingPhase phase) {
    phase_ = static_cast<int>(phase);
    host_.recordingChanged();
}

void ScreenRecorder::report(RecordingState stage, std::string detail) {
    host_.reportRecording({stage, std::move(detail)});
}

// The recording thread: probe the phone, start the sound server when one is
// needed, write until stopped, then put everything back.
void ScreenRecorder::run(const platform::StopToken& token) {
    const auto stopped = [&] {
        std::lock_guard lock(mutex_);
        return stopRequested_ || token.stopRequested();
    };
    const std::string& serial = host_.recordingSerial();
    const recording::PhoneFacts facts =
        recording::parsePhoneFacts(runAdb(serial, recording::kProbeCommand).valueOr(""));
    touchesWereOn_ = facts.touchesWereOn;
    const bool withAudio = host_.audioWanted() && facts.apiLevel >= recording::kFirstApiWithAudio;

    Server server;
    std::vector<uint8_t> audioConfig;
    if (!stopped() && (withAudio || !facts.touchesWereOn))
        audioConfig = startServer(server, withAudio, facts.touchesWereOn, facts.apiLevel);

    const RecordingSettings settings = host_.recordingSettings();
    const std::string folder = platform::recordingsFolderInEffect(settings.folder);
    if (!stopped() && !host_.stopping() && !folder.empty()) {
        writer_.start({folder + "/" + recording::fileStamp(), settings.mkv, audioConfig,
                       [this](const std::string& path, const std::string& error) {
                           if (!path.empty())
                               report(RecordingState::saved, path);
                           if (!error.empty())
                               report(RecordingState::failed, error);
                           wake_.notify_all();
                       }});
        host_.control().sendResetVideo();  // the first file starts on a fresh key frame
        setPhase(RecordingPhase::Recording);
        report(withAudio && audioConfig.empty() ? RecordingState::recordingWithoutAudio
                                                : RecordingState::recording);
        if (!audioConfig.empty()) {
            AudioPacketReader audio(server.first.get());
            forwardAudio(audio);
        }
        waitForStop();
        setPhase(RecordingPhase::Saving);
        writer_.stop();
    } else if (folder.empty()) {
        qCInfo(lcSession, "no folder for the recording could be made");
    }
    cleanUp(server);
    setPhase(RecordingPhase::Idle);
    report(RecordingState::finished);
}

// Starts the audio-only server and reads its stream's head. The audio
// configuration, or nothing when the sound cannot be had.
std::vector<uint8_t> ScreenRecorder::startServer(Server& server, bool withAudio, bool touchesWereOn,
                                                 int apiLevel) {
    const std::string& serial = host_.recordingSerial();
    std::random_device random;
    server.scid = server::makeScid(static_cast<uint16_t>(random() & 0xFFFF));
    server.remote = server::remotePath(server.scid);
    // Nothing is pushed without a server file that passes the check; the
    // recording then has neither sound nor touches from the server.
    const server::ServerFile serverFile = server::findServerFile();
    if (!serverFile.usable())
        return {};
    (void)runAdb(serial, {"push", serverFile.path, server.remote});
    server.port = server::parseForwardPort(
        runAdb(serial, {"forward", "tcp:0", "localabstract:scrcpy_" + server.scid}).valueOr(""));
    if (server.port != 0) {
        server.process = launchAdb(
            serial, recording::serverCommand(server.scid, apiLevel, withAudio, touchesWereOn), true,
            false, false);
    }
    std::vector<uint8_t> audioConfig;
    if (server.process && connectServer(server)) {
        if (withAudio) {
            server.second = platform::tcpSocket();
            if (server.second)
                platform::connectTo(server.second.get(), server.port);
        }
        char name[server::kDeviceNameSize];
        if (platform::recvExact(server.first.get(), name, sizeof name) && withAudio)
            audioConfig = AudioPacketReader(server.first.get()).readConfiguration();
        platform::setReceiveTimeout(server.first.get(), 0);
    }
    // The server shows touches while it runs and puts the setting back when
    // it ends; the user's option decides whether they show meanwhile.
    if (!touchesWereOn && !host_.touchesWanted())
        (void)runAdb(serial, {"shell", "settings put system show_touches 0"});
    return audioConfig;
}

bool ScreenRecorder::connectServer(Server& server) {
    for (int attempt = 0; attempt < kConnectTries; ++attempt) {
        platform::UniqueFd fd = platform::tcpSocket();
        if (!fd || !publishSocket(fd.get()))
            return false;
        platform::setReceiveTimeout(fd.get(), kReadyTimeoutMs);
        char ready;
        if (platform::connectTo(fd.get(), server.port) &&
            platform::recvExact(fd.get(), &ready, 1)) {
            server.first = std::move(fd);
            return true;
        }
        {
            std::lock_guard lock(mutex_);
            socket_ = -1;
        }
        fd.reset();
        if (server.process->waitFor(kServerStartPause))
            return false;
    }
    return false;
}

bool ScreenRecorder::publishSocket(int fd) {
    std::lock_guard lock(mutex_);
    if (stopRequested_)
        return false;
    socket_ = fd;
    return true;
}

// Hands the sound to the writer until stopped or the stream ends or goes
// wrong; then the recording goes on without it.
void ScreenRecorder::forwardAudio(AudioPacketReader& audio) {
    int shownSeconds = -1;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopRequested_)
                return;
        }
        if (writer_.failed())
            return;
        const auto packet = audio.next();
        if (!packet) {
            std::lock_guard lock(mutex_);
            if (!stopRequested_)
                qCInfo(lcSession, "the phone's sound stream ended; recording goes on without it");
            return;
        }
        if (!packet->config)
            writer_.writeAudio(packet->payload, packet->pts);
        if (const int seconds = writer_.recordedSeconds(); seconds != shownSeconds) {
            shownSeconds = seconds;
            host_.recordingChanged();
        }
    }
}

void ScreenRecorder::waitForStop() {
    std::unique_lock lock(mutex_);
    int shownSeconds = -1;
    while (!stopRequested_ && !host_.stopping() && !writer_.failed()) {
        wake_.wait_for(lock, kWaitStep);
        if (const int seconds = writer_.recordedSeconds(); seconds != shownSeconds) {
            shownSeconds = seconds;
            lock.unlock();
            host_.recordingChanged();
            lock.lock();
        }
    }
}

void ScreenRecorder::cleanUp(Server& server) {
    {
        std::lock_guard lock(mutex_);
        socket_ = -1;
    }
    const bool present = host_.phonePresent();
    server.first.reset();
    server.second.reset();
    if (server.process && !server.process->waitFor(present ? 3000ms : 0ms))
        server.process->kill();
    const std::string& serial = host_.recordingSerial();
    // Touches turned off during the recording must not leave the phone's own
    // setting off.
    if (touchesWereOn_ && present)
        (void)runAdb(serial, {"shell", "settings put system show_touches 1"});
    if (server.port != 0) {
        (void)runAdb(serial, {"forward", "--remove", "tcp:" + std::to_string(server.port)});
        if (present)
            (void)runAdb(serial, {"shell", "rm -f " + server.remote});
    }
}

}  // namespace zelvo
