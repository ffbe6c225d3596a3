#include "core/window/over_video.h"

#include <QWidget>

#include "engine/window_system.h"

namespace zelvo {

Qt::WindowFlags overVideoFlags(bool inputThrough) {
    if (!window_system::isWayland())
        return {};
    Qt::WindowFlags flags = Qt::ToolTip | Qt::FramelessWindowHint;
    if (inputThrough)
        flags |= Qt::WindowTransparentForInput;
    return flags;
}

void prepareOverVideo(QWidget& widget) {
    if (widget.isWindow()) {
        widget.setAttribute(Qt::WA_ShowWithoutActivating);
        // The mask shapes only the input on Wayland: what it leaves out must
        // be transparent pixels instead.
        widget.setAttribute(Qt::WA_TranslucentBackground);
        return;
    }
    widget.setAttribute(Qt::WA_NativeWindow);  // above the video child, itself native
    widget.setAttribute(Qt::WA_DontCreateNativeAncestors);
}

void placeOverVideo(QWidget& widget, const QRect& inWindow) {
    if (widget.isWindow())
        widget.setGeometry(
            QRect(widget.parentWidget()->mapToGlobal(inWindow.topLeft()), inWindow.size()));
    else
        widget.setGeometry(inWindow);
}

}  // namespace zelvo
