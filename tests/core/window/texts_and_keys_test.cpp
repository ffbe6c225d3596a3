#include <gtest/gtest.h>

#include <QString>

#include "core/session/video/letterbox.h"
#include "core/window/chrome_texts.h"
#include "core/window/frame_mapping.h"
#include "core/window/key_map.h"
#include "core/window/toolbar_buttons.h"

namespace zelvo {
namespace {

TEST(ChromeTextsTest, StatusFromStats) {
    struct Case {
        SessionStats stats;
        const char* text;
        bool connected;
    };
    const Case cases[] = {
        {{30, true, 0}, "30 fps", true},           {{60, true, 42}, "60 fps · 42 ms", true},
        {{60, true, -5}, "60 fps", true},          {{}, "Reconectando…", false},
        {{25, false, 42}, "Reconectando…", false},
    };
    for (const Case& c : cases) {
        const StatusText status = statusText(c.stats);
        EXPECT_EQ(status.text, QString::fromUtf8(c.text));
        EXPECT_EQ(status.connected, c.connected);
    }
    EXPECT_EQ(connectingStatus(), QStringLiteral("Conectando…"));
}

TEST(ChromeTextsTest, RecordingTimesLabelsAndInfo) {
    EXPECT_EQ(recordingTimeText(65), "01:05");
    EXPECT_EQ(recordingTimeText(3599), "59:59");
    EXPECT_EQ(recordingTimeText(3725), "1:02:05");
    EXPECT_EQ(recordingLabel(1, 9), QStringLiteral("Preparando…"));
    EXPECT_EQ(recordingLabel(2, 3725), "REC 1:02:05");
    EXPECT_EQ(recordingLabel(3, 65), "PAUSA 01:05");
    EXPECT_EQ(recordingLabel(4, 65), QStringLiteral("Guardando…"));
    EXPECT_EQ(recordingInfoText(1080, 2400, 60, false), QStringLiteral("1080p · 60 fps"));
    EXPECT_EQ(recordingInfoText(2400, 1080, 30, true),
              QStringLiteral("1080p · 30 fps · toques visibles"));
}

TEST(ChromeTextsTest, NoticesOfFortyOneUnitsStayLonger) {
    EXPECT_EQ(noticeDurationMs(QString(40, 'a')), 4500);
    EXPECT_EQ(noticeDurationMs(QString(41, 'a')), 8000);
    EXPECT_TRUE(isErrorNotice(QStringLiteral("Error: no se pudo capturar")));
    EXPECT_FALSE(isErrorNotice(QStringLiteral("Captura guardada en Imágenes y copiada")));
}

TEST(ToolbarButtonsTest, TooltipsCarryTheBoundShortcut) {
    EXPECT_EQ(buttonTooltip(kButtonHome, kDefaultShortcuts), "Inicio (Ctrl+H)");
    EXPECT_EQ(buttonTooltip(kButtonBack, kDefaultShortcuts), QStringLiteral("Atrás (Ctrl+B)"));
    EXPECT_EQ(buttonTooltip(kButtonScreenshot, kDefaultShortcuts), "Captura de pantalla (Ctrl+S)");
    EXPECT_EQ(buttonTooltip(kButtonFullScreen, kDefaultShortcuts), "Pantalla completa (F11)");
    EXPECT_EQ(buttonTooltip(kButtonStopRecording, kDefaultShortcuts),
              QStringLiteral("Detener grabación (Ctrl+R)"));
    EXPECT_EQ(buttonTooltip(kButtonVolumeUp, kDefaultShortcuts), "Subir volumen");
    ShortcutCodes f9 = kDefaultShortcuts;
    f9[0] = 0x78;
    EXPECT_EQ(buttonTooltip(kButtonRecord, f9), "Grabar pantalla (F9)");
    f9[0] = 0x352;
    EXPECT_EQ(buttonTooltip(kButtonRecord, f9), "Grabar pantalla (Ctrl+Shift+R)");
}

TEST(KeyMapTest, TranslatesQtKeysToVirtualAndAndroidKeys) {
    struct Case {
        int qtKey;
        uint8_t vk;
        int32_t plain, withCtrl;
    };
    const Case cases[] = {
        {Qt::Key_Backspace, 0x08, 67, 67}, {Qt::Key_Tab, 0x09, 61, 61},
        {Qt::Key_Return, 0x0D, 66, 66},    {Qt::Key_Enter, 0x0D, 66, 66},
        {Qt::Key_Escape, 0x1B, 111, 111},  {Qt::Key_PageUp, 0x21, 92, 92},
        {Qt::Key_PageDown, 0x22, 93, 93},  {Qt::Key_End, 0x23, 123, 123},
        {Qt::Key_Home, 0x24, 122, 122},    {Qt::Key_Left, 0x25, 21, 21},
        {Qt::Key_Up, 0x26, 19, 19},        {Qt::Key_Right, 0x27, 22, 22},
        {Qt::Key_Down, 0x28, 20, 20},      {Qt::Key_Insert, 0x2D, 124, 124},
        {Qt::Key_Delete, 0x2E, 112, 112},  {Qt::Key_Menu, 0x5D, 82, 82},
        {Qt::Key_F1, 0x70, 131, 131},      {Qt::Key_F12, 0x7B, 142, 142},
        {Qt::Key_A, 0x41, 0, 29},          {Qt::Key_R, 0x52, 0, 46},
        {Qt::Key_Z, 0x5A, 0, 54},          {Qt::Key_0, 0x30, 0, 7},
        {Qt::Key_9, 0x39, 0, 16},          {Qt::Key_Space, 0x20, 0, 0},
        {Qt::Key_Shift, 0, 0, 0},          {Qt::Key_Ntilde, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qtKey);
        EXPECT_EQ(keys::virtualKey(c.qtKey), c.vk);
        EXPECT_EQ(keys::androidKey(c.vk, false), c.plain);
        EXPECT_EQ(keys::androidKey(c.vk, true), c.withCtrl);
    }
}

TEST(KeyMapTest, ShortcutCodesSlotsAndMetaState) {
    EXPECT_EQ(keys::shortcutCode(0x52, true, false), 0x152u);
    EXPECT_EQ(keys::shortcutCode(0x52, true, true), 0x352u);
    EXPECT_EQ(keys::shortcutCode(0x7A, false, false), 0x7Au);
    EXPECT_EQ(keys::shortcutSlot(kDefaultShortcuts, 0x148), 2);
    EXPECT_EQ(keys::shortcutSlot(kDefaultShortcuts, 0x7A), 4);
    EXPECT_EQ(keys::shortcutSlot(kDefaultShortcuts, 0x52), -1);
    EXPECT_EQ(keys::shortcutSlot({0x153, 0x153, 0, 0, 0}, 0x153), 0);  // the first slot wins
    EXPECT_EQ(keys::metaState(false, false), 0);
    EXPECT_EQ(keys::metaState(true, false), 0x3000);
    EXPECT_EQ(keys::metaState(true, true), 0x3041);
    EXPECT_EQ(keys::shortcutText(0x152), "Ctrl+R");
    EXPECT_EQ(keys::shortcutText(0x7A), "F11");
    EXPECT_EQ(keys::shortcutText(0x370), "Ctrl+Shift+F1");
}

TEST(FrameMappingTest, MapsChildPixelsToTheLetterboxedFrame) {
    struct Case {
        int x, y, childWidth, childHeight, frameWidth, frameHeight;
        bool clamp;
        std::optional<FramePoint> expected;
    };
    const Case cases[] = {
        // 100 x 200 child, square frame: the picture is 100 x 100 at y 50.
        {50, 100, 100, 200, 1000, 1000, false, FramePoint{505, 505}},
        {0, 50, 100, 200, 1000, 1000, false, FramePoint{5, 5}},
        {99, 149, 100, 200, 1000, 1000, false, FramePoint{995, 995}},
        {50, 10, 100, 200, 1000, 1000, false, std::nullopt},       // bar above
        {50, 150, 100, 200, 1000, 1000, false, std::nullopt},      // bar below
        {50, 10, 100, 200, 1000, 1000, true, FramePoint{505, 0}},  // clamped to the top
        {150, 190, 100, 200, 1000, 1000, true, FramePoint{999, 999}},
        // 312 x 636 child, 1080 x 2400 phone: bars of 13 px left and right.
        {12, 300, 312, 636, 1080, 2400, false, std::nullopt},
        {13, 0, 312, 636, 1080, 2400, false, FramePoint{1, 1}},
        {156, 318, 312, 636, 1080, 2400, false, FramePoint{541, 1201}},
        {299, 635, 312, 636, 1080, 2400, false, std::nullopt},  // right bar
        {0, 0, 0, 636, 1080, 2400, true, std::nullopt},         // no child size
        {0, 0, 312, 636, 0, 0, true, std::nullopt},             // no frame yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " in " << c.childWidth << "x"
                                          << c.childHeight << " clamp " << c.clamp);
        EXPECT_EQ(
            mapToFrame(c.x, c.y, c.childWidth, c.childHeight, c.frameWidth, c.frameHeight, c.clamp),
            c.expected);
    }
}

// The drawn picture and the touch mapping agree to the pixel over many
// area sizes: the picture's edge pixels touch the phone's edge rows and
// columns, and the pixels just outside it are bars.
TEST(FrameMappingTest, TouchesHitExactlyTheDrawnPicture) {
    const std::pair<int, int> frames[] = {{1080, 2400}, {2400, 1080}, {720, 1600}, {1080, 2340}};
    for (const auto& [fw, fh] : frames) {
        for (int aw = 40; aw <= 700; aw += 3) {
            for (int ah = 40; ah <= 1000; ah += 7) {
                const PixelRect p = letterbox(fw, fh, aw, ah);
                const int right = p.left + p.width - 1, bottom = p.top + p.height - 1;
                const int midX = p.left + p.width / 2, midY = p.top + p.height / 2;
                SCOPED_TRACE(::testing::Message() << fw << "x" << fh << " in " << aw << "x" << ah);
                const auto last = mapToFrame(right, bottom, aw, ah, fw, fh, false);
                ASSERT_TRUE(last.has_value());
                // Its far corner is the phone's far side, within one scaled pixel.
                EXPECT_GE(last->x, fw - 1 - fw / p.width);
                EXPECT_GE(last->y, fh - 1 - fh / p.height);
                const auto first = mapToFrame(p.left, p.top, aw, ah, fw, fh, false);
                ASSERT_TRUE(first.has_value());
                EXPECT_EQ(*first, (FramePoint{fw / (2 * p.width), fh / (2 * p.height)}));
                if (p.left + p.width < aw) {
                    EXPECT_FALSE(mapToFrame(right + 1, midY, aw, ah, fw, fh, false));
                }
                if (p.top + p.height < ah) {
                    EXPECT_FALSE(mapToFrame(midX, bottom + 1, aw, ah, fw, fh, false));
                }
                if (p.left > 0) {
                    EXPECT_FALSE(mapToFrame(p.left - 1, midY, aw, ah, fw, fh, false));
                }
            }
        }
    }
    // The case that used to disagree: 156 pixels drawn, 156 mapped.
    EXPECT_EQ(letterbox(1080, 2400, 156, 800).width, 156);
    EXPECT_EQ(mapToFrame(155, 400, 156, 800, 1080, 2400, false)->x, 1076);
}

}  // namespace
}  // namespace zelvo
