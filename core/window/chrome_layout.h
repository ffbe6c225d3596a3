#pragma once

#include <vector>

namespace zelvo {

// A rectangle in window pixels; right and bottom are exclusive.
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const Box&) const = default;
};

struct ToolbarButton {
    int id = 0;
    Box rect;
    bool enabled = true;
    bool inRecordingBar = false;  // the recording bar's stop button
};

// Where everything of the drawn frame goes, in device pixels of the window's
// client area. All sizes come from device-independent units times scale,
// rounded half away from zero.
struct ChromeLayout {
    double scale = 1.0;
    int width = 0, height = 0;
    int topBar = 0;   // title bar height
    int topArea = 0;  // title bar plus the recording bar, when shown
    Box sidePanel;
    Box videoArea;
    std::vector<ToolbarButton> buttons;  // in build order: title bar, recording bar, toolbar
    std::vector<int> separators;         // y of each toolbar separator line
};

// Rounds like the frame's sizes do: half away from zero.
int roundPx(double value);

// The layout of a width x height client at scale (DPI / 96). recordingState
// is 0 when no recording exists; 4 (saving) disables the recording bar's stop.
// At scale 1 a 400 x 700 client gets a 40 px top bar, the side panel
// 336,52 - 388,688 and the video area 12,52 - 324,688.
ChromeLayout layoutChrome(int width, int height, double scale, int recordingState);

// The first button, in build order, whose rectangle holds the point.
const ToolbarButton* buttonAt(const ChromeLayout& layout, int x, int y);

// What a point of the frame does when pressed.
enum class FrameHit {
    Client,
    Caption,  // drags the window
    Left,
    Right,
    Top,
    Bottom,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// Resize borders are round(6 x scale) px wide; none when maximized; the
// top bar outside the buttons is the caption; in full screen all is client.
FrameHit hitTestFrame(const ChromeLayout& layout, int x, int y, bool maximized, bool fullScreen);

}  // namespace zelvo
