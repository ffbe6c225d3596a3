#include "app/shared/controls.h"

#include <QAccessible>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <cmath>

#include "app/services/phones_service.h"
#include "app/theme/theme.h"

namespace zelvo::app {

QPixmap trace(const QString& fragment, int size, const QColor& color, double thickness, int box,
              qreal scale) {
    const QString svg = QString(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 %1 %1" )"
                                R"(fill="none" stroke="#000" stroke-width="%2" )"
                                R"(stroke-linecap="round" stroke-linejoin="round">%3</svg>)")
                            .arg(box)
                            .arg(thickness)
                            .arg(fragment);
    const int side = static_cast<int>(std::ceil(size * scale));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(svg.toUtf8());
    QPainter p(&image);
    renderer.render(&p, QRectF(0, 0, side, side));
    // The colour replaces the black of every drawn pixel.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), color);
    p.end();
    QPixmap pix = QPixmap::fromImage(image);
    pix.setDevicePixelRatio(scale);
    return pix;
}

StrokeIcon::StrokeIcon(QString fragment, int size, QColor color, double thickness, int box,
                       QWidget* parent)
    : QWidget(parent),
      fragment_(std::move(fragment)),
      size_(size),
      color_(color),
      thickness_(thickness),
      box_(box) {
    setFixedSize(size, size);
}

void StrokeIcon::setColor(const QColor& color) {
    color_ = color;
    update();
}

void StrokeIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, trace(fragment_, size_, color_, thickness_, box_, devicePixelRatioF()));
}

// ---------------------------------------------------------------- Button

Button::Button(const QString& text, std::function<void()> action, ButtonStyle style, bool large,
               QWidget* parent)
    : QAbstractButton(parent), style_(style), large_(large) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFont(theme::font(large ? 15 : 14,
                        style == ButtonStyle::normal ? QFont::Medium : QFont::DemiBold));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) {
            action_();
        }
    });
    setAction(std::move(action));
}

void Button::setAction(std::function<void()> action) {
    action_ = std::move(action);
    setEnabled(static_cast<bool>(action_));
    update();
}

void Button::setIconName(QString fragment) {
    icon_ = std::move(fragment);
    updateGeometry();
}

void Button::setIconDrawing(std::function<void(QPainter&, QRectF)> drawing) {
    drawing_ = std::move(drawing);
    updateGeometry();
}

QSize Button::sizeHint() const {
    const int side = large_ ? 22 : 20;
    const bool withIcon = !icon_.isEmpty() || drawing_;
    const int width = fontMetrics().horizontalAdvance(text()) + 2 * side + (withIcon ? 28 : 0);
    return {width, large_ ? 50 : 44};
}

void Button::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.45);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = large_ ? 12 : 10;
    QColor padding = Qt::transparent;
    QColor line = theme::border;
    QColor color = theme::text;
    if (style_ == ButtonStyle::primary) {
        padding = theme::green;
        line = theme::green;
        color = theme::background;
    } else if (style_ == ButtonStyle::danger) {
        padding = QColor(0x3A, 0x1C, 0x20);
        line = QColor(0x5C, 0x2A, 0x30);
        color = theme::red;
    }
    if (isEnabled() && underMouse()) {
        padding = style_ == ButtonStyle::normal ? theme::card : padding.lighter(110);
    }
    p.setPen(QPen(line, 1));
    p.setBrush(padding);
    p.drawRoundedRect(r, radius, radius);

    const bool withIcon = !icon_.isEmpty() || drawing_;
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const qreal total = textWidth + (withIcon ? 28 : 0);
    qreal x = (width() - total) / 2;
    if (withIcon) {
        const QRectF box(x, (height() - 18) / 2.0, 18, 18);
        if (drawing_) {
            drawing_(p, box);
        } else {
            p.drawPixmap(box.topLeft(), trace(icon_, 18, color, 2, 24, devicePixelRatioF()));
        }
        x += 28;
    }
    p.setPen(color);
    p.setFont(font());
    p.drawText(QRectF(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

TextButton::TextButton(const QString& text, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFont(theme::font(14, QFont::DemiBold));
    connect(this, &QAbstractButton::clicked, this, std::move(action));
}

QSize TextButton::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()) + 4, 32};
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!isEnabled()) {
        p.setPen(theme::grey.darker(140));
    } else {
        p.setPen(underMouse() ? theme::green.lighter(115) : theme::green);
    }
    p.setFont(font());
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---------------------------------------------------------------- shapes

Card::Card(int padding, int radius, QWidget* parent) : QWidget(parent), radius_(radius) {
    setContentsMargins(padding, padding, padding, padding);
}

void Card::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme::border, 1));
    p.setBrush(theme::card);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
}

Pill::Pill(QString text, QColor color, QColor pillBackground, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), color_(color), background_(pillBackground) {
    setFont(theme::font(13, QFont::DemiBold));
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Pill::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text_) + 14 + 8 + 8 + 14, 30};
}

void Pill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background_);
    p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    p.setBrush(color_);
    p.drawEllipse(QRectF(14, height() / 2.0 - 4, 8, 8));
    p.setPen(color_);
    p.setFont(font());
    p.drawText(rect().adjusted(30, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text_);
}

Dot::Dot(QColor color, int diameter, QWidget* parent) : QWidget(parent), color_(color) {
    setFixedSize(diameter, diameter);
}

void Dot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(rect());
}

LevelBar::LevelBar(double value, QColor padding, QWidget* parent)
    : QWidget(parent), value_(std::clamp(value, 0.0, 1.0)), padding_(padding) {
    setFixedHeight(6);
}

void LevelBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::border);
    p.drawRoundedRect(rect(), 3, 3);
    if (value_ > 0) {
        p.setBrush(padding_);
        p.drawRoundedRect(QRectF(0, 0, width() * value_, height()), 3, 3);
    }
}

// ---------------------------------------------------------------- SwitchRow

SwitchRow::SwitchRow(const QString& title, const QString& subtitle, bool value,
                     std::function<void(bool)> onChange, bool divider, QWidget* parent)
    : QAbstractButton(parent), subtitle_(subtitle), divider_(divider) {
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    setChecked(value);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The row shows the stored value: a click asks for the change and the
    // next rebuild shows the outcome.
    connect(this, &QAbstractButton::clicked, this, [this, value, onChange] {
        setChecked(value);
        if (onChange) {
            onChange(!value);
        }
    });
}

QSize SwitchRow::sizeHint() const {
    return {360, subtitle_.isEmpty() ? 46 : 62};
}

void SwitchRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF hint(width() - 44, (height() - 26) / 2.0, 44, 26);
    p.setFont(theme::font(14, QFont::Medium));
    p.setPen(theme::text);
    const QRectF textArea(0, 0, width() - 60, height());
    if (subtitle_.isEmpty()) {
        p.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, text());
    } else {
        p.drawText(textArea.adjusted(0, 8, 0, -height() / 2.0 + 4), Qt::AlignLeft, text());
        p.setFont(theme::font(13));
        p.setPen(theme::grey);
        p.drawText(textArea.adjusted(0, height() / 2.0 + 2, 0, 0), Qt::AlignLeft, subtitle_);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? theme::green : QColor(0x3A, 0x40, 0x4C));
    p.drawRoundedRect(hint, 13, 13);
    p.setBrush(isChecked() ? theme::background : theme::text);
    const qreal x = isChecked() ? hint.right() - 23 : hint.left() + 3;
    p.drawEllipse(QRectF(x, hint.top() + 3, 20, 20));
    if (divider_) {
        p.setPen(QPen(theme::border, 1));
        p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    }
}

// ---------------------------------------------------------------- FlowLayout

ItemListLayout::ItemListLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
}

ItemListLayout::~ItemListLayout() {
    for (QLayoutItem* item : items_) {
        delete item;
    }
}

void ItemListLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
}

QLayoutItem* ItemListLayout::itemAt(int i) const {
    return i >= 0 && i < count() ? items_[static_cast<size_t>(i)] : nullptr;
}

QLayoutItem* ItemListLayout::takeAt(int i) {
    if (i < 0 || i >= count()) {
        return nullptr;
    }
    QLayoutItem* item = items_[static_cast<size_t>(i)];
    items_.erase(items_.begin() + i);
    return item;
}

FlowLayout::FlowLayout(QWidget* parent, int spacing) : ItemListLayout(parent), spacing_(spacing) {
}

QSize FlowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : items()) {
        width += item->sizeHint().width() + spacing_;
        height = std::max(height, item->sizeHint().height());
    }
    return {std::max(0, width - spacing_), height};
}

QSize FlowLayout::minimumSize() const {
    QSize s;
    for (QLayoutItem* item : items()) {
        s = s.expandedTo(item->minimumSize());
    }
    return s;
}

int FlowLayout::heightForWidth(int width) const {
    return place(QRect(0, 0, width, 0), false);
}

void FlowLayout::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    place(r, true);
}

int FlowLayout::place(const QRect& r, bool apply) const {
    int x = r.x();
    int y = r.y();
    int rowHeight = 0;
    for (QLayoutItem* item : items()) {
        const QSize s = item->sizeHint();
        if (x > r.x() && x + s.width() > r.right() + 1) {
            x = r.x();
            y += rowHeight + spacing_;
            rowHeight = 0;
        }
        if (apply) {
            item->setGeometry(QRect(QPoint(x, y), s));
        }
        x += s.width() + spacing_;
        rowHeight = std::max(rowHeight, s.height());
    }
    return y + rowHeight - r.y();
}

// ---------------------------------------------------------------- Selector

namespace {

class SelectorOption : public QAbstractButton {
  public:
    SelectorOption(SegmentedSelector::Option option, bool actual, QWidget* parent)
        : QAbstractButton(parent), option_(std::move(option)), current_(actual) {
        setText(option_.label);
        setAccessibleName(option_.label);
        setCheckable(true);
        setChecked(actual);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(theme::font(14, QFont::DemiBold));
        const int width =
            std::max(fm.horizontalAdvance(option_.label),
                     QFontMetrics(theme::font(12)).horizontalAdvance(option_.description)) +
            (option_.icon.isEmpty() ? 0 : 26) + 32;
        return {width, option_.description.isEmpty() ? 44 : 58};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (current_) {
            p.setPen(QPen(theme::border, 1));
            p.setBrush(theme::card);
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
        }
        const QColor color = current_ ? theme::text : theme::grey;
        qreal x = 16;
        if (!option_.icon.isEmpty()) {
            p.drawPixmap(QPointF(x, (height() - 18) / 2.0),
                         trace(option_.icon, 18, current_ ? theme::green : theme::grey, 2, 24,
                               devicePixelRatioF()));
            x += 26;
        }
        p.setPen(color);
        p.setFont(theme::font(14, QFont::DemiBold));
        if (option_.description.isEmpty()) {
            p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter, option_.label);
        } else {
            p.drawText(QRectF(x, 9, width() - x, 22), Qt::AlignVCenter, option_.label);
            p.setFont(theme::font(12));
            p.setPen(theme::grey);
            p.drawText(QRectF(x, 30, width() - x, 18), Qt::AlignVCenter, option_.description);
        }
    }

  private:
    SegmentedSelector::Option option_;
    bool current_;
};

// The rounded panel behind the options.
class SelectorBackground : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme::border, 1));
        p.setBrush(theme::panel);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

}  // namespace

SegmentedSelector::SegmentedSelector(std::vector<Option> options, std::optional<QString> actual,
                                     std::function<void(const QString&)> onPick, QWidget* parent)
    : QWidget(parent) {
    auto* shell = new QHBoxLayout(this);
    shell->setContentsMargins(0, 0, 0, 0);
    auto* optionsBackground = new SelectorBackground(this);
    optionsBackground->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* flow = new FlowLayout(optionsBackground, 4);
    flow->setContentsMargins(4, 4, 4, 4);
    for (Option& o : options) {
        const QString value = o.value;
        auto* button = new SelectorOption(std::move(o), actual == value, optionsBackground);
        connect(button, &QAbstractButton::clicked, this, [onPick, value] { onPick(value); });
        flow->addWidget(button);
    }
    shell->addWidget(optionsBackground);
    shell->addStretch();
}

QWidget* phoneSelector(PhonesService& phones, QWidget* parent) {
    const auto connectedPhones = phones.connectedPhones();
    if (connectedPhones.size() < 2) {
        return nullptr;
    }
    std::vector<SegmentedSelector::Option> options;
    for (const PhonePtr& t : connectedPhones) {
        options.push_back({t->serial, t->title(), t->wifi() ? icons::wifi : icons::phone, {}});
    }
    const PhonePtr actual = phones.actual();
    PhonesService* service = &phones;
    return new SegmentedSelector(
        std::move(options), actual ? std::optional(actual->serial) : std::nullopt,
        [service](const QString& serial) {
            if (const PhonePtr t = service->find(serial)) {
                service->choose(*t);
            }
        },
        parent);
}

// ---------------------------------------------------------------- pages

QBoxLayout* centered(QWidget* content, int stretch) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(content, stretch);
    row->addStretch(1);
    return row;
}

CenteredScroll::CenteredScroll(QWidget* content, int padding, QWidget* parent)
    : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* canvas = new QWidget;
    auto* column = new QVBoxLayout(canvas);
    column->setContentsMargins(padding, padding, padding, padding);
    column->addStretch(1);
    column->addLayout(centered(content));
    column->addStretch(1);
    setWidget(canvas);
}

QWidget* label(const QString& text, const QFont& font, const QColor& color, int width,
               Qt::Alignment alignment, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // Names and details come from phones, files and the network: never markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setAlignment(alignment);
    // A style sheet, not the palette: the app's style sheet sets every text colour.
    l->setStyleSheet(QString("color: %1;").arg(color.name()));
    if (width > 0) {
        l->setWordWrap(true);
        l->setMaximumWidth(width);
    }
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    return l;
}

namespace {

// A dialog in the app's style: the title, then each line, closed by "Entendido".
void runTextDialog(QWidget* parentWidget, const QString& title, const QStringList& lines) {
    auto* dialog = new QDialog;
    dialog->setWindowTitle(title);
    dialog->setStyleSheet(QString("QDialog { background: %1; }").arg(theme::card.name()));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(10);
    column->addWidget(label(title, theme::font(18, QFont::DemiBold), theme::text));
    for (const QString& line : lines) {
        QWidget* text = label(line, theme::font(14), theme::lightGrey, 460);
        text->setMinimumWidth(460);  // a wrapped text alone would make the dialog narrow
        column->addWidget(text);
    }
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(new Button(
        "Entendido", [dialog] { dialog->accept(); }, Button::ButtonStyle::primary));
    column->addSpacing(8);
    column->addLayout(row);
    openWindowModal(dialog, parentWidget);
}

}  // namespace

void openWindowModal(QDialog* dialog, QWidget* from) {
    QWidget* owner = from ? from->window() : nullptr;
    dialog->setParent(owner, dialog->windowFlags() | Qt::Dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

void showHelpDialog(QWidget* parentWidget, const QString& title, const QStringList& texts) {
    QStringList numbered;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        numbered << QString::number(i + 1) + ". " + texts[i];
    }
    runTextDialog(parentWidget, title, numbered);
}

void showProblemDialog(QWidget* parentWidget, const QString& title, const QString& text) {
    runTextDialog(parentWidget, title, {text});
}

}  // namespace zelvo::app
