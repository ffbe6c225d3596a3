#include "tools/phone-sim/video/stream_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tools/phone-sim/video/fd_io.h"

namespace zelvo::sim {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(StreamFormat, CodecIdsAreBigEndianAscii) {
    EXPECT_THAT(encodeCodecId(kCodecIdH264), ElementsAre('h', '2', '6', '4'));
    EXPECT_THAT(encodeCodecId(kCodecIdH265), ElementsAre('h', '2', '6', '5'));
    EXPECT_THAT(encodeCodecId(kCodecIdAac), ElementsAre(0x00, 'a', 'a', 'c'));
}

TEST(StreamFormat, DeviceNameIsZeroPaddedTo64Bytes) {
    DeviceNameBlock block = encodeDeviceName("Pixel_Sim");
    std::array<uint8_t, 64> expected{};
    std::string_view name = "Pixel_Sim";
    std::copy(name.begin(), name.end(), expected.begin());
    EXPECT_EQ(block, expected);
}

TEST(StreamFormat, LongDeviceNameKeepsATerminatorAndWholeCharacters) {
    std::string name(62, 'a');
    name += "\xc3\xa9";  // é at bytes 62-63 does not fit before the terminator
    DeviceNameBlock block = encodeDeviceName(name);
    EXPECT_EQ(block[61], 'a');
    EXPECT_EQ(block[62], 0);
    EXPECT_EQ(block[63], 0);
}

TEST(StreamFormat, PacketHeadersMatchTheWireLayout) {
    EXPECT_THAT(encodeSessionPacket(360, 800),
                ElementsAre(0x80, 0, 0, 0, 0, 0, 0x01, 0x68, 0, 0, 0x03, 0x20));
    EXPECT_THAT(encodeMediaHeader(5'000'000, false, true, 1234),
                ElementsAre(0x20, 0, 0, 0, 0, 0x4c, 0x4b, 0x40, 0, 0, 0x04, 0xd2));
    EXPECT_THAT(encodeMediaHeader(0, true, false, 27),
                ElementsAre(0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 27));
    // The time never reaches the flag bits.
    EXPECT_THAT(encodeMediaHeader(int64_t{1} << 61 | 5, false, false, 1),
                ElementsAre(0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 1));
}

TEST(StreamFormat, DeviceMessagesMatchTheWireLayout) {
    EXPECT_THAT(encodeClipboardMessage("hi"), ElementsAre(0, 0, 0, 0, 2, 'h', 'i'));
    EXPECT_THAT(encodeClipboardMessage(""), ElementsAre(0, 0, 0, 0, 0));
    EXPECT_THAT(encodeClipboardAck(7), ElementsAre(1, 0, 0, 0, 0, 0, 0, 0, 7));
}

TEST(StreamFormat, WriterSendsHeaderAndPayloadAfterTheGate) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    int gateCalls = 0;
    PacketWriter writer(pair[0], [&] { return ++gateCalls < 3; });
    const uint8_t payload[] = {0xAA, 0xBB};
    EXPECT_TRUE(writer.writeSession(8, 16));
    EXPECT_TRUE(writer.writeMedia(1, true, payload));
    EXPECT_FALSE(writer.writeConfig(payload));  // the gate said stop: nothing written
    ::close(pair[0]);
    std::vector<uint8_t> got(64);
    ssize_t total = 0, n;
    while ((n = ::read(pair[1], got.data() + total, got.size() - static_cast<size_t>(total))) > 0)
        total += n;
    got.resize(static_cast<size_t>(total));
    EXPECT_THAT(got, ElementsAreArray({0x80, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 16,  //
                                       0x20, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2,  0xAA, 0xBB}));
    ::close(pair[1]);
}

}  // namespace
}  // namespace zelvo::sim
