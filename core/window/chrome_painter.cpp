#include "core/window/chrome_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <map>

#include "core/window/chrome_texts.h"
#include "core/window/icon_path.h"
#include "core/window/toolbar_buttons.h"

namespace zelvo {
namespace {

namespace colour {
const QColor window(14, 16, 20);
const QColor bar(21, 24, 29);
const QColor line(40, 44, 52);
const QColor panel(26, 29, 35);
const QColor pill(36, 40, 47);
const QColor pillText(201, 205, 211);
const QColor text(0xE8, 0xEA, 0xED);
const QColor green(0x4A, 0xDE, 0x9F);
const QColor amber(0xF5, 0xB4, 0x4A);
const QColor red(0xFF, 0x5A, 0x5F);
const QColor dimRed(0x7A, 0x35, 0x38);
const QColor lightRed(0xFF, 0x8A, 0x8E);
const QColor closeHover(0xC4, 0x2B, 0x1C);
const QColor hover(44, 49, 58);
const QColor muted(150, 156, 164);
const QColor light(215, 219, 224);
const QColor disabled(95, 99, 104);
const QColor border(52, 56, 64);
const QColor recordingBorder(122, 31, 36);
const QColor stopFill(229, 72, 77);
const QColor stopHover(240, 99, 104);
const QColor recordFill(58, 29, 32);
const QColor dark(20, 10, 12);
const QColor greenTint(74, 222, 159, 40);
const QColor redTint(255, 90, 95, 40);
}  // namespace colour

QRectF rectOf(const Box& box) {
    return QRectF(box.left, box.top, box.width(), box.height());
}

const QPainterPath& iconOf(int id) {
    static std::map<int, QPainterPath> cache;  // GUI thread only
    auto found = cache.find(id);
    if (found == cache.end())
        found = cache.emplace(id, parseIconPath(buttonIconPath(id))).first;
    return found->second;
}

class ChromePainter {
  public:
    ChromePainter(QPainter& painter, const ChromeState& state, const ChromeLayout& layout,
                  int hoveredId)
        : p_(painter), state_(state), layout_(layout), hovered_(hoveredId), s_(layout.scale) {}

    void paint() {
        p_.setRenderHint(QPainter::Antialiasing);
        p_.setRenderHint(QPainter::TextAntialiasing);
        p_.fillRect(QRect(0, 0, layout_.width, layout_.height), colour::window);
        paintTopBar();
        paintSidePanel();
        if (state_.recordingState != 0)
            paintRecordingBar();
        for (const ToolbarButton& button : layout_.buttons)
            paintButton(button);
        paintBorder();
    }

  private:
    void paintTopBar() {
        const int tb = layout_.topBar;
        p_.fillRect(QRect(0, 0, layout_.width, tb), colour::bar);
        p_.fillRect(QRect(0, tb - 1, layout_.width, 1), colour::line);

        const double dot = 8 * s_;
        p_.setPen(Qt::NoPen);
        p_.setBrush(state_.connected ? colour::green : colour::amber);
        p_.drawEllipse(QRectF(14 * s_, (tb - dot) / 2, dot, dot));

        const QFont pillFont = chromeFont(11 * s_, FontWeight::Regular);
        const double pillWidth =
            state_.status.isEmpty()
                ? 0
                : QFontMetricsF(pillFont).horizontalAdvance(state_.status) + 16 * s_;

        const QFont titleFont = chromeFont(13 * s_, FontWeight::Semibold);
        const QFontMetricsF titleMetrics(titleFont);
        const double room = layout_.width - 120 * s_ - 6 * s_ - 32 * s_ - pillWidth - 10 * s_;
        const double titleWidth =
            std::max(0.0, std::min(titleMetrics.horizontalAdvance(state_.title) + 2, room));
        p_.setFont(titleFont);
        p_.setPen(colour::text);
        p_.drawText(QRectF(30 * s_, 0, titleWidth, tb), Qt::AlignLeft | Qt::AlignVCenter,
                    titleMetrics.elidedText(state_.title, Qt::ElideRight, titleWidth));

        if (state_.status.isEmpty())
            return;
        const QRectF pill(30 * s_ + titleWidth + 8 * s_, (tb - 20 * s_) / 2, pillWidth, 20 * s_);
        p_.setPen(Qt::NoPen);
        p_.setBrush(colour::pill);
        p_.drawRoundedRect(pill, 6 * s_, 6 * s_);
        p_.setFont(pillFont);
        p_.setPen(colour::pillText);
        p_.drawText(pill.adjusted(8 * s_, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    state_.status);
    }

    void paintSidePanel() {
        p_.setPen(Qt::NoPen);
        p_.setBrush(colour::panel);
        p_.drawRoundedRect(rectOf(layout_.sidePanel), 14 * s_, 14 * s_);
        const int centre = (layout_.sidePanel.left + layout_.sidePanel.right) / 2;
        for (int y : layout_.separators)
            p_.fillRect(QRectF(centre - 14 * s_, y, 28 * s_, 1), colour::line);
    }

    void paintRecordingBar() {
        const int tb = layout_.topBar, ta = layout_.topArea;
        p_.fillRect(QRect(0, tb, layout_.width, ta - tb), colour::bar);
        p_.fillRect(QRect(0, ta - 1, layout_.width, 1), colour::line);

        const double dot = 10 * s_;
        p_.setPen(Qt::NoPen);
        p_.setBrush(state_.recordingState == 3 ? colour::dimRed : colour::red);
        p_.drawEllipse(QRectF(14 * s_, tb + (ta - tb - dot) / 2, dot, dot));

        const QString label = recordingLabel(state_.recordingState, state_.recordingSeconds);
        const QFont labelFont = chromeFont(13 * s_, FontWeight::Bold);
        const double labelWidth = QFontMetricsF(labelFont).horizontalAdvance(label);
        p_.setFont(labelFont);
        p_.setPen(colour::text);
        p_.drawText(QRectF(32 * s_, tb, labelWidth + 1, ta - tb), Qt::AlignLeft | Qt::AlignVCenter,
                    label);

        const ToolbarButton* stop = recordingBarStop();
        const double infoLeft = 32 * s_ + labelWidth + 8 * s_;
        const double infoRight = (stop ? stop->rect.left : layout_.width) - 6 * s_;
        if (infoRight <= infoLeft)
            return;
        const QFont infoFont = chromeFont(11 * s_, FontWeight::Regular);
        p_.setFont(infoFont);
        p_.setPen(colour::muted);
        p_.drawText(
            QRectF(infoLeft, tb, infoRight - infoLeft, ta - tb), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(infoFont).elidedText(state_.info, Qt::ElideRight, infoRight - infoLeft));
    }

    const ToolbarButton* recordingBarStop() const {
        const auto found = std::find_if(layout_.buttons.begin(), layout_.buttons.end(),
                                        [](const ToolbarButton& b) { return b.inRecordingBar; });
        return found == layout_.buttons.end() ? nullptr : &*found;
    }

    bool inTitleBar(const ToolbarButton& button) const {
        return button.rect.bottom <= layout_.topBar;
    }

    void paintButton(const ToolbarButton& button) {
        const bool hovered = button.enabled && button.id == hovered_;
        const QRectF r = rectOf(button.rect);
        p_.setPen(Qt::NoPen);
        if (button.id == kButtonStopRecording && button.inRecordingBar)
            return paintBarStop(button, hovered);
        if (button.id == kButtonStopRecording)
            return paintToolbarStop(button, hovered);
        if (button.id == kButtonRecord)
            return paintRecord(button, hovered);

        if (button.id == kButtonTouches && state_.touchesShown) {
            p_.setBrush(colour::greenTint);
            p_.drawRoundedRect(r, 10 * s_, 10 * s_);
        } else if (button.id == kButtonPause && state_.recordingState == 3) {
            p_.setBrush(colour::redTint);
            p_.drawRoundedRect(r, 10 * s_, 10 * s_);
        } else if (hovered) {
            const double radius = inTitleBar(button) ? 0.5 : 10 * s_;
            p_.setBrush(button.id == kButtonClose ? colour::closeHover : colour::hover);
            p_.drawRoundedRect(r, radius, radius);
        }
        paintIcon(button, iconColour(button, hovered));
    }

    QColor iconColour(const ToolbarButton& button, bool hovered) const {
        if (!button.enabled)
            return colour::disabled;
        if ((button.id == kButtonPin && state_.topmost) ||
            (button.id == kButtonTouches && state_.touchesShown))
            return colour::green;
        if (button.id == kButtonPause && state_.recordingState == 3)
            return colour::lightRed;
        if (button.id == kButtonClose && hovered)
            return Qt::white;
        if (inTitleBar(button) || button.id == kButtonSettings)
            return colour::muted;
        return colour::light;
    }

    void paintIcon(const ToolbarButton& button, const QColor& colour) {
        double size;  // K: the icon's side in pixels
        if (inTitleBar(button))
            size = (button.id == kButtonPin ? 14 : 12) * s_;
        else
            size = button.rect.width() * 18.0 / 44.0;
        const QRectF r = rectOf(button.rect);
        QTransform toButton;
        toButton.translate(r.center().x() - size / 2, r.center().y() - size / 2);
        toButton.scale(size / 24, size / 24);
        QPen pen(colour, std::max(1.0, 2 * size / 24));
        pen.setJoinStyle(Qt::MiterJoin);
        p_.setPen(pen);
        p_.setBrush(Qt::NoBrush);
        p_.drawPath(toButton.map(iconOf(button.id)));  // stroked, never filled
    }

    void paintBarStop(const ToolbarButton& button, bool hovered) {
        const QRectF r = rectOf(button.rect);
        QColor fill = hovered ? colour::stopHover : colour::stopFill;
        if (!button.enabled)
            fill = colour::dimRed;
        p_.setBrush(fill);
        p_.drawRoundedRect(r, 8 * s_, 8 * s_);
        const double square = 9 * s_;
        p_.setBrush(colour::dark);
        p_.drawRect(QRectF(r.left() + 12 * s_, r.center().y() - square / 2, square, square));
        p_.setFont(chromeFont(12 * s_, FontWeight::Bold));
        p_.setPen(colour::dark);
        p_.drawText(QRectF(r.left() + 12 * s_ + square + 6 * s_, r.top(),
                           r.right() - (r.left() + 12 * s_ + square + 6 * s_), r.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Detener"));
    }

    void paintToolbarStop(const ToolbarButton& button, bool hovered) {
        const QRectF r = rectOf(button.rect);
        p_.setBrush(hovered ? colour::stopHover : colour::stopFill);
        p_.drawRoundedRect(r, 12 * s_, 12 * s_);
        const double side = r.width() * 14 / 44;
        p_.setBrush(colour::dark);
        p_.drawRect(QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side));
        paintCaptionBelow(button, recordingTimeText(state_.recordingSeconds));
    }

    void paintRecord(const ToolbarButton& button, bool hovered) {
        const QRectF r = rectOf(button.rect);
        p_.setBrush(hovered ? colour::recordFill.lighter(140) : colour::recordFill);
        p_.drawRoundedRect(r, 12 * s_, 12 * s_);
        const double dot = r.width() * 16 / 44;
        p_.setBrush(button.enabled ? colour::red : colour::dimRed);
        p_.drawEllipse(QRectF(r.center().x() - dot / 2, r.center().y() - dot / 2, dot, dot));
        paintCaptionBelow(button, QStringLiteral("Grabar"));
    }

    // The small text under the record and stop buttons, across the panel.
    void paintCaptionBelow(const ToolbarButton& button, const QString& text) {
        const Box& panel = layout_.sidePanel;
        p_.setFont(chromeFont(button.rect.width() * 10.0 / 44.0, FontWeight::Regular));
        p_.setPen(colour::light);
        p_.drawText(QRectF(panel.left, button.rect.bottom + 2, panel.width(), 16 * s_),
                    Qt::AlignCenter, text);
    }

    void paintBorder() {
        p_.setPen(Qt::NoPen);
        const QColor c = state_.recordingState != 0 ? colour::recordingBorder : colour::border;
        const int w = layout_.width, h = layout_.height;
        p_.fillRect(QRect(0, 0, w, 1), c);
        p_.fillRect(QRect(0, h - 1, w, 1), c);
        p_.fillRect(QRect(0, 0, 1, h), c);
        p_.fillRect(QRect(w - 1, 0, 1, h), c);
    }

    QPainter& p_;
    const ChromeState& state_;
    const ChromeLayout& layout_;
    int hovered_;
    double s_;
};

}  // namespace

QFont chromeFont(double pixelSize, FontWeight weight) {
    QFont font(QStringLiteral("Inter"));
    font.setStyleHint(QFont::SansSerif);  // the generic face when Inter is missing
    font.setPixelSize(std::max(1, roundPx(pixelSize)));
    switch (weight) {
        case FontWeight::Regular:
            font.setWeight(QFont::Normal);
            break;
        case FontWeight::Semibold:
            font.setWeight(QFont::DemiBold);
            break;
        case FontWeight::Bold:
            font.setWeight(QFont::Bold);
            break;
    }
    return font;
}

void paintChrome(QPainter& painter, const ChromeState& state, const ChromeLayout& layout,
                 int hoveredId) {
    ChromePainter(painter, state, layout, hoveredId).paint();
}

Box topBarBox(const ChromeLayout& layout) {
    return {0, 0, layout.width, layout.topBar};
}

}  // namespace zelvo
