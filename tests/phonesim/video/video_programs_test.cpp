// The programs as the simulated phone runs them: registered by class name,
// over the phone's abstract sockets, in step with the phone state.
#include "tools/phone-sim/video/video_programs.h"

#include <gmock/gmock.h>
#include <unistd.h>

#include <map>
#include <thread>

#include "tests/phonesim/video/server_fixture.h"
#include "tools/phone-sim/abstract_sockets.h"
#include "tools/phone-sim/phone_state.h"

namespace zelvo::sim::test {
namespace {

// A phone with real sockets and state, and no adb around it.
class FakeHost : public ProgramHost, public PhoneServices {
  public:
    FakeHost() : state_(PhoneState::Identity{}) {}

    void registerProgram(std::string className, ProgramMain main) override {
        programs[className] = std::move(main);
    }
    void registerControlCommand(std::string name, ControlHandler handler) override {
        commands[name] = std::move(handler);
    }
    PhoneServices& phone() override { return *this; }
    AbstractSocketRegistry& sockets() override { return sockets_; }
    PhoneState& state() override { return state_; }
    void logEvent(const QJsonObject& event) override {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }

    QJsonObject command(const std::string& name, QJsonObject request = {}) {
        return commands.at(name)(request);
    }
    platform::UniqueFd connect(const std::string& name) {
        for (int i = 0; i < 400; ++i) {
            if (auto fd = sockets_.connect(name))
                return fd;
            std::this_thread::sleep_for(5ms);
        }
        return {};
    }
    std::vector<QJsonObject> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }

    std::map<std::string, ProgramMain> programs;
    std::map<std::string, ControlHandler> commands;

  private:
    AbstractSockets sockets_;
    PhoneState state_;
    std::mutex mutex_;
    std::vector<QJsonObject> events_;
};

class VideoProgramsTest : public ::testing::Test {
  protected:
    VideoProgramsTest() { registerVideoPrograms(host); }
    ~VideoProgramsTest() override {
        if (program.joinable()) {
            host.command("kill-server");
            program.join();
        }
    }

    void startServer(std::vector<std::string> args) {
        program = std::thread([this, args] {
            ProgramContext context{args, ProgramIo{-1, -1, -1}, host};
            exitCode = host.programs.at(kVideoServerClass)(context);
        });
    }

    // Connects video and control and reads the stream header.
    std::pair<StreamClient, StreamClient> connectMirror() {
        StreamClient video(host.connect("scrcpy_7c3e0001"));
        EXPECT_TRUE(video.readBytes(1, 2s).has_value());
        StreamClient control(host.connect("scrcpy_7c3e0001"));
        EXPECT_TRUE(video.readBytes(64 + 4, 2s).has_value());
        return {std::move(video), std::move(control)};
    }

    FakeHost host;
    std::thread program;
    std::atomic<int> exitCode{-1};
};

const std::vector<std::string> kMirrorArgs = {
    "5.0.1",        "scid=7c3e0001", "log_level=info",
    "audio=false",  "control=true",  "tunnel_forward=true",
    "max_size=800", "max_fps=65",    "video_bit_rate=8000000"};

TEST_F(VideoProgramsTest, UserRotationOfThePhoneTurnsTheStream) {
    host.state().setFlag("still", true);
    startServer(kMirrorArgs);
    auto [video, control] = connectMirror();
    auto session = video.readPacket(2s);
    ASSERT_TRUE(session && session->session);
    EXPECT_EQ(session->width, 360u);
    host.state().setUserRotation("lock 1");  // as `wm user-rotation lock 1`
    std::optional<StreamPacket> turned;
    for (int i = 0; i < 5 && !(turned && turned->session); ++i)
        turned = video.readPacket(2s);
    ASSERT_TRUE(turned && turned->session);
    EXPECT_EQ(turned->width, 800u);
    EXPECT_EQ(turned->height, 360u);
}

TEST_F(VideoProgramsTest, ControlMessagesReachThePhoneStateAndItsLog) {
    host.state().setFlag("still", true);
    startServer(kMirrorArgs);
    auto [video, control] = connectMirror();
    ASSERT_TRUE(control.send(textMessage("hi")));
    ASSERT_TRUE(control.send({0x0a, 0x00}));  // display power off
    ASSERT_TRUE(control.send({0x0b}));        // rotate
    auto deadline = std::chrono::steady_clock::now() + 3s;
    while (host.state().displayRotation() != 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(host.state().textField(), "hi");
    EXPECT_FALSE(host.state().displayPower());
    EXPECT_EQ(host.state().displayRotation(), 1);
    bool logged = false;
    for (const QJsonObject& event : host.events())
        logged |= event.value("msg").toString() == "text" && event.value("text").toString() == "hi";
    EXPECT_TRUE(logged);
}

TEST_F(VideoProgramsTest, ControlCommandsCopyAndKill) {
    startServer(kMirrorArgs);
    auto [video, control] = connectMirror();
    ASSERT_TRUE(host.command("copy", {{"text", "from phone"}}).value("ok").toBool());
    std::vector<uint8_t> expected = {0, 0, 0, 0, 10};
    for (char c : std::string("from phone"))
        expected.push_back(static_cast<uint8_t>(c));
    EXPECT_EQ(control.readBytes(expected.size(), 2s), expected);
    EXPECT_EQ(host.state().clipboard(), "from phone");
    EXPECT_FALSE(host.command("stall", {{"ms", "soon"}}).value("ok").toBool());
    EXPECT_TRUE(host.command("stall", {{"ms", 10}}).value("ok").toBool());
    EXPECT_EQ(host.command("kill-server").value("killed").toInt(), 1);
    program.join();
    EXPECT_EQ(exitCode, VideoServer::kExitKilled);
}

TEST_F(VideoProgramsTest, NoHevcFlagMakesAnH265ServerFail) {
    host.state().setFlag("no-hevc", true);
    std::vector<std::string> args = kMirrorArgs;
    args.push_back("video_codec=h265");
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    ProgramContext context{args, ProgramIo{-1, err[1], err[1]}, host};
    EXPECT_EQ(host.programs.at(kVideoServerClass)(context), VideoServer::kExitError);
    ::close(err[1]);
    char text[256] = {};
    EXPECT_GT(::read(err[0], text, sizeof text - 1), 0);
    EXPECT_THAT(text, ::testing::HasSubstr("h265"));
    ::close(err[0]);
}

TEST_F(VideoProgramsTest, ClockHelperRunsAsReloj) {
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::write(in[1], "x\n", 2), 2);
    ::close(in[1]);
    ProgramContext context{{}, ProgramIo{in[0], out[1], -1}, host};
    EXPECT_EQ(host.programs.at(kClockHelperClass)(context), 0);
    ::close(out[1]);
    char reply[64] = {};
    ASSERT_GT(::read(out[0], reply, sizeof reply - 1), 0);
    EXPECT_GT(std::stoll(reply), 0);
    EXPECT_EQ(std::string(reply).back(), '\n');
    ::close(in[0]);
    ::close(out[0]);
}

}  // namespace
}  // namespace zelvo::sim::test
