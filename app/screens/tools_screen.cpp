#include "app/screens/tools_screen.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/screens/page_scroll.h"
#include "app/screens/shortcut_editor.h"
#include "app/screens/tools_dialogs.h"
#include "app/services/phones_service.h"
#include "app/services/system_texts.h"
#include "app/shared/controls.h"
#include "app/shared/outside_text.h"
#include "app/theme/theme.h"

namespace zelvo::app {

namespace {

constexpr int kPadding = 32;
constexpr int kGap = 16;

namespace tool_icons {
const char* const apk = R"(<path d="M12 3v12M7 10l5 5 5-5M5 21h14"/>)";
const char* const camera =
    R"(<path d="M4 8h3l2-3h6l2 3h3v11H4z"/><circle cx="12" cy="13" r="3.5"/>)";
const char* const keyboard =
    R"(<rect x="2" y="6" width="20" height="12" rx="2"/><path d="M6 10h.01M10 10h.01M14 10h.01M18 10h.01M7 14h10"/>)";
const char* const info = R"(<circle cx="12" cy="12" r="9"/><path d="M12 11v6M12 7.5h.01"/>)";
const char* const phones =
    R"(<rect x="3" y="4" width="9" height="16" rx="2"/><rect x="14" y="7" width="7" height="13" rx="2"/>)";
const char* const webcam =
    R"(<circle cx="12" cy="10" r="6"/><circle cx="12" cy="10" r="2"/><path d="M8 21h8M12 16v5"/>)";
const char* const bell = R"(<path d="M6 16V11a6 6 0 0 1 12 0v5l2 2H4zM10 21h4"/>)";
const char* const command =
    R"(<path d="M9 6a3 3 0 1 0-3 3h12a3 3 0 1 0-3-3v12a3 3 0 1 0 3-3H6a3 3 0 1 0 3 3z"/>)";
}  // namespace tool_icons

class IconTile : public QWidget {
  public:
    IconTile(QString icon, QColor accent) : icon_(std::move(icon)), accent_(accent) {
        setFixedSize(44, 44);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor tint = accent_;
        tint.setAlpha(40);
        p.setBrush(tint);
        p.drawRoundedRect(rect(), 12, 12);
        p.drawPixmap(QPointF(11, 11), trace(icon_, 22, accent_, 2, 24, devicePixelRatioF()));
    }

  private:
    QString icon_;
    QColor accent_;
};

QWidget* cardWidget(const ToolCard& c) {
    auto* card = new Card(20, 14);
    card->setAccessibleName(c.title);
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->addWidget(new IconTile(c.icon, c.accent));
    top->addStretch();
    if (c.laterPhase) {
        top->addWidget(new Pill("Fase posterior", theme::amber, QColor(0x33, 0x2A, 0x17)), 0,
                       Qt::AlignTop);
    }
    v->addLayout(top);
    v->addSpacing(4);
    v->addWidget(label(c.title, theme::font(16, QFont::DemiBold), theme::text));
    QWidget* description = label(c.description, theme::font(13), theme::grey, 10000);
    description->setMinimumWidth(120);
    v->addWidget(description);
    if (!c.status.isEmpty()) {
        v->addWidget(label(c.status, theme::font(13, QFont::Medium), c.statusColor, 10000));
    }
    v->addStretch(1);
    auto* button = new Button(c.button, c.action);
    if (!c.action && !c.disabledReason.isEmpty()) {
        button->setToolTip(plainToolTip(c.disabledReason));
        button->setAccessibleDescription(c.disabledReason);
    }
    auto* row = new QHBoxLayout;
    row->addWidget(button);
    row->addStretch();
    v->addLayout(row);
    return card;
}

}  // namespace

std::pair<QString, QColor> installStatus(const Transfers& transfers) {
    for (const TransferPtr& job : transfers.list()) {
        if (!job->isApk)
            continue;
        switch (job->state) {
            case TransferState::done:
                return {"Instalada: " + job->name(), theme::green};
            case TransferState::failed:
                return {job->error, theme::red};
            case TransferState::cancelled:
                return {"Cancelada", theme::grey};
            case TransferState::waiting:
            case TransferState::copying:
            case TransferState::installing:
                break;
        }
        return {"Instalando " + job->name() + "… Si el teléfono pregunta, acepta.", theme::amber};
    }
    return {};
}

PhonePtr toolsPhone(const PhonesService& phones) {
    const PhonePtr t = phones.actual();
    return t && t->connected() ? t : nullptr;
}

QString shortcutsLine(const QList<int>& s) {
    return shortcutText(s.value(0)) + " grabar, " + shortcutText(s.value(1)) + " captura, " +
           shortcutText(s.value(2)) + " inicio, " + shortcutText(s.value(3)) + " atrás, " +
           shortcutText(s.value(4)) + " pantalla completa.";
}

int toolColumns(int width) {
    return width >= ToolsScreen::kThreeColumns ? 3 : 2;
}

ToolsScreen::ToolsScreen(PhonesService& phones, QWidget* parent)
    : QWidget(parent), phones_(phones) {
    auto* shell = new QVBoxLayout(this);
    shell->setContentsMargins(0, 0, 0, 0);
    scroll_ = new PageScroll;
    shell->addWidget(scroll_);
    // The install status line follows the transfer service.
    connect(&phones_.transfers(), &Transfers::changed, this, &ToolsScreen::refresh);
    refresh();
}

std::vector<ToolCard> ToolsScreen::makeCards() {
    const PhonePtr t = toolsPhone(phones_);
    PhonesService* phones = &phones_;
    const auto withPhone = [&t](std::function<void()> f) {
        return t ? std::move(f) : std::function<void()>();
    };
    const bool remembered = !phones_.settings().wifi.isEmpty();
    std::vector<ToolCard> cards;
    const auto add = [&cards](QString title, QString description, QString button, const char* icon,
                              QColor accent, std::function<void()> action) -> ToolCard& {
        ToolCard c;
        c.title = std::move(title);
        c.description = std::move(description);
        c.button = std::move(button);
        c.icon = icon;
        c.accent = accent;
        c.action = std::move(action);
        cards.push_back(std::move(c));
        return cards.back();
    };
    ToolCard& install =
        add("Instalar APK",
            "Arrastra un .apk a la ventana del teléfono y se instala solo. Ideal para probar tus "
            "apps.",
            "Elegir APK", tool_icons::apk, theme::green, withPhone([phones, t] {
                // The picker answers later; the service outlives this screen.
                [](PhonesService* service, QString serial) -> QCoro::Task<> {
                    const QStringList apks = co_await service->pickApks();
                    if (!apks.isEmpty())
                        service->installApks(serial, apks);
                }(phones, t->serial);
            }));
    std::tie(install.status, install.statusColor) = installStatus(phones_.transfers());
    add("Captura de pantalla",
        "Guarda una imagen del teléfono en el PC y la deja copiada en el portapapeles.", "Capturar",
        tool_icons::camera, theme::blue, withPhone([phones, t] { phones->takeScreenshot(t); }));
    add("Escribir desde el PC",
        "Usa el teclado del PC para escribir en cualquier app del teléfono, con tildes y emojis "
        "pegados.",
        "Ver atajos", tool_icons::keyboard, theme::purple,
        [this] { later([this] { showShortcutsHelp(window()); }); });
    add("Info del teléfono",
        "Batería, temperatura, almacenamiento, versión de Android y apps instaladas.",
        "Ver detalles", tool_icons::info, theme::lightBlue, withPhone([this, t] {
            later(
                [this, t] { openWindowModal(new PhoneInfoDialog(phones_, t, nullptr), window()); });
        }));
    add("Sin cable (Wi-Fi local)",
        "Conecta por la red de tu casa u oficina, sin internet. Se activa una vez con el cable.",
        remembered ? "Administrar" : "Activar", icons::wifi, theme::green,
        t || remembered ? std::function<void()>([this] {
            later([this] { openWindowModal(new WifiDialog(phones_, nullptr), window()); });
        })
                        : nullptr);
    add("Varios teléfonos",
        "Abre una ventana por cada teléfono conectado y graba cada uno por separado.",
        "Ver dispositivos", tool_icons::phones, theme::amber, [this] {
            later([this] { openWindowModal(new DevicesDialog(phones_, nullptr), window()); });
        });
    add("Cámara como webcam",
        "Usa la cámara del teléfono en Meet, Zoom u OBS. Android 12 o superior.", "Configurar",
        tool_icons::webcam, theme::grey, nullptr)
        .laterPhase = true;
    add("Notificaciones en el PC", system_texts::kNotificationsCard.text(),
        "Instalar en el teléfono", tool_icons::bell, theme::grey, nullptr)
        .laterPhase = true;
    add("Atajos de teclado", shortcutsLine(phones_.settings().shortcuts), "Personalizar",
        tool_icons::command, theme::purple,
        [this] { later([this] { editShortcuts(window(), phones_); }); });
    return cards;
}

void ToolsScreen::later(std::function<void()> f) {
    QTimer::singleShot(0, this, std::move(f));
}

void ToolsScreen::refresh() {
    cards_ = makeCards();
    content_ = new QWidget;
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(kPadding, 28, kPadding, kPadding);
    column->setSpacing(10);
    column->addWidget(label("Herramientas", theme::font(24, QFont::Bold), theme::text));
    const bool withPhone = toolsPhone(phones_) != nullptr;
    column->addWidget(label(withPhone ? "Funciones extra del teléfono, desde el PC."
                                      : "Conecta un teléfono para usarlas.",
                            theme::font(14), theme::grey));
    if (QWidget* selector = phoneSelector(phones_)) {
        column->addWidget(selector);
    }
    column->addSpacing(8);
    grid_ = new QGridLayout;
    grid_->setSpacing(kGap);
    column->addLayout(grid_);
    column->addStretch(1);
    cardWidgets_.clear();
    for (const ToolCard& c : cards_) {
        cardWidgets_.push_back(cardWidget(c));
    }
    columns_ = 0;
    placeCards();
    scroll_->setPage(content_);
}

void ToolsScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeCards();
}

void ToolsScreen::placeCards() {
    const int columns = toolColumns(width() - 2 * kPadding);
    if (columns == columns_) {
        return;
    }
    columns_ = columns;
    for (QWidget* w : cardWidgets_) {
        grid_->removeWidget(w);
    }
    for (int c = 0; c < 3; ++c) {
        grid_->setColumnStretch(c, c < columns ? 1 : 0);
    }
    for (size_t i = 0; i < cardWidgets_.size(); ++i) {
        grid_->addWidget(cardWidgets_[i], static_cast<int>(i) / columns,
                         static_cast<int>(i) % columns);
    }
}

}  // namespace zelvo::app
