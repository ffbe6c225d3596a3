#include "tools/phone-sim/video/screen_model.h"

#include <gtest/gtest.h>

namespace zelvo::sim {
namespace {

using namespace keycode;

class ScreenModelTest : public ::testing::Test {
  protected:
    void press(int keyCode, int meta = 0) {
        screen.key(0, keyCode, meta);
        screen.key(1, keyCode, meta);
    }
    std::vector<ScreenChange> recordChanges() {
        screen.addObserver([this](ScreenChange change) { changes.push_back(change); });
        return changes;
    }

    ScreenModel screen{{1080, 2400}};
    std::vector<ScreenChange> changes;
};

TEST_F(ScreenModelTest, KeysTypeAndDeleteInTheTextField) {
    press(kA + 7, kMetaShift);  // H
    press(kA + 8);              // i
    press(kSpace);
    press(k0 + 4);
    press(kPeriod);
    EXPECT_EQ(screen.snapshot().text, "Hi 4.");
    press(kDel);
    press(kDel);
    EXPECT_EQ(screen.snapshot().text, "Hi ");
    screen.insertText("\xc3\xa9t\xc3\xa9");  // été
    press(kDel);
    press(kDel);
    EXPECT_EQ(screen.snapshot().text, "Hi \xc3\xa9");
}

TEST_F(ScreenModelTest, ClipboardPastesCopiesAndCuts) {
    recordChanges();
    screen.setClipboard("abc", false);
    EXPECT_EQ(screen.snapshot().text, "");
    screen.setClipboard("abc", true);
    EXPECT_EQ(screen.snapshot().text, "abc");
    press(kV, kMetaCtrl);
    EXPECT_EQ(screen.snapshot().text, "abcabc");
    screen.setText("note");
    EXPECT_EQ(screen.copyText(false, false), "note");
    EXPECT_EQ(screen.snapshot().text, "note");
    press(kX, kMetaCtrl);  // cut on the phone: clears the field, a phone-side change
    EXPECT_EQ(screen.snapshot().clipboard, "note");
    EXPECT_EQ(screen.snapshot().text, "");
    EXPECT_EQ(std::count(changes.begin(), changes.end(), ScreenChange::PhoneClipboard), 1);
    EXPECT_EQ(screen.copyText(false), "note");  // empty field: clipboard unchanged
}

TEST_F(ScreenModelTest, TouchesMapFromTheFrameToTheDisplay) {
    screen.touch(0, 1, 90, 200, 360, 800);
    screen.touch(2, 1, 180, 400, 360, 800);
    screen.touch(1, 1, 180, 400, 360, 800);  // up: no new dot
    screen.touch(0, 2, 400, 10, 360, 800);   // outside the frame: ignored
    auto dots = screen.snapshot().dots;
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_EQ(dots[0].x, 270);
    EXPECT_EQ(dots[0].y, 600);
    EXPECT_EQ(dots[1].x, 540);
    EXPECT_EQ(dots[1].y, 1200);
    screen.rotateDevice();  // landscape: the display is 2400x1080
    screen.touch(0, 1, 400, 180, 800, 360);
    EXPECT_EQ(screen.snapshot().dots.back().x, 1200);
    EXPECT_EQ(screen.snapshot().dots.back().y, 540);
}

TEST_F(ScreenModelTest, HomeBackAndTouchesChangeThePage) {
    EXPECT_EQ(screen.snapshot().page, ScreenPage::Notes);
    press(kHome);
    EXPECT_EQ(screen.snapshot().page, ScreenPage::Home);
    screen.touch(0, 1, 10, 10, 360, 800);
    EXPECT_EQ(screen.snapshot().page, ScreenPage::Notes);
    screen.backOrScreenOn(0);
    screen.backOrScreenOn(1);
    EXPECT_EQ(screen.snapshot().page, ScreenPage::Home);
}

TEST_F(ScreenModelTest, PowerKeySleepsAndBackWakes) {
    press(kPower);
    EXPECT_FALSE(screen.snapshot().awake);
    screen.backOrScreenOn(0);
    EXPECT_TRUE(screen.snapshot().awake);
    EXPECT_EQ(screen.snapshot().page, ScreenPage::Notes);  // woke up, did not go back
    screen.setDisplayPower(false);
    EXPECT_FALSE(screen.snapshot().displayPower);
    EXPECT_TRUE(screen.snapshot().awake);
}

TEST_F(ScreenModelTest, RotationTurnsTheDisplay) {
    recordChanges();
    screen.rotateDevice();
    EXPECT_EQ(screen.snapshot().rotation, 1);
    EXPECT_EQ(screen.snapshot().displaySize(), (VideoSize{2400, 1080}));
    screen.setRotation(3);
    screen.rotateDevice();
    EXPECT_EQ(screen.snapshot().rotation, 0);
    screen.setRotation(7);  // not a rotation: ignored
    EXPECT_EQ(changes, (std::vector<ScreenChange>{ScreenChange::Rotation, ScreenChange::Rotation,
                                                  ScreenChange::Rotation}));
}

TEST_F(ScreenModelTest, OnlyVisibleChangesRaiseTheGeneration) {
    uint64_t start = screen.generation();
    screen.setDisplayPower(true);  // already on
    screen.setClipboard("", false);
    press(kBack + 1000);  // a key the notes app ignores
    EXPECT_EQ(screen.generation(), start);
    screen.setStill(true);
    EXPECT_EQ(screen.generation(), start + 1);
}

}  // namespace
}  // namespace zelvo::sim
