#include "core/platform/socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <future>
#include <string>

#include "tests/support/scripted_server.h"

namespace zelvo::platform {
namespace {

using namespace std::chrono_literals;

TEST(Socket, ExactReceiveAcrossPartialWritesAndShortRead) {
    test::ScriptedServer server([](int fd, int) {
        sendAll(fd, "he");
        sendAll(fd, "llo!");
    });
    UniqueFd fd = connectLoopback(server.port());
    ASSERT_TRUE(fd);
    char buffer[5];
    ASSERT_TRUE(recvExact(fd.get(), buffer, 5));
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_FALSE(recvExact(fd.get(), buffer, 2));  // one byte left, then the peer closes
}

TEST(Socket, ShutdownWakesABlockedReceive) {
    std::promise<void> release;
    test::ScriptedServer server([&](int, int) { release.get_future().wait(); });
    UniqueFd fd = connectLoopback(server.port());
    ASSERT_TRUE(fd);
    auto reader = std::async(std::launch::async, [&] {
        char c;
        return recvExact(fd.get(), &c, 1);
    });
    EXPECT_EQ(reader.wait_for(100ms), std::future_status::timeout);
    shutdownBoth(fd.get());
    ASSERT_EQ(reader.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(reader.get());
    release.set_value();
}

TEST(Socket, ConnectToClosedPortFails) {
    uint16_t port;
    {
        test::ScriptedServer server([](int, int) {});
        port = server.port();
    }
    EXPECT_FALSE(connectLoopback(port));
}

// With nothing listening, a connection whose own end gets the port it calls
// meets itself (TCP's simultaneous open): the kernel can pick that port for
// a port adb forwarded from its ephemeral range once the adb server is gone.
// Made certain here by binding the socket to the port first.
TEST(Socket, AConnectionToItselfIsNoConnection) {
    UniqueFd fd = tcpSocket();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    ASSERT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &length), 0);
    EXPECT_FALSE(connectTo(fd.get(), ntohs(addr.sin_port)));
}

TEST(Socket, AdbServerPortFromEnvironment) {
    const char* saved = std::getenv("ANDROID_ADB_SERVER_PORT");
    const std::string keep = saved ? saved : "";
    const std::pair<const char*, uint16_t> cases[] = {
        {"6001", 6001}, {"0", 5037}, {"65536", 5037}, {"12ab", 5037}, {"", 5037}};
    for (const auto& [text, port] : cases) {
        ::setenv("ANDROID_ADB_SERVER_PORT", text, 1);
        EXPECT_EQ(adbServerPort(), port) << text;
    }
    ::unsetenv("ANDROID_ADB_SERVER_PORT");
    EXPECT_EQ(adbServerPort(), 5037);
    if (saved)
        ::setenv("ANDROID_ADB_SERVER_PORT", keep.c_str(), 1);
}

}  // namespace
}  // namespace zelvo::platform
