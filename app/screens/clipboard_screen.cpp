#include "app/screens/clipboard_screen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/services/phones_service.h"
#include "app/shared/controls.h"
#include "app/theme/theme.h"
#include "engine/window_system.h"

namespace zelvo::app {
namespace {

const char* const kCopyIcon =
    R"(<rect x="8" y="8" width="12" height="12" rx="2"/><path d="M16 8V6a2 2 0 0 0-2-2H6a2 2 0 0 0-2 2v8a2 2 0 0 0 2 2h2"/>)";

constexpr int kPreviewCharacters = 300;

// The 44 × 44 "Aa" badge of a history row.
class TextBadge : public QWidget {
  public:
    explicit TextBadge(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(44, 44); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::border);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        p.setPen(theme::lightGrey);
        p.setFont(theme::font(15, QFont::DemiBold));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Aa"));
    }
};

// Where a copied text came from and that it went to every other side.
class OriginChip : public QWidget {
  public:
    OriginChip(QString text, QColor color, QWidget* parent = nullptr)
        : QWidget(parent), text_(std::move(text)), color_(color) {
        setFont(theme::font(12, QFont::DemiBold));
        setAccessibleName(text_);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text_) + 20, 24}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = color_;
        fill.setAlpha(40);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.setPen(color_);
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

  private:
    QString text_;
    QColor color_;
};

// A square button showing only a stroke icon; its accessible name says what it does.
class IconButton : public QAbstractButton {
  public:
    IconButton(const QString& name, QString icon, std::function<void()> action,
               QWidget* parent = nullptr)
        : QAbstractButton(parent), icon_(std::move(icon)) {
        setAccessibleName(name);
        setToolTip(name);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(36, 36);
        connect(this, &QAbstractButton::clicked, this, std::move(action));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme::border);
            p.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        p.drawPixmap(QPointF(8, 8),
                     trace(icon_, 20, theme::lightGrey, 1.8, 24, devicePixelRatioF()));
    }

  private:
    QString icon_;
};

QString ageLine(const QDateTime& time, const QString& kind) {
    return clipboardAge(time.secsTo(QDateTime::currentDateTime())) + " · " + kind;
}

}  // namespace

QString clipboardAge(qint64 elapsedSeconds) {
    if (elapsedSeconds < 60) {
        return QStringLiteral("Hace un momento");
    }
    const qint64 hours = elapsedSeconds / 3600;
    if (hours >= 1) {
        return QStringLiteral("Hace %1 h").arg(hours);
    }
    return QStringLiteral("Hace %1 min").arg(elapsedSeconds / 60);
}

QString oneLinePreview(const QString& text) {
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    QString preview = text.left(kPreviewCharacters);
    preview.replace(whiteSpace, QStringLiteral(" "));
    return preview;
}

// ---------------------------------------------------------------- OneLineText

OneLineText::OneLineText(QString text, const QFont& font, QColor color, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), color_(color) {
    setFont(font);
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize OneLineText::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()};
}

QSize OneLineText::minimumSizeHint() const {
    return {0, fontMetrics().height()};
}

void OneLineText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(color_);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(text_, Qt::ElideRight, width()));
}

// ---------------------------------------------------------------- the screen

ClipboardScreen::ClipboardScreen(PhonesService& phones, QWidget* parent)
    : QWidget(parent), phones_(phones) {
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* shell = new QVBoxLayout(this);
    shell->setContentsMargins(0, 0, 0, 0);
    shell->addWidget(scroll);

    auto* column = new QWidget;
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(32, 28, 32, 32);
    v->setSpacing(8);
    v->addWidget(label("Portapapeles", theme::font(24, QFont::Bold), theme::text));
    v->addWidget(label("Lo que copias en el PC o en un teléfono se puede pegar en todos los demás.",
                       theme::font(15), theme::grey));
    v->addSpacing(12);
    cards_ = new QBoxLayout(QBoxLayout::TopToBottom);
    cards_->setSpacing(20);
    options_ = optionsCard();
    cards_->addWidget(options_, 0, Qt::AlignTop);
    cards_->addWidget(historyCard(), 1, Qt::AlignTop);
    v->addLayout(cards_);
    v->addStretch();
    scroll->setWidget(column);

    ageTimer_.setInterval(kAgeRefreshMs);
    connect(&ageTimer_, &QTimer::timeout, this, [this] { refreshAges(); });
    ageTimer_.start();
}

bool ClipboardScreen::sideBySide() const {
    return cards_->direction() == QBoxLayout::LeftToRight;
}

void ClipboardScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int available = width() - 64;  // the column's side margins
    const bool beside = available >= kSideBySideWidth;
    if (beside == sideBySide()) {
        return;
    }
    cards_->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (beside) {
        // 320 would cut "Últimos 50 elementos, hasta cerrar la app" beside its switch.
        options_->setFixedWidth(380);
    } else {
        options_->setMinimumWidth(0);
        options_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

Card* ClipboardScreen::optionsCard() {
    const Settings& settings = phones_.settings();
    auto* card = new Card;
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    PhonesService* service = &phones_;
    v->addWidget(new SwitchRow(
        "Sincronización automática",
        settings.clipboard ? "Activa · PC y todos los teléfonos" : "Apagada", settings.clipboard,
        [service](bool on) {
            OptionsChange change;
            change.clipboard = on;
            service->options(change);
        },
        true));
    v->addWidget(new SwitchRow(
        "Guardar historial", "Últimos 50 elementos, hasta cerrar la app", settings.keepHistory,
        [service](bool on) { service->setHistoryEnabled(on); }, false));
    for (const PhonePtr& t : phones_.connectedPhones()) {
        v->addWidget(phoneRow(t));
    }
    v->addWidget(
        label("Se copian textos y enlaces. Cada teléfono participa mientras su ventana "
              "está abierta. Las contraseñas copiadas desde un gestor no se envían solas.",
              theme::font(13), theme::grey, QWIDGETSIZE_MAX));
    if (window_system::isWayland())
        v->addWidget(
            label("En este escritorio (Wayland) un programa solo ve el portapapeles "
                  "mientras tiene el foco: lo que copies en otro programa llega al "
                  "teléfono al volver a su ventana, o con Ctrl+V en ella.",
                  theme::font(13), theme::grey, QWIDGETSIZE_MAX));
    return card;
}

QWidget* ClipboardScreen::phoneRow(const PhonePtr& t) {
    const bool syncOn = phones_.settings().clipboard;
    const bool sharing = t->session == contract::SessionState::connected;
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(10);
    h->addWidget(new Dot(sharing && syncOn ? theme::green : theme::grey, 8), 0, Qt::AlignVCenter);
    h->addWidget(new OneLineText(t->title(), theme::font(14, QFont::Medium), theme::text), 1);
    if (sharing) {
        h->addWidget(label(syncOn ? "Compartiendo" : "Apagado", theme::font(13), theme::grey));
    } else {
        PhonesService* service = &phones_;
        auto* open = new TextButton("Abrir ventana", [service, t] { service->open(t); });
        open->setEnabled(t->state == "device");
        h->addWidget(open);
    }
    return row;
}

Card* ClipboardScreen::historyCard() {
    const QList<ClipboardEntry>& entries = phones_.entries();
    auto* card = new Card;
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->addWidget(label("Historial", theme::font(17, QFont::DemiBold), theme::text), 1);
    PhonesService* service = &phones_;
    auto* clear = new TextButton("Borrar historial", [service] { service->clearHistory(); });
    clear->setEnabled(!entries.isEmpty());
    header->addWidget(clear);
    v->addLayout(header);
    if (entries.isEmpty()) {
        v->addSpacing(24);
        v->addWidget(
            label("Aún no hay nada copiado", theme::font(14), theme::grey, 0, Qt::AlignHCenter));
        v->addSpacing(24);
        return card;
    }
    for (const ClipboardEntry& entry : entries) {
        v->addWidget(historyRow(entry));
    }
    return card;
}

QWidget* ClipboardScreen::historyRow(const ClipboardEntry& entry) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(12);
    h->addWidget(new TextBadge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        new OneLineText(oneLinePreview(entry.text), theme::font(14, QFont::Medium), theme::text));
    const QString kind = entry.link() ? QStringLiteral("enlace") : QStringLiteral("texto");
    auto* age =
        static_cast<QLabel*>(label(ageLine(entry.time, kind), theme::font(12), theme::grey));
    ages_.push_back({age, entry.time, kind});
    texts->addWidget(age);
    h->addLayout(texts, 1);
    if (entry.fromPc) {
        h->addWidget(new OriginChip("PC → todos", theme::green));
    } else {
        const QString phone = entry.phone.isEmpty() ? QStringLiteral("Teléfono") : entry.phone;
        h->addWidget(new OriginChip(phone + " → todos", theme::blue));
    }
    h->addWidget(new IconButton("Copiar de nuevo", kCopyIcon, [text = entry.text] {
        QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    }));
    return row;
}

void ClipboardScreen::refreshAges() {
    for (const AgeLine& a : ages_) {
        a.line->setText(ageLine(a.time, a.kind));
    }
}

}  // namespace zelvo::app
