#include "core/adb/host_protocol.h"

#include <gtest/gtest.h>

#include "core/platform/socket.h"
#include "tests/support/scripted_server.h"

namespace zelvo::adb {
namespace {

TEST(HostProtocol, FramesRequests) {
    EXPECT_EQ(frameRequest("host:track-devices-l"), "0014host:track-devices-l");
    EXPECT_EQ(frameRequest(""), "0000");
    EXPECT_EQ(frameRequest(std::string(0xABC, 'x'))->substr(0, 4), "0abc");
    EXPECT_EQ(frameRequest(std::string(0xFFFF, 'x'))->substr(0, 4), "ffff");
    EXPECT_FALSE(frameRequest(std::string(0x10000, 'x')));
}

TEST(HostProtocol, ParsesHexLengths) {
    const std::pair<std::string, std::optional<std::size_t>> cases[] = {
        {"0000", 0},  {"001a", 26}, {"001A", 26}, {"ffff", 0xFFFF}, {"00 1", {}},
        {"-001", {}}, {"0x1a", {}}, {"zzzz", {}}, {"001", {}},      {"00001", {}},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(parseHexLength(text), value) << text;
}

TEST(HostProtocol, ReadsStatusAndFramedMessages) {
    test::ScriptedServer server([](int fd, int) {
        platform::sendAll(fd, std::string_view("OKAY0000"
                                               "0005hello"
                                               "0010short",
                                               26));
    });
    platform::UniqueFd fd = platform::connectLoopback(server.port());
    ASSERT_TRUE(readOkay(fd.get()));
    EXPECT_EQ(readFramed(fd.get()), "");
    EXPECT_EQ(readFramed(fd.get()), "hello");
    EXPECT_FALSE(readFramed(fd.get()));  // announces 16 bytes, sends 5, closes
}

TEST(HostProtocol, FailStatusIsNotOkay) {
    test::ScriptedServer server([](int fd, int) { platform::sendAll(fd, "FAIL0004nope"); });
    platform::UniqueFd fd = platform::connectLoopback(server.port());
    EXPECT_FALSE(readOkay(fd.get()));
}

}  // namespace
}  // namespace zelvo::adb
