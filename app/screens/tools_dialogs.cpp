#include "app/screens/tools_dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/services/phones_service.h"
#include "app/services/system_texts.h"
#include "app/shared/connect_options.h"
#include "app/shared/controls.h"
#include "app/theme/theme.h"

namespace zelvo::app {

void showShortcutsHelp(QWidget* parentWidget) {
    showHelpDialog(
        parentWidget, "Escribir desde el PC",
        {"Haz clic en un campo de texto del teléfono y escribe.",
         "Ctrl + C copia y Ctrl + X corta lo seleccionado en el teléfono. "
         "Ctrl + V pega lo que copiaste en el PC.",
         system_texts::kEmojiHint.text(), "Clic derecho es Atrás. Ctrl + arrastrar hace zoom."});
}

namespace {

QWidget* wrapped(const QString& text, const QColor& color) {
    QWidget* l = label(text, theme::font(14), color, ToolDialog::kWidth);
    l->setMinimumWidth(ToolDialog::kWidth);
    return l;
}

}  // namespace

// ---------------------------------------------------------------- frame

ToolDialog::ToolDialog(const QString& title, QWidget* parent) : QDialog(parent) {
    setWindowTitle(title);
    setModal(true);
    setStyleSheet(QString("QDialog { background: %1; }").arg(theme::card.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(14);
    column->addWidget(label(title, theme::font(18, QFont::DemiBold), theme::text));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedWidth(kWidth + 16);
    scroll->setMinimumHeight(360);
    content_ = new QWidget;
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(12);
    scroll->setWidget(content_);
    column->addWidget(scroll, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(new Button(
        "Cerrar", [this] { accept(); }, Button::ButtonStyle::primary));
    column->addLayout(row);
}

QVBoxLayout* ToolDialog::freshContent() {
    // Later, not now: a button of the old content may be the one asking.
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        } else if (QLayout* l = item->layout()) {
            while (QLayoutItem* inner = l->takeAt(0)) {
                if (inner->widget()) {
                    inner->widget()->hide();
                    inner->widget()->deleteLater();
                }
                delete inner;
            }
        }
        delete item;
    }
    return column_;
}

// ---------------------------------------------------------------- devices

QString deviceLine(const Phone& t, bool current) {
    QStringList parts;
    if (t.connected()) {
        parts << (t.wifi() ? "Wi-Fi" : "USB");
    } else if (t.state == "unauthorized") {
        parts << "Esperando permiso";
    } else {
        parts << "Sin conexión";
    }
    if (current) {
        parts << "elegido en la ventana principal";
    }
    if (t.recording) {
        parts << "grabando";
    }
    return parts.join(" · ");
}

DevicesDialog::DevicesDialog(PhonesService& phones, QWidget* parent)
    : ToolDialog("Dispositivos", parent), phones_(phones) {
    connect(&phones_, &PhonesService::changed, this, &DevicesDialog::rebuild);
    rebuild();
}

void DevicesDialog::rebuild() {
    QVBoxLayout* column = freshContent();
    const auto shown = phones_.visiblePhones();
    if (shown.empty()) {
        column->addWidget(wrapped("No hay teléfonos conectados.", theme::grey));
    }
    const PhonePtr actual = phones_.actual();
    PhonesService* phones = &phones_;
    for (const PhonePtr& t : shown) {
        auto* row = new QWidget;
        row->setAccessibleName(t->serial);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 4, 0, 4);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(label(t->title(), theme::font(14, QFont::DemiBold), theme::text));
        texts->addWidget(label(deviceLine(*t, t == actual), theme::font(13), theme::grey));
        h->addLayout(texts, 1);
        if (t != actual) {
            h->addWidget(new Button("Elegir", [phones, t] { phones->choose(*t); }));
        }
        const bool ready = t->connected();
        h->addWidget(new Button(
            "Abrir", ready ? std::function<void()>([phones, t] { phones->open(t); }) : nullptr));
        h->addWidget(
            new Button(t->recording ? "Detener" : "Grabar",
                       ready ? std::function<void()>([phones, t] { phones->record(t); }) : nullptr,
                       Button::ButtonStyle::danger));
        column->addWidget(row);
    }
    auto* add = new QHBoxLayout;
    add->addWidget(new Button("Agregar teléfono", [this, phones] { addPhone(this, *phones); }));
    add->addStretch();
    column->addLayout(add);
    column->addStretch();
}

// ---------------------------------------------------------------- Wi-Fi

WifiDialog::WifiDialog(PhonesService& phones, QWidget* parent)
    : ToolDialog("Sin cable (Wi-Fi local)", parent), phones_(phones) {
    connect(&phones_, &PhonesService::changed, this, &WifiDialog::rebuild);
    rebuild();
}

void WifiDialog::rebuild() {
    QVBoxLayout* column = freshContent();
    column->addWidget(
        wrapped("El PC y el teléfono deben estar en la misma red Wi-Fi. No usa internet. Si "
                "reinicias el teléfono, conecta el cable y actívalo otra vez. Por Wi-Fi la "
                "imagen puede ir menos fluida que por cable.",
                theme::lightGrey));
    column->addWidget(
        wrapped("Úsalo en redes de confianza: mientras está activo, el teléfono acepta "
                "conexiones de depuración de la red, aunque pide permiso a los equipos nuevos.",
                theme::amber));

    const auto overNetwork = [this](const QString& key) {
        for (const PhonePtr& t : phones_.phones()) {
            if (!key.isEmpty() && t->hardwareSerial == key && t->wifi() && t->connected()) {
                return true;
            }
        }
        return false;
    };
    for (const auto& [key, phone] : phones_.settings().wifi) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 4, 0, 4);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(label(phone.name, theme::font(14, QFont::DemiBold), theme::text));
        texts->addWidget(label((overNetwork(key) ? "Conectado · " : "Sin conexión · ") + phone.ip,
                               theme::font(13), theme::grey));
        h->addLayout(texts, 1);
        PhonesService* phones = &phones_;
        const QString forgotten = key;
        auto* off =
            new Button("Desactivar", busy_ ? nullptr : std::function<void()>([phones, forgotten] {
                           phones->forgetWifi(forgotten);
                       }));
        off->setAccessibleName("Desactivar " + phone.name);
        h->addWidget(off);
        column->addWidget(row);
    }

    const PhonePtr t = phones_.actual();
    if (t && t->connected() && !t->wifi() && !overNetwork(t->hardwareSerial)) {
        auto* row = new QHBoxLayout;
        row->addWidget(
            new Button("Activar en " + t->title(),
                       busy_ ? nullptr : std::function<void()>([this, t] { activate(t); }),
                       Button::ButtonStyle::primary));
        row->addStretch();
        column->addLayout(row);
    }
    if (!message_.isEmpty()) {
        QWidget* m = wrapped(message_, error_ ? theme::amber : theme::green);
        m->setObjectName("mensajeWifi");
        column->addWidget(m);
    }
    column->addStretch();
}

void WifiDialog::activate(PhonePtr t) {
    busy_ = true;
    error_ = false;
    message_ = "Activando… la imagen se corta unos segundos.";
    rebuild();
    [](QPointer<WifiDialog> self, PhonesService* phones, PhonePtr phone) -> QCoro::Task<> {
        const std::optional<QString> failure = co_await phones->enableWifi(std::move(phone));
        if (!self || !self->isVisible()) {
            co_return;
        }
        self->busy_ = false;
        self->error_ = failure.has_value();
        self->message_ = failure.value_or("Listo. Ya puedes desconectar el cable.");
        self->rebuild();
    }(this, &phones_, std::move(t));
}

// ---------------------------------------------------------------- info

PhoneInfoDialog::PhoneInfoDialog(PhonesService& phones, PhonePtr t, QWidget* parent)
    : ToolDialog(t->title(), parent) {
    showRows(std::nullopt);
    [](QPointer<PhoneInfoDialog> self, PhonesService* service, PhonePtr phone) -> QCoro::Task<> {
        auto rows = co_await service->details(std::move(phone));
        if (self) {
            self->showRows(std::move(rows));
        }
    }(this, &phones, std::move(t));
}

void PhoneInfoDialog::showRows(std::optional<QList<DetailRow>> rows) {
    rows_ = std::move(rows);
    QVBoxLayout* column = freshContent();
    if (!rows_) {
        column->addWidget(wrapped("Leyendo…", theme::grey));
    } else if (rows_->isEmpty()) {
        column->addWidget(wrapped("El teléfono no respondió. Inténtalo otra vez.", theme::amber));
    } else {
        auto* table = new QWidget;
        auto* grid = new QGridLayout(table);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(10);
        grid->setColumnMinimumWidth(0, 170);
        grid->setColumnStretch(1, 1);
        int r = 0;
        for (const auto& [name, value] : *rows_) {
            QWidget* l = label(name, theme::font(14), theme::grey);
            l->setFixedWidth(170);
            grid->addWidget(l, r, 0, Qt::AlignTop);
            auto* v =
                qobject_cast<QLabel*>(label(value, theme::font(14), theme::text, kWidth - 182));
            v->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            grid->addWidget(v, r, 1);
            ++r;
        }
        column->addWidget(table);
    }
    column->addStretch();
}

}  // namespace zelvo::app
