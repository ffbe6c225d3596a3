// The control socket, the recording server forms, phone settings and faults.
#include <gmock/gmock.h>

#include "core/platform/big_endian.h"
#include "tests/phonesim/video/server_fixture.h"
#include "tools/phone-sim/video/fd_io.h"
#include "tools/phone-sim/video/stream_format.h"

namespace zelvo::sim::test {
namespace {

class ServerControlTest : public ServerFixture {
  protected:
    // A server with control only (the form the recorder starts without
    // audio): its one socket gets the ready byte and the device name.
    StreamClient startControlOnly(std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"video=false", "audio=false", "control=true"};
        args.insert(args.end(), more.begin(), more.end());
        startServer(args);
        StreamClient control = connect();
        EXPECT_TRUE(control.readBytes(1, 2s).has_value());
        auto name = control.readBytes(64, 2s);
        EXPECT_TRUE(name.has_value() && (*name)[0] == 'P' && (*name)[63] == 0);
        return control;
    }

    // The device message the phone sends next: type and text.
    std::optional<std::pair<uint8_t, std::string>> readClipboard(StreamClient& control,
                                                                 std::chrono::milliseconds wait) {
        auto head = control.readBytes(5, wait);
        if (!head)
            return std::nullopt;
        const size_t length = readBigEndian<uint32_t>(head->data() + 1);
        auto text = control.readBytes(length, 2s);
        if (!text)
            return std::nullopt;
        return std::make_pair((*head)[0], std::string(text->begin(), text->end()));
    }

    std::vector<std::string> controlEventsJson() {
        std::vector<std::string> json;
        for (const LogEvent& event : env.events()) {
            if (event.type == "control")
                json.push_back(toJson(event));
        }
        return json;
    }
};

TEST_F(ServerControlTest, MessagesAreLoggedWithTheirFieldsAndApplied) {
    StreamClient control = startControlOnly();
    std::vector<uint8_t> bytes = textMessage("hello");
    auto append = [&](std::vector<uint8_t> more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
    };
    append({0x00, 0x00, 0, 0, 0, 67, 0, 0, 0, 0, 0, 0, 0, 0});  // DEL down
    append({0x00, 0x01, 0, 0, 0, 67, 0, 0, 0, 0, 0, 0, 0, 0});  // DEL up
    append(setClipboardMessage(0, true, "XY"));
    append({0x0a, 0x00});  // display power off
    append({0x03, 0, 0, 0, 10, 0, 0, 0, 20, 0x01, 0x68, 0x03, 0x20, 0, 0, 0xf0, 0, 0, 0, 0, 0});
    append({0x04, 0x00, 0x04, 0x01});  // back
    ASSERT_TRUE(control.send(bytes));

    ASSERT_TRUE(eventually([&] { return controlEventsJson().size() == 8; }));
    ScreenSnapshot screen = phone.screen().snapshot();
    EXPECT_EQ(screen.text, "hellXY");
    EXPECT_EQ(screen.clipboard, "XY");
    EXPECT_FALSE(screen.displayPower);
    EXPECT_EQ(screen.scrollSteps, -2);
    EXPECT_EQ(screen.page, ScreenPage::Home);
    EXPECT_THAT(
        controlEventsJson(),
        ::testing::ElementsAre(
            R"({"type":"control","msg":"text","text":"hello"})",
            R"({"type":"control","msg":"key","action":0,"keycode":67,"repeat":0,"meta":0})",
            R"({"type":"control","msg":"key","action":1,"keycode":67,"repeat":0,"meta":0})",
            R"({"type":"control","msg":"set_clipboard","sequence":0,"paste":true,"text":"XY"})",
            R"({"type":"control","msg":"set_display_power","on":false})",
            R"({"type":"control","msg":"scroll","x":10,"y":20,"width":360,"height":800,"hscroll":0,"vscroll":-4096,"buttons":0})",
            R"({"type":"control","msg":"back_or_screen_on","action":0})",
            R"({"type":"control","msg":"back_or_screen_on","action":1})"));
}

TEST_F(ServerControlTest, GetClipboardAnswersOnceWithTheCopiedText) {
    StreamClient control = startControlOnly();
    phone.screen().setClipboard("old", false);
    ASSERT_TRUE(control.send({0x08, 0x01}));  // copy with an empty field
    EXPECT_EQ(readClipboard(control, 2s), std::make_pair(uint8_t{0}, std::string("old")));
    ASSERT_TRUE(control.send(textMessage("note")));
    ASSERT_TRUE(control.send({0x08, 0x02}));  // cut
    EXPECT_EQ(readClipboard(control, 2s), std::make_pair(uint8_t{0}, std::string("note")));
    EXPECT_FALSE(control.readBytes(1, 200ms).has_value()) << "answered twice";
    EXPECT_EQ(phone.screen().snapshot().text, "");
}

TEST_F(ServerControlTest, SetClipboardWithASequenceIsAcknowledged) {
    StreamClient control = startControlOnly();
    ASSERT_TRUE(control.send(setClipboardMessage(5, false, "s")));
    EXPECT_THAT(control.readBytes(9, 2s),
                ::testing::Optional(::testing::ElementsAre(1, 0, 0, 0, 0, 0, 0, 0, 5)));
}

TEST_F(ServerControlTest, PhoneCopyIsSentOnlyWithClipboardSync) {
    for (bool autosync : {true, false}) {
        SCOPED_TRACE(autosync);
        StreamClient control =
            startControlOnly({autosync ? "clipboard_autosync=true" : "clipboard_autosync=false"});
        ASSERT_TRUE(eventually([&] { return phone.runningServers() == 1; }));
        phone.screen().phoneCopy("from phone");
        auto message = readClipboard(control, autosync ? 2000ms : 300ms);
        if (autosync)
            EXPECT_EQ(message, std::make_pair(uint8_t{0}, std::string("from phone")));
        else
            EXPECT_FALSE(message.has_value());
        control.close();
        EXPECT_EQ(waitForExit(), VideoServer::kExitOk);
        stopServer();
    }
}

TEST_F(ServerControlTest, AudioServerSendsAacThatDecodes) {
    int64_t before = monotonicMicros();
    startServer({"video=false", "audio_codec=aac", "audio_bit_rate=160000", "audio_source=output",
                 "control=true", "clipboard_autosync=false", "power_on=false"});
    StreamClient audio = connect();
    ASSERT_TRUE(audio.readBytes(1, 2s).has_value());
    StreamClient control = connect();
    ASSERT_TRUE(audio.readBytes(64, 2s).has_value());
    EXPECT_THAT(audio.readBytes(4, 2s),
                ::testing::Optional(::testing::ElementsAre(0, 'a', 'a', 'c')));
    auto config = audio.readPacket(2s);
    ASSERT_TRUE(config.has_value());
    EXPECT_TRUE(config->config);
    // AudioSpecificConfig: AAC-LC (2), 48 kHz (index 3), 2 channels.
    EXPECT_THAT(config->payload, ::testing::ElementsAre(0x11, 0x90));

    TestDecoder decoder(AV_CODEC_ID_AAC);
    decoder.feed(*config);
    int64_t lastPts = 0;
    for (int i = 0; i < 12; ++i) {
        auto packet = audio.readPacket(2s);
        ASSERT_TRUE(packet.has_value());
        EXPECT_FALSE(packet->config);
        EXPECT_GE(packet->ptsMicros, std::max(before, lastPts));
        lastPts = packet->ptsMicros;
        decoder.feed(*packet);
    }
    EXPECT_LE(lastPts, monotonicMicros());
    EXPECT_GE(decoder.audioFrames(), 10);
    EXPECT_EQ(decoder.audioSampleRate(), 48000);
    EXPECT_EQ(decoder.audioChannels(), 2);
    ASSERT_TRUE(control.send(textMessage("x")));  // the second socket is control
    EXPECT_TRUE(eventually([&] { return phone.screen().snapshot().text == "x"; }));
}

TEST_F(ServerControlTest, ShowTouchesAndStayAwakeHoldOnlyWhileTheServerRuns) {
    env.putSetting("global", "stay_on_while_plugged_in", "2");
    StreamClient control = startControlOnly({"show_touches=true", "stay_awake=true"});
    EXPECT_EQ(env.setting("system", "show_touches"), "1");
    EXPECT_EQ(env.setting("global", "stay_on_while_plugged_in"), "7");
    control.close();
    EXPECT_EQ(waitForExit(), VideoServer::kExitOk);
    EXPECT_EQ(env.setting("system", "show_touches"), "0");
    EXPECT_EQ(env.setting("global", "stay_on_while_plugged_in"), "2");
}

TEST_F(ServerControlTest, ClosingTheSocketsEndsTheServerAndFreesTheName) {
    StreamClient control = startControlOnly();
    EXPECT_FALSE(env.listening(kSocket)) << "the name is released once connected";
    control.close();
    EXPECT_EQ(waitForExit(), VideoServer::kExitOk);
    EXPECT_EQ(phone.runningServers(), 0);
}

TEST_F(ServerControlTest, UndecodableMessageEndsTheServer) {
    StreamClient control = startControlOnly();
    ASSERT_TRUE(control.send({0x63}));
    EXPECT_EQ(waitForExit(), VideoServer::kExitError);
    EXPECT_TRUE(control.closedWithin(2s));
}

TEST_F(ServerControlTest, KillEndsTheServerWhileStreamingOrWaiting) {
    startServer({"audio=false", "max_size=400"});
    StreamClient video = connect();
    ASSERT_TRUE(video.readBytes(1, 2s).has_value());
    StreamClient control = connect();
    ASSERT_TRUE(video.readBytes(64 + 4, 2s).has_value());
    ASSERT_TRUE(video.readPacket(2s).has_value()) << "streaming before the kill";
    ASSERT_TRUE(eventually([&] { return phone.runningServers() == 1; }));
    EXPECT_EQ(phone.killServers(), 1);
    EXPECT_EQ(waitForExit(), VideoServer::kExitKilled);
    EXPECT_TRUE(video.closedWithin(2s));
    EXPECT_TRUE(control.closedWithin(2s));
    stopServer();

    startServer({"audio=false"});  // nobody connects: killed while listening
    ASSERT_TRUE(eventually([&] { return env.listening(kSocket); }));
    EXPECT_EQ(phone.killServers(), 1);
    EXPECT_EQ(waitForExit(), VideoServer::kExitKilled);
    EXPECT_FALSE(env.listening(kSocket));
}

TEST_F(ServerControlTest, NoHevcMakesAnH265ServerExitAtOnce) {
    phone.setNoHevc(true);
    startServer({"audio=false", "video_codec=h265"});
    EXPECT_EQ(waitForExit(), VideoServer::kExitError);
    EXPECT_FALSE(env.listening(kSocket));
    stopServer();
    startServer({"audio=false", "video_codec=h264"});  // H.264 is still fine
    EXPECT_TRUE(eventually([&] { return env.listening(kSocket); }));
}

}  // namespace
}  // namespace zelvo::sim::test
