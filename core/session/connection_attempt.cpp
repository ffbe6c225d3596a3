#include "core/session/connection_attempt.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>

#include "core/adb/adb_runner.h"
#include "core/platform/big_endian.h"
#include "core/platform/output_file.h"
#include "core/platform/socket.h"
#include "core/session/control_channel.h"
#include "core/session/latency/latency_probe.h"
#include "core/session/server_command.h"
#include "core/session/video/frame_sink.h"
#include "core/session/video/last_video_frame.h"
#include "core/session/video/video_decoder.h"
#include "core/session/video/video_packet_reader.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

Result<void, AttemptFailure> fail(SessionFailure reason) {
    return failure(AttemptFailure(reason));
}

// Failure texts of the launch, shown to the user as the reconnect reason.

// Between video connect tries the server gets time to start listening,
// waiting on its process so that a server that ends is seen at once: 5 ms
// after the first try (a server is often up within tens of milliseconds),
// doubling to 100 ms. The tries end once 10 s of waiting is used up, the
// budget of 100 tries 100 ms apart.
constexpr auto kFirstConnectWait = 5ms;
constexpr auto kConnectWait = 100ms;
constexpr auto kConnectWaitBudget = 10s;

std::chrono::milliseconds connectRetryWait(int failedTries) {
    return std::min(kConnectWait, kFirstConnectWait * (1 << std::min(failedTries, 5)));
}
// A phone's stream gives one picture per media packet. This many packets in
// a row without one (parameter sets the decoder cannot use) end the attempt
// rather than leave the window waiting for good with nothing said; the next
// attempt asks the phone for a fresh stream. Two seconds at 60 fps.
constexpr int kPacketsWithoutPicture = 120;
// How long the session thread waits for the measured frame's GPU fence.
constexpr auto kFenceWait = 5ms;
constexpr int kHandshakeTimeoutMs = 5000;
// Of a server that ended on its own, this much of its output is read for the
// line that says why.
constexpr std::size_t kServerOutputRead = 4096;

bool namesError(std::string_view line) {
    for (const std::string_view word : {"error", "Error", "ERROR", "Exception", "exception"}) {
        if (line.find(word) != std::string_view::npos)
            return true;
    }
    return false;
}

uint16_t randomScidBits() {
    std::random_device random;
    return static_cast<uint16_t>(random() & 0xFFFF);
}

}  // namespace

ConnectionAttempt::ConnectionAttempt(AttemptContext context) : context_(context) {
}

std::string_view describe(const AttemptFailure& failure) {
    return std::visit([](auto reason) { return describe(reason); }, failure);
}

AttemptFailure ConnectionAttempt::run() {
    Step ended = launch();
    if (ended)
        ended = decode();
    // Decoding only ends by failing.
    return ended ? AttemptFailure(SessionFailure::phoneDisconnected) : ended.error();
}

ConnectionAttempt::Step ConnectionAttempt::launch() {
    const std::string& serial = context_.serial;
    scid_ = server::makeScid(randomScidBits());
    remote_ = server::remotePath(scid_);

    // adb removes the old copies and sets up the forward while the phone's
    // settings are prepared; only the push waits for the removal, whose
    // pattern also matches the new copy.
    auto removal = startAdb(serial, {"shell", "rm -f /data/local/tmp/zelvo-mirror-7c3e*.jar"});
    auto forward = startAdb(serial, {"forward", "tcp:0", "localabstract:scrcpy_" + scid_});
    context_.session.preparePhoneSettings();
    mark(OpenStep::settingsPrepared);
    const Step pushed = pushServer(std::move(removal));
    // Read even after a failed push, so that a forward adb made is removed.
    const Step forwarded = readForwardPort(std::move(forward));
    if (!pushed)
        return pushed;
    if (!forwarded)
        return forwarded;

    // The server's output goes to a file in memory, never read while it
    // runs, so however much it writes it never waits for us.
    serverOutput_ = platform::anonymousOutputFile("zelvo-server-output");
    const auto command = server::videoServerCommand(scid_, context_.options, context_.h265);
    server_ = serverOutput_ ? launchAdbWithOutput(serial, command, serverOutput_.get())
                            : launchAdb(serial, command, true, false, false);
    if (!server_)
        return failure(AttemptFailure(AdbFailure::notStarted));
    mark(OpenStep::serverStarted);

    if (Step connected = connectVideo(); !connected)
        return connected;
    platform::setNoDelay(video_.get());
    mark(OpenStep::videoConnected);

    platform::UniqueFd control = platform::tcpSocket();
    if (!control || !platform::connectTo(control.get(), port_))
        return fail(SessionFailure::noControl);
    platform::setNoDelay(control.get());
    mark(OpenStep::controlConnected);
    // The window remembers what the phone's clipboard holds; putting it on
    // the PC's clipboard is clipboard sync's work.
    context_.control.start(std::move(control), [&session = context_.session](std::string text) {
        session.phoneClipboardChanged(std::move(text));
    });
    return readStreamHeader();
}

ConnectionAttempt::Step ConnectionAttempt::pushServer(
    std::unique_ptr<platform::ChildProcess> removal) {
    if (const auto removed = finishAdb(std::move(removal)); !removed)
        return failure(AttemptFailure(removed.error()));
    mark(OpenStep::jarsRemoved);
    if (const auto done = runAdb(context_.serial, {"push", context_.serverFile, remote_}); !done)
        return failure(AttemptFailure(done.error()));
    mark(OpenStep::pushed);
    return {};
}

// The local port adb chose; 0 (no forward) when its output holds none.
ConnectionAttempt::Step ConnectionAttempt::readForwardPort(
    std::unique_ptr<platform::ChildProcess> forward) {
    const auto output = finishAdb(std::move(forward));
    if (!output)
        return failure(AttemptFailure(output.error()));
    port_ = server::parseForwardPort(*output);
    if (port_ == 0)
        return fail(SessionFailure::noForward);
    mark(OpenStep::forwarded);
    return {};
}

// Connects the video socket, retrying while the server starts up. Each try
// publishes the socket first, so a stop request or the phone leaving can
// shut it down mid-connect.
ConnectionAttempt::Step ConnectionAttempt::connectVideo() {
    std::chrono::milliseconds waited{0};
    for (int tries = 0;; ++tries) {
        platform::UniqueFd fd = platform::tcpSocket();
        if (!fd)
            return fail(SessionFailure::noAnswer);
        if (context_.stop.stopRequested() || !context_.session.publishVideoSocket(fd.get()))
            return fail(SessionFailure::phoneDisconnected);
        auto watch = context_.stop.watchSocket(fd.get());
        if (context_.timeline != nullptr)
            context_.timeline->countConnectTry();
        platform::setReceiveTimeout(fd.get(), kHandshakeTimeoutMs);
        char ready;
        if (platform::connectTo(fd.get(), port_) && platform::recvExact(fd.get(), &ready, 1)) {
            video_ = std::move(fd);
            videoWatch_ = std::move(watch);
            return {};
        }
        watch.reset();
        context_.session.withdrawVideoSocket(fd.get());
        fd.reset();
        const auto wait = connectRetryWait(tries);
        if (server_->waitFor(wait)) {
            readServerErrorLine();
            return fail(SessionFailure::serverEnded);
        }
        waited += wait;
        if (waited >= kConnectWaitBudget)
            return fail(SessionFailure::noAnswer);
    }
}

// The first line of the ended server's output that names an error, else its
// first line that is not blank; at most kServerOutputRead bytes are read.
void ConnectionAttempt::readServerErrorLine() {
    if (!serverOutput_)
        return;
    const std::string output = platform::readFileStart(serverOutput_.get(), kServerOutputRead);
    std::string_view rest = output;
    std::string_view first;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.empty())
            continue;
        if (namesError(line)) {
            serverErrorLine_ = line;
            return;
        }
        if (first.empty())
            first = line;
    }
    serverErrorLine_ = first;
}

ConnectionAttempt::Step ConnectionAttempt::readStreamHeader() {
    char name[server::kDeviceNameSize];
    uint8_t codec[4];
    if (!platform::recvExact(video_.get(), name, sizeof name) ||
        !platform::recvExact(video_.get(), codec, sizeof codec)) {
        return fail(SessionFailure::incomplete);
    }
    deviceName_ = server::deviceName(name);
    const uint32_t expected = context_.h265 ? server::kCodecH265 : server::kCodecH264;
    if (readBigEndian<uint32_t>(codec) != expected)
        return fail(SessionFailure::wrongCodec);
    platform::setReceiveTimeout(video_.get(), 0);
    mark(OpenStep::headerRead);
    return {};
}

ConnectionAttempt::Step ConnectionAttempt::decode() {
    AttemptSession& session = context_.session;
    decoder_ = std::make_unique<VideoDecoder>(
        [&session](int width, int height) {
            session.pictureSizeChanged({width, height});
        },
        &context_.lastFrame);
    const VideoCodec codec = context_.h265 ? VideoCodec::H265 : VideoCodec::H264;
    if (const auto opened = decoder_->open(codec); !opened)
        return fail(opened.error());
    mark(OpenStep::decoderOpened);
    // Started with the first picture: its helper's push and start would
    // otherwise compete with the first frame for adb and the CPU.
    probe_ = std::make_unique<LatencyProbe>(phoneClockHelper(context_.serial));
    session.pictureSizeChanged({0, 0});
    framesInPeriod_ = 0;
    periodStart_ = std::chrono::steady_clock::now();
    if (context_.stop.stopRequested())
        return fail(SessionFailure::phoneDisconnected);

    VideoPacketReader reader(video_.get(), context_.packets, &context_.sink);
    for (;;) {
        auto packet = reader.next();
        if (const auto* ended = std::get_if<SessionFailure>(&packet))
            return fail(*ended);
        if (const auto* media = std::get_if<MediaPacket>(&packet)) {
            if (!firstShown_)
                mark(OpenStep::firstPacket);
            if (Step decoded = decodeMediaPacket(*media, codec, reader); !decoded)
                return decoded;
        }
        if (context_.stop.stopRequested())
            return fail(SessionFailure::phoneDisconnected);
    }
}

// Decodes one media packet and shows what comes out. A packet the decoder
// refuses is skipped, except an H.265 packet before any frame was shown:
// then this machine cannot decode H.265 at all. Packets the decoder takes
// without a picture coming of them, or refuses before any picture came,
// end the attempt once there are too many in a row. A frame is not shown
// while a newer picture waits in the socket already (StaleFrames).
ConnectionAttempt::Step ConnectionAttempt::decodeMediaPacket(const MediaPacket& media,
                                                             VideoCodec codec,
                                                             const VideoPacketReader& reader) {
    switch (decoder_->send(media.data, media.pts)) {
        case VideoDecoder::SendResult::NoMemory:
            return fail(SessionFailure::noMemory);
        case VideoDecoder::SendResult::Refused:
            if (const auto refused = failureForRefusedPacket(codec, firstShown_))
                return fail(*refused);
            // Skipped; but a stream that never gave a picture is not one.
            if (!pictureDecoded_ && noPictureForTooLong())
                return fail(SessionFailure::invalidVideoData);
            return {};
        case VideoDecoder::SendResult::Sent:
            if (noPictureForTooLong())
                return fail(SessionFailure::invalidVideoData);
            break;
    }
    while (const AVFrame* frame = decoder_->receive()) {
        packetsWithoutPicture_ = 0;
        pictureDecoded_ = true;
        if (!firstShown_)
            mark(OpenStep::firstDecoded);
        if (!staleFrames_.show(reader.mediaPacketWaiting()))
            continue;
        if (context_.sink.present(*frame)) {
            frameShown();
            measureLatency(frame->pts);
        }
        if (context_.sink.lost())
            return fail(SessionFailure::gpuReset);
    }
    reportFrameRate();
    return {};
}

bool ConnectionAttempt::noPictureForTooLong() {
    return ++packetsWithoutPicture_ > kPacketsWithoutPicture;
}

void ConnectionAttempt::frameShown() {
    ++framesInPeriod_;
    if (firstShown_)
        return;
    firstShown_ = true;
    mark(OpenStep::firstPresented);
    probe_->start();
    if (context_.session.screenOffWanted())
        context_.control.sendSetDisplayPower(false);
    context_.session.firstFrameShown(deviceName_);
}

// Marks are first-wins per attempt: a step seen again (packets before the
// first picture) keeps its first time.
void ConnectionAttempt::mark(OpenStep step) {
    if (context_.timeline != nullptr && !context_.timeline->at(step))
        context_.timeline->mark(step);
}

// The frame just drawn becomes the probe's measured one when none is; its
// latency is taken when its GPU fence signals.
void ConnectionAttempt::measureLatency(int64_t pts) {
    if (pts == AV_NOPTS_VALUE || !probe_->submit(pts))
        return;
    if (context_.sink.waitForGpu(kFenceWait))
        probe_->finished();
    else
        probe_->abandon();
}

// Once a second: the frames shown per second and the picture's latency, to
// the window and the UI.
void ConnectionAttempt::reportFrameRate() {
    const auto now = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - periodStart_);
    if (elapsed < 1000ms)
        return;
    const double fps =
        static_cast<double>(framesInPeriod_) * 1000.0 / static_cast<double>(elapsed.count());
    context_.session.frameRateMeasured(fps, probe_->takeMedian());
    framesInPeriod_ = 0;
    periodStart_ = now;
}

ConnectionAttempt::~ConnectionAttempt() {
    const std::string& serial = context_.serial;
    probe_.reset();
    context_.control.stop();
    context_.lastFrame.clear();
    decoder_.reset();
    videoWatch_.reset();
    const bool present = context_.session.withdrawVideoSocket(video_.get());
    video_.reset();
    if (server_ && !server_->waitFor(present ? 2000ms : 0ms))
        server_->kill();
    if (port_ != 0)
        (void)runAdb(serial, {"forward", "--remove", "tcp:" + std::to_string(port_)});
    if (present && !scid_.empty())
        context_.session.restorePhoneSettings();
    if (present && !remote_.empty())
        (void)runAdb(serial, {"shell", "rm -f " + remote_});
}

}  // namespace zelvo
