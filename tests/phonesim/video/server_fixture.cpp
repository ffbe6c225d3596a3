#include "tests/phonesim/video/server_fixture.h"

namespace zelvo::sim::test {

namespace {

void be(std::vector<uint8_t>& out, uint64_t value, int size) {
    for (int i = size - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> touchDown(int x, int y, int width, int height) {
    std::vector<uint8_t> m = {0x02, 0x00};
    be(m, 1, 8);
    be(m, static_cast<uint32_t>(x), 4);
    be(m, static_cast<uint32_t>(y), 4);
    be(m, static_cast<uint16_t>(width), 2);
    be(m, static_cast<uint16_t>(height), 2);
    be(m, 0xFFFF, 2);
    be(m, 0, 4);
    be(m, 0, 4);
    return m;
}

std::vector<uint8_t> textMessage(const std::string& text) {
    std::vector<uint8_t> m = {0x01};
    be(m, text.size(), 4);
    m.insert(m.end(), text.begin(), text.end());
    return m;
}

std::vector<uint8_t> setClipboardMessage(uint64_t sequence, bool paste, const std::string& text) {
    std::vector<uint8_t> m = {0x09};
    be(m, sequence, 8);
    m.push_back(paste ? 1 : 0);
    be(m, text.size(), 4);
    m.insert(m.end(), text.begin(), text.end());
    return m;
}

}  // namespace zelvo::sim::test
