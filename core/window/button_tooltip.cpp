#include "core/window/button_tooltip.h"

#include <QToolTip>
#include <QWidget>

namespace zelvo {
namespace {
constexpr int kInitialDelayMs = 250;
constexpr int kReshowDelayMs = 60;
}  // namespace

ButtonTooltip::ButtonTooltip(QWidget& window) : window_(window) {
    delay_.setSingleShot(true);
    QObject::connect(&delay_, &QTimer::timeout, [this] { showNow(); });
}

void ButtonTooltip::hover(const QString& text, QPoint globalPos, QRect rect) {
    if (text == text_ && rect == rect_)
        return;
    const bool wasShowing = showing_ && QToolTip::isVisible();
    text_ = text;
    globalPos_ = globalPos;
    rect_ = rect;
    delay_.start(wasShowing ? kReshowDelayMs : kInitialDelayMs);
}

void ButtonTooltip::clear() {
    delay_.stop();
    text_.clear();
    rect_ = {};
    if (showing_)
        QToolTip::hideText();
    showing_ = false;
}

void ButtonTooltip::showNow() {
    QToolTip::showText(globalPos_, text_, &window_, rect_);
    showing_ = true;
}

}  // namespace zelvo
