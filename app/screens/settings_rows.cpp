#include "app/screens/settings_rows.h"

#include <QMenu>
#include <QPainter>
#include <QPointer>

#include "app/shared/controls.h"
#include "app/shared/outside_text.h"
#include "app/theme/theme.h"

namespace zelvo::app {

namespace {

constexpr int kRowHeight = 64;
constexpr int kBoxHeight = 34;
const char* const kChevron = R"(<path d="M6 9l6 6 6-6"/>)";

// Title and subtitle at the left of a row, up to `right`.
void paintTexts(QPainter& p, const QWidget& row, const QString& title, const QString& subtitle,
                int right) {
    const QRectF area(0, 0, right, row.height());
    p.setFont(theme::font(14, QFont::Medium));
    p.setPen(theme::text);
    p.drawText(area.adjusted(0, 11, 0, 0), Qt::AlignLeft | Qt::AlignTop, title);
    p.setFont(theme::font(13));
    p.setPen(theme::grey);
    const QFontMetrics fm(p.font());
    p.drawText(area.adjusted(0, 33, 0, 0), Qt::AlignLeft | Qt::AlignTop,
               fm.elidedText(subtitle, Qt::ElideMiddle, right));
}

// The small box at the right of a row; returns its left edge.
qreal paintBox(QPainter& p, const QWidget& row, const QString& text, bool chevron) {
    const QFont font = theme::font(14, QFont::Medium);
    const int textWidth = QFontMetrics(font).horizontalAdvance(text);
    const qreal width = textWidth + 28 + (chevron ? 22 : 0);
    const QRectF box(row.width() - width, (row.height() - kBoxHeight) / 2.0, width, kBoxHeight);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme::border, 1));
    p.setBrush(row.underMouse() ? theme::border : theme::panel);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.setFont(font);
    p.setPen(theme::text);
    p.drawText(QRectF(box.left() + 14, box.top(), textWidth + 2, box.height()),
               Qt::AlignVCenter | Qt::AlignLeft, text);
    if (chevron) {
        p.drawPixmap(QPointF(box.right() - 30, box.top() + (kBoxHeight - 16) / 2.0),
                     trace(kChevron, 16, theme::grey, 2, 24, row.devicePixelRatioF()));
    }
    return box.left();
}

}  // namespace

ListRow::ListRow(const QString& title, const QString& subtitle, std::vector<Choice> choices,
                 std::function<void(int)> onPick, QWidget* parent)
    : QAbstractButton(parent),
      subtitle_(subtitle),
      choices_(std::move(choices)),
      onPick_(std::move(onPick)) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &ListRow::openMenu);
}

void ListRow::setCurrent(int value) {
    current_ = value;
    setAccessibleDescription(currentLabel());
    update();
}

QString ListRow::currentLabel() const {
    for (const Choice& c : choices_) {
        if (c.value == current_) {
            return c.label;
        }
    }
    return {};
}

void ListRow::openMenu() {
    // No parent: a rebuild while the menu is open must not take the menu with it.
    QMenu menu;
    menu.setAccessibleName(text());
    menu.setStyleSheet(QString("QMenu { background: %1; border: 1px solid %2; padding: 4px; }"
                               "QMenu::item { min-height: %3px; max-height: %3px; padding: 0 "
                               "18px; color: %4; border-radius: 6px; }"
                               "QMenu::item:selected { background: %2; }")
                           .arg(theme::card.name(), theme::border.name())
                           .arg(kMenuItemHeight)
                           .arg(theme::text.name()));
    menu.setFont(theme::font(14));
    for (const Choice& c : choices_) {
        QAction* a = menu.addAction(c.label);
        a->setData(c.value);
        a->setCheckable(true);
        a->setChecked(c.value == current_);
    }
    menu.setMinimumWidth(160);
    QPointer<ListRow> self(this);
    const auto onPick = onPick_;
    const int before = current_;
    QAction* chosen = menu.exec(mapToGlobal(QPoint(width() - 160, height())));
    if (!self || !chosen || chosen->data().toInt() == before) {
        return;
    }
    onPick(chosen->data().toInt());
}

QSize ListRow::sizeHint() const {
    return {300, kRowHeight};
}

void ListRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const qreal left = paintBox(p, *this, currentLabel(), true);
    paintTexts(p, *this, text(), subtitle_, static_cast<int>(left) - 12);
}

ButtonRow::ButtonRow(const QString& title, const QString& subtitle, const QString& buttonText,
                     std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), subtitle_(subtitle), buttonText_(buttonText) {
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(buttonText_);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, std::move(action));
}

void ButtonRow::setSubtitle(const QString& subtitle) {
    subtitle_ = subtitle;
    setToolTip(plainToolTip(subtitle));
    update();
}

void ButtonRow::setButtonText(const QString& text) {
    buttonText_ = text;
    setAccessibleDescription(text);
    update();
}

QSize ButtonRow::sizeHint() const {
    return {300, kRowHeight};
}

void ButtonRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const qreal left = paintBox(p, *this, buttonText_, false);
    paintTexts(p, *this, text(), subtitle_, static_cast<int>(left) - 12);
}

}  // namespace zelvo::app
