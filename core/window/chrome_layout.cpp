#include "core/window/chrome_layout.h"

#include <algorithm>
#include <cmath>

#include "core/window/toolbar_buttons.h"

namespace zelvo {
namespace {

constexpr int kRecordingSaving = 4;

// px(dip) at the layout's scale.
struct Scaler {
    double scale;
    int operator()(double dip) const { return roundPx(dip * scale); }
};

void addTitleBarButtons(ChromeLayout& layout, const Scaler& px) {
    const int w = px(40);
    const int right = layout.width;
    layout.buttons.push_back({kButtonPin, {right - 3 * w, 0, right - 2 * w, layout.topBar}});
    layout.buttons.push_back({kButtonMinimize, {right - 2 * w, 0, right - w, layout.topBar}});
    layout.buttons.push_back({kButtonClose, {right - w, 0, right, layout.topBar}});
}

void addRecordingBarStop(ChromeLayout& layout, const Scaler& px, int recordingState) {
    const int tb = layout.topBar;
    ToolbarButton stop{kButtonStopRecording,
                       {layout.width - px(100), tb + px(6), layout.width - px(8), tb + px(34)}};
    stop.enabled = recordingState != kRecordingSaving;
    stop.inRecordingBar = true;
    layout.buttons.push_back(stop);
}

// The toolbar shrinks evenly when the panel is shorter than 664 DIP and
// never grows beyond its 1:1 size.
void addToolbar(ChromeLayout& layout, bool recording) {
    const Box& panel = layout.sidePanel;
    const double s = layout.scale;
    const double j = std::min(1.0, panel.height() / s / 664.0);
    const int n = roundPx(44 * j * s);
    const double gap = 6 * j * s;
    const double margin = 8 * j * s;
    const int centre = (panel.left + panel.right) / 2;
    const int left = centre - n / 2;

    int y = panel.top + roundPx(margin);
    for (int entry : toolbarSequence(recording)) {
        if (entry == kSeparator) {
            layout.separators.push_back(y + roundPx(gap));
            y += roundPx(19 * j * s);
            continue;
        }
        layout.buttons.push_back({entry, {left, y, left + n, y + n}});
        y += n + roundPx(gap);
    }
    const int bottom = panel.bottom - roundPx(margin);
    layout.buttons.push_back({kButtonSettings, {left, bottom - n, left + n, bottom}});
}

}  // namespace

int roundPx(double value) {
    return static_cast<int>(std::lround(value));
}

ChromeLayout layoutChrome(int width, int height, double scale, int recordingState) {
    const Scaler px{scale};
    const bool recording = recordingState != 0;
    ChromeLayout layout;
    layout.scale = scale;
    layout.width = width;
    layout.height = height;
    layout.topBar = px(40);
    layout.topArea = layout.topBar + (recording ? px(40) : 0);
    layout.sidePanel = {width - px(64), layout.topArea + px(12), width - px(12), height - px(12)};
    layout.videoArea = {px(12), layout.topArea + px(12), layout.sidePanel.left - px(12),
                        height - px(12)};

    addTitleBarButtons(layout, px);
    if (recording)
        addRecordingBarStop(layout, px, recordingState);
    addToolbar(layout, recording);
    return layout;
}

const ToolbarButton* buttonAt(const ChromeLayout& layout, int x, int y) {
    const auto found =
        std::find_if(layout.buttons.begin(), layout.buttons.end(),
                     [x, y](const ToolbarButton& b) { return b.rect.contains(x, y); });
    return found == layout.buttons.end() ? nullptr : &*found;
}

FrameHit hitTestFrame(const ChromeLayout& layout, int x, int y, bool maximized, bool fullScreen) {
    if (fullScreen)
        return FrameHit::Client;
    if (!maximized) {
        const int b = roundPx(6 * layout.scale);
        const bool left = x < b, right = x >= layout.width - b;
        if (y < b)
            return left ? FrameHit::TopLeft : right ? FrameHit::TopRight : FrameHit::Top;
        if (y >= layout.height - b)
            return left ? FrameHit::BottomLeft : right ? FrameHit::BottomRight : FrameHit::Bottom;
        if (left)
            return FrameHit::Left;
        if (right)
            return FrameHit::Right;
    }
    if (y < layout.topBar && !buttonAt(layout, x, y))
        return FrameHit::Caption;
    return FrameHit::Client;
}

}  // namespace zelvo
