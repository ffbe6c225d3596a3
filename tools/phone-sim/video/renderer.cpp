#include "tools/phone-sim/video/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "tools/phone-sim/video/bitmap_font.h"

namespace zelvo::sim {

namespace {

struct Color {
    uint8_t y, u, v;
};

// BT.709 studio range, the colour space the PC's shader assumes.
constexpr Color rgb(double r, double g, double b) {
    double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    double y = 16 + 219 * luma / 255;
    double cb = 128 + 224 * ((b - luma) / 1.8556) / 255;
    double cr = 128 + 224 * ((r - luma) / 1.5748) / 255;
    return {static_cast<uint8_t>(y + 0.5), static_cast<uint8_t>(cb + 0.5),
            static_cast<uint8_t>(cr + 0.5)};
}

constexpr Color kBlack = rgb(0, 0, 0);
constexpr Color kWhite = rgb(255, 255, 255);
constexpr Color kStatusBar = rgb(18, 18, 24);
constexpr Color kNotesBackground = rgb(236, 238, 242);
constexpr Color kHomeBackground = rgb(28, 34, 48);
constexpr Color kNotesTitle = rgb(33, 110, 200);
constexpr Color kHomeTitle = rgb(60, 64, 80);
constexpr Color kFieldBorder = rgb(150, 150, 160);
constexpr Color kDarkText = rgb(30, 30, 36);
constexpr Color kLightText = rgb(220, 222, 230);
constexpr Color kTrack = rgb(120, 124, 136);
constexpr Color kTouchDot = rgb(230, 30, 40);  // the only red on the screen
constexpr Color kTiles[] = {rgb(76, 175, 80), rgb(240, 150, 20), rgb(156, 39, 176),
                            rgb(0, 150, 136)};
constexpr const char* kTileLabels[] = {"M", "C", "P", "S"};

// Plain fills on the three planes, clipped to the picture.
class Canvas {
  public:
    explicit Canvas(const YuvImage& image) : image_(image) {}

    int width() const { return image_.width; }
    int height() const { return image_.height; }

    void rect(int x, int y, int w, int h, Color color) {
        int x0 = std::max(x, 0), y0 = std::max(y, 0);
        int x1 = std::min(x + w, image_.width), y1 = std::min(y + h, image_.height);
        if (x0 >= x1 || y0 >= y1)
            return;
        for (int row = y0; row < y1; ++row)
            std::memset(image_.planes[0] + row * image_.strides[0] + x0, color.y, x1 - x0);
        int cx0 = x0 / 2, cx1 = (x1 + 1) / 2;
        for (int row = y0 / 2; row < (y1 + 1) / 2; ++row) {
            std::memset(image_.planes[1] + row * image_.strides[1] + cx0, color.u, cx1 - cx0);
            std::memset(image_.planes[2] + row * image_.strides[2] + cx0, color.v, cx1 - cx0);
        }
    }

    void fill(Color color) { rect(0, 0, image_.width, image_.height, color); }

    void circle(int cx, int cy, int radius, Color color) {
        for (int dy = -radius; dy <= radius; ++dy) {
            int half = static_cast<int>(std::sqrt(double(radius * radius - dy * dy)));
            rect(cx - half, cy + dy, 2 * half + 1, 1, color);
        }
    }

    // ASCII text at (x, y), each font pixel a scale x scale square; bytes
    // outside ASCII show as the unknown-glyph box, one per character.
    void text(int x, int y, int scale, std::string_view text, Color color) {
        for (char c : text) {
            if ((static_cast<uint8_t>(c) & 0xC0) == 0x80)
                continue;  // UTF-8 continuation: drawn with its lead byte
            const GlyphRows& rows = glyphFor(c);
            for (int row = 0; row < kGlyphHeight; ++row) {
                for (int col = 0; col < kGlyphWidth; ++col) {
                    if (rows[row] & (0x10 >> col))
                        rect(x + col * scale, y + row * scale, scale, scale, color);
                }
            }
            x += (kGlyphWidth + 1) * scale;
        }
    }

  private:
    YuvImage image_;
};

// Characters (not bytes) of a UTF-8 text.
size_t characterCount(std::string_view text) {
    return std::ranges::count_if(text,
                                 [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; });
}

// The end of a text that fits in `columns` characters.
std::string_view tail(std::string_view text, size_t columns) {
    size_t count = characterCount(text);
    size_t skip = count > columns ? count - columns : 0;
    size_t i = 0;
    while (skip > 0 && i < text.size()) {
        ++i;
        while (i < text.size() && (static_cast<uint8_t>(text[i]) & 0xC0) == 0x80)
            ++i;
        --skip;
    }
    return text.substr(i);
}

// Layout in units of 1/360 of the shorter side, so every size looks alike.
class ScreenPainter {
  public:
    ScreenPainter(Canvas& canvas, const ScreenSnapshot& screen, const RenderTime& time)
        : c_(canvas),
          s_(screen),
          time_(time),
          unit_(std::min(canvas.width(), canvas.height()) / 360.0) {}

    void paint() {
        if (!s_.awake) {
            c_.fill(kBlack);
            return;
        }
        bool notes = s_.page == ScreenPage::Notes;
        c_.fill(notes ? kNotesBackground : kHomeBackground);
        statusBar();
        titleBar(notes);
        tiles();
        textField(notes);
        scrollIndicator();
        movingBar();
        touchDots();
    }

  private:
    int u(double units) const { return static_cast<int>(std::lround(units * unit_)); }
    int scale(double units) const { return std::max(1, u(units)); }

    void statusBar() {
        c_.rect(0, 0, c_.width(), u(24), kStatusBar);
        char clock[8];
        std::snprintf(clock, sizeof clock, "%02d:%02d", time_.hour % 100, time_.minute % 100);
        c_.text(u(8), u(5), scale(2), clock, kWhite);
        std::string_view orientation = s_.rotation % 2 == 1 ? "LANDSCAPE" : "PORTRAIT";
        int textWidth = static_cast<int>(orientation.size()) * 6 * scale(2);
        c_.text(c_.width() - u(40) - textWidth, u(5), scale(2), orientation, kLightText);
        c_.rect(c_.width() - u(30), u(7), u(20), u(10), kLightText);  // battery
    }

    void titleBar(bool notes) {
        c_.rect(0, u(24), c_.width(), u(48), notes ? kNotesTitle : kHomeTitle);
        c_.text(u(16), u(38), scale(3), notes ? "NOTES" : "HOME", kWhite);
    }

    void tiles() {
        for (int i = 0; i < 4; ++i) {
            int x = u(16 + 72 * i);
            c_.rect(x, u(88), u(56), u(56), kTiles[i]);
            c_.text(x + u(20), u(106), scale(3), kTileLabels[i], kWhite);
        }
    }

    void textField(bool notes) {
        int x = u(16), y = u(164), w = c_.width() - u(32), h = u(44);
        c_.rect(x, y, w, h, kFieldBorder);
        c_.rect(x + u(2), y + u(2), w - u(4), h - u(4), kWhite);
        int glyph = scale(2);
        size_t columns = static_cast<size_t>(std::max(1, (w - u(16)) / (6 * glyph)));
        c_.text(x + u(8), y + u(15), glyph, tail(s_.text, columns), kDarkText);
        std::string clip = "CLIP: " + s_.clipboard;
        c_.text(x, y + h + u(10), glyph, tail(clip, columns), notes ? kDarkText : kLightText);
    }

    void scrollIndicator() {
        int steps = ((s_.scrollSteps % 20) + 20) % 20;
        c_.rect(c_.width() - u(6), u(80 + 8 * steps), u(4), u(24), kTrack);
    }

    void movingBar() {
        int y = c_.height() - u(48);
        int track = c_.width() - u(32), block = u(48);
        c_.rect(u(16), y, track, u(6), kTrack);
        constexpr int64_t kPeriod = 2'000'000;  // one sweep every 2 s
        double phase = double(time_.animationMicros % kPeriod) / kPeriod;
        c_.rect(u(16) + static_cast<int>(phase * (track - block)), y - u(3), block, u(12),
                kNotesTitle);
    }

    void touchDots() {
        VideoSize display = s_.displaySize();
        if (display.width <= 0 || display.height <= 0)
            return;
        for (const TouchDot& dot : s_.dots) {
            int x = static_cast<int>(int64_t{dot.x} * c_.width() / display.width);
            int y = static_cast<int>(int64_t{dot.y} * c_.height() / display.height);
            c_.circle(x, y, std::max(3, u(8)), kTouchDot);
        }
    }

    Canvas& c_;
    const ScreenSnapshot& s_;
    const RenderTime& time_;
    double unit_;
};

}  // namespace

void renderScreen(const ScreenSnapshot& screen, const RenderTime& time, const YuvImage& image) {
    Canvas canvas(image);
    ScreenPainter(canvas, screen, time).paint();
}

}  // namespace zelvo::sim
