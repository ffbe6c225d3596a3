// The adb message format and a transport fed with well-formed, malformed and
// truncated messages from the host side.
#include "tools/phone-sim/adb_message.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <future>
#include <optional>

#include "core/platform/socket.h"
#include "tests/support/isolated_adb_server.h"
#include "tools/phone-sim/abstract_sockets.h"
#include "tools/phone-sim/transport.h"

namespace zelvo::sim {
namespace {

using namespace std::string_literals;

TEST(AdbMessage, EncodesByteExact) {
    // OKAY(1, 2): "OKAY", arg0, arg1, length 0, sum 0, magic ~"OKAY".
    EXPECT_EQ(encodeMessage({kOkay, 1, 2, {}}),
              "OKAY\x01\0\0\0\x02\0\0\0\0\0\0\0\0\0\0\0\xb0\xb4\xbe\xa6"s);
    // WRTE(3, 4, "ab"): length 2, sum 0x61 + 0x62 = 0xc3.
    EXPECT_EQ(encodeMessage({kWrte, 3, 4, "ab"}),
              "WRTE\x03\0\0\0\x04\0\0\0\x02\0\0\0\xc3\0\0\0\xa8\xad\xab\xba"
              "ab"s);
    // STLS(0x01000000, 0): wireless debugging's request to go on in TLS, as
    // adb sends and expects it.
    EXPECT_EQ(encodeMessage({kStls, kStlsVersion, 0, {}}),
              "STLS\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0\0\xac\xab\xb3\xac"s);
}

TEST(AdbMessage, ParsesOnlyConsistentHeaders) {
    const std::string okay = encodeMessage({kOkay, 7, 9, {}});
    const auto header = parseHeader(okay);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->command, kOkay);
    EXPECT_EQ(header->arg0, 7u);
    EXPECT_EQ(header->arg1, 9u);

    std::string badMagic = okay;
    badMagic[20] ^= 1;
    std::string unknown = encodeMessage({0x4c54534bu, 0, 0, {}});  // "KSTL"
    std::string tooLong = encodeMessage({kWrte, 1, 1, {}});
    tooLong[14] = 0x05;  // 0x50000 > 256 KiB
    tooLong[20] = static_cast<char>(0xa8);
    for (const auto& bytes : {badMagic, unknown, tooLong, okay.substr(0, 23)})
        EXPECT_FALSE(parseHeader(bytes)) << commandName(header->command);
}

class FakeOwner final : public TransportOwner {
  public:
    bool authorized() const override { return true; }
    std::string banner() const override { return "device::ro.product.model=M;features=shell_v2"; }
    std::optional<Service> openService(const std::string& destination) override {
        if (destination == "program:" && program)
            return program;
        if (destination != "echo:")
            return std::nullopt;
        return [](Stream& stream) {
            while (auto chunk = stream.read())
                stream.write(*chunk);
        };
    }
    void logTransport(const std::string&, const std::string&) override {}

    Service program;  // what "program:" runs
};

// A transport on one end of a socket pair; the test plays the adb server.
struct Harness {
    Harness() {
        int pair[2];
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
        host.reset(pair[0]);
        transport = std::make_unique<Transport>(platform::UniqueFd(pair[1]), owner);
        transport->start();
    }
    void send(const std::string& bytes) { platform::sendAll(host.get(), bytes); }
    std::optional<AdbMessage> receive() { return readMessage(host.get()); }
    // The transport closed the connection: the host reads end of file.
    bool closedByPhone() {
        char byte;
        timeval limit{5, 0};
        ::setsockopt(host.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        while (::recv(host.get(), &byte, 1, 0) > 0) {
        }
        return test::waitUntil([this] { return transport->finished(); });
    }

    FakeOwner owner;
    platform::UniqueFd host;
    std::unique_ptr<Transport> transport;
};

const std::string kHostHello = encodeMessage({kCnxn, kVersion, 1 << 20, "host::features=shell_v2"});

TEST(Transport, HandshakeThenStreamWithFlowControl) {
    Harness h;
    h.send(kHostHello);
    const auto hello = h.receive();
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->command, kCnxn);
    EXPECT_EQ(hello->arg0, kVersion);
    EXPECT_EQ(hello->arg1, kMaxPayload);
    EXPECT_EQ(hello->payload, "device::ro.product.model=M;features=shell_v2");

    h.send(encodeMessage({kOpen, 5, 0, "nothing:\0"s}));
    auto refused = h.receive();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->command, kClse);
    EXPECT_EQ(refused->arg1, 5u);

    h.send(encodeMessage({kOpen, 6, 0, "echo:\0"s}));
    const auto opened = h.receive();
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->command, kOkay);
    EXPECT_EQ(opened->arg1, 6u);
    const uint32_t local = opened->arg0;
    h.send(encodeMessage({kWrte, 6, local, "ping"}));
    // The phone acknowledges our write and echoes it, then waits for our OKAY.
    std::string echoed;
    for (int i = 0; i < 2; ++i) {
        const auto m = h.receive();
        ASSERT_TRUE(m);
        if (m->command == kWrte)
            echoed = m->payload;
        else
            EXPECT_EQ(m->command, kOkay);
    }
    EXPECT_EQ(echoed, "ping");
}

TEST(Transport, BadInputClosesTheConnection) {
    const std::string badMagic = [] {
        auto m = encodeMessage({kOpen, 1, 0, "echo:\0"s});
        m[20] ^= 0xFF;
        return m;
    }();
    const std::string cases[] = {
        "garbage that is not an adb message at all",            // before CNXN
        kHostHello.substr(0, 10),                               // truncated header
        kHostHello.substr(0, kHostHello.size() - 3),            // truncated payload
        encodeMessage({kOpen, 1, 0, "echo:\0"s}),               // OPEN before CNXN
        kHostHello + badMagic,                                  // bad magic later
        kHostHello + encodeMessage({kOpen, 0, 0, "echo:\0"s}),  // host id 0
        kHostHello + std::string(24, '\xff'),                   // noise header
    };
    for (const auto& bytes : cases) {
        Harness h;
        h.send(bytes);
        ::shutdown(h.host.get(), SHUT_WR);  // a truncated message ends here
        EXPECT_TRUE(h.closedByPhone()) << testing::PrintToString(bytes);
    }
}

TEST(Transport, FloodingAStreamClosesOnlyThatStream) {
    Harness h;
    h.send(kHostHello);
    ASSERT_TRUE(h.receive());
    h.send(encodeMessage({kOpen, 6, 0, "echo:\0"s}));
    const auto opened = h.receive();
    ASSERT_TRUE(opened);
    // Writes without waiting for OKAY: beyond a few, the phone closes the stream.
    for (int i = 0; i < 16; ++i)
        h.send(encodeMessage({kWrte, 6, opened->arg0, "x"}));
    bool closed = false;
    while (auto m = h.receive()) {
        if (m->command == kClse) {
            closed = true;
            break;
        }
        if (m->command == kWrte)
            h.send(encodeMessage({kOkay, 6, opened->arg0, {}}));
    }
    EXPECT_TRUE(closed);
    EXPECT_FALSE(h.transport->finished());
}

// A program whose connection is lost before it begins listening gets no
// socket, as adbd hangs up a shell session's programs with the cable; on a
// live connection it does.
TEST(Transport, AProgramOfALostConnectionCannotListen) {
    for (const bool lost : {false, true}) {
        Harness h;
        AbstractSockets sockets;
        std::promise<void> go;
        std::promise<bool> listened;
        h.owner.program = [&](Stream&) {
            go.get_future().wait();
            listened.set_value(sockets.listen("scrcpy_7c3e0001") != nullptr);
        };
        h.send(kHostHello);
        ASSERT_TRUE(h.receive());
        h.send(encodeMessage({kOpen, 6, 0, "program:\0"s}));
        const auto opened = h.receive();
        ASSERT_TRUE(opened);
        ASSERT_EQ(opened->command, kOkay);
        if (lost)
            h.transport->drop();
        go.set_value();
        EXPECT_EQ(listened.get_future().get(), !lost) << (lost ? "lost" : "live");
    }
}

}  // namespace
}  // namespace zelvo::sim
