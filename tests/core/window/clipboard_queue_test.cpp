// The pieces of clipboard sync that need no display: the queue between the
// control channel and the window, and how a phone's text is made PC text.
#include <gtest/gtest.h>

#include <thread>

#include "core/window/clipboard_sync.h"

namespace zelvo {
namespace {

TEST(PhoneClipboardQueue, OnePostPerDrainAndTheNewestTextsKept) {
    PhoneClipboardQueue queue;
    int posts = 0;
    std::thread phone([&] {
        for (int i = 0; i < 1000; ++i)
            posts += queue.push(std::to_string(i)) ? 1 : 0;
    });
    phone.join();
    EXPECT_EQ(posts, 1);
    const std::vector<std::string> texts = queue.takeAll();
    ASSERT_EQ(texts.size(), PhoneClipboardQueue::kMaxTexts);
    EXPECT_EQ(texts.front(), std::to_string(1000 - PhoneClipboardQueue::kMaxTexts));
    EXPECT_EQ(texts.back(), "999");
    EXPECT_TRUE(queue.push("otra")) << "a drained queue posts again";
    EXPECT_EQ(queue.takeAll(), std::vector<std::string>{"otra"});
}

TEST(PhoneTextForPc, ValidUtf8EndingAtTheFirstNul) {
    const struct {
        std::string raw;
        std::string pc;
    } cases[] = {
        {"hola\nadiós", "hola\nadiós"},
        {"\r\n kept as sent", "\r\n kept as sent"},
        {std::string("a\0b", 3), "a"},
        {std::string("\0b", 2), ""},
        {"\xC3(", "\xEF\xBF\xBD("},                                // a cut sequence
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a lone surrogate
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(phoneTextForPc(c.raw), c.pc) << c.raw;
}

}  // namespace
}  // namespace zelvo
