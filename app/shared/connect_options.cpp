#include "app/shared/connect_options.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/services/phones_service.h"
#include "app/services/service_texts.h"
#include "app/services/system_texts.h"
#include "app/shared/controls.h"
#include "app/theme/theme.h"

namespace zelvo::app {

// ---------------------------------------------------------------- QrDrawing

QrDrawing::QrDrawing(QWidget* parent) : QWidget(parent) {
    setFixedSize(200, 200);
    setAccessibleName("Código QR");
}

qrcodegen::QrCode QrDrawing::encode(const QString& text) {
    return qrcodegen::QrCode::encodeText(text.toUtf8().constData(), qrcodegen::QrCode::Ecc::MEDIUM);
}

void QrDrawing::setPayload(const QString& text) {
    if (text == text_ && qr_) {
        return;
    }
    text_ = text;
    qr_ = std::make_unique<qrcodegen::QrCode>(encode(text));
    update();
}

void QrDrawing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(rect(), 14, 14);
    if (!qr_) {
        return;
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::black);
    const int side = qr_->getSize();
    const double module = (width() - 28.0) / side;
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            if (qr_->getModule(c, r)) {
                p.fillRect(QRectF(14 + c * module, 14 + r * module, module, module), Qt::black);
            }
        }
    }
}

// ---------------------------------------------------------------- ConnectOptions

namespace {

const std::array<std::pair<QString, QString>, 3> kUsbSteps{{
    {"Activa Opciones de desarrollador",
     "Ajustes › Acerca del teléfono › toca 7 veces «Número de compilación»."},
    {"Activa Depuración USB", "Ajustes › Sistema › Opciones de desarrollador › Depuración USB."},
    {"Conecta el cable",
     "Usa un cable de datos (no solo de carga) y acepta el permiso en el teléfono."},
}};

const std::array<std::pair<QString, QString>, 3> kWifiSteps{{
    {"Usa la misma red Wi-Fi",
     "El PC y el teléfono deben estar en la misma red. No hace falta internet."},
    {"Activa Depuración inalámbrica",
     "Ajustes › Opciones de desarrollador › Depuración inalámbrica. Si no ves esas opciones, "
     "toca 7 veces el número de compilación en «Acerca del teléfono»."},
    {"Escanea este código",
     "Dentro de Depuración inalámbrica, toca «Vincular dispositivo con código QR»."},
}};

// A small round badge with a step number.
class Badge : public QWidget {
  public:
    Badge(int number, QWidget* parent) : QWidget(parent), number_(number) { setFixedSize(26, 26); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1F, 0x3A, 0x2F));
        p.drawEllipse(rect());
        p.setPen(theme::green);
        p.setFont(theme::font(13, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, QString::number(number_));
    }

  private:
    int number_;
};

std::pair<QString, QColor> stepText(const PairingFlow& e) {
    switch (e.step()) {
        case QrStep::waiting:
            return {"Esperando que escanees el código…", theme::green};
        case QrStep::pairing:
            return {"Vinculando…", theme::amber};
        case QrStep::connecting:
            return {"Conectando…", theme::amber};
        case QrStep::ready:
            return {"¡Conectado!", theme::green};
        case QrStep::error:
            return {e.error(), theme::amber};
    }
    return {};
}

}  // namespace

ConnectOptions::ConnectOptions(PhonesService& phones, bool wifi, QWidget* parent)
    : QWidget(parent), phones_(phones), wifi_(wifi) {
    body_ = new QVBoxLayout(this);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(14);
    address_ = new QLineEdit;
    address_->setPlaceholderText("Dirección IP y puerto");
    address_->setAccessibleName("Dirección IP y puerto");
    address_->setFixedWidth(220);
    code_ = new QLineEdit;
    code_->setPlaceholderText("Código");
    code_->setAccessibleName("Código");
    code_->setFixedWidth(120);
    if (wifi_) {
        newPairingFlow();
    }
    refresh();
}

ConnectOptions::~ConnectOptions() {
    if (pairingFlow_) {
        pairingFlow_->close();
    }
    // The inputs live outside the rebuilt content while they are not shown.
    delete address_;
    delete code_;
}

void ConnectOptions::newPairingFlow() {
    if (pairingFlow_) {
        pairingFlow_->close();
    }
    QPointer<ConnectOptions> self(this);
    pairingFlow_ = std::make_unique<PairingFlow>([self] {
        if (self) {
            self->refresh();
        }
    });
    pairingFlow_->start();
}

void ConnectOptions::pickTab(bool wifi) {
    wifi_ = wifi;
    if (pairingFlow_) {
        pairingFlow_->close();
        pairingFlow_.reset();
    }
    if (wifi_) {
        newPairingFlow();
    }
    refresh();
}

QWidget* ConnectOptions::steps(const std::array<std::pair<QString, QString>, 3>& list) {
    auto* column = new QWidget;
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    for (int i = 0; i < 3; ++i) {
        auto* card = new Card(16, 12);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(0, 0, 0, 0);  // the card's own padding is enough
        row->setSpacing(14);
        row->addWidget(new Badge(i + 1, card), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(label(list[static_cast<size_t>(i)].first, theme::font(15, QFont::DemiBold),
                               theme::text));
        auto* desc = label(list[static_cast<size_t>(i)].second, theme::font(13), theme::grey);
        static_cast<QLabel*>(desc)->setWordWrap(true);
        texts->addWidget(desc);
        row->addLayout(texts, 1);
        v->addWidget(card);
    }
    return column;
}

QWidget* ConnectOptions::wifiBlock() {
    auto* block = new QWidget;
    auto* v = new QVBoxLayout(block);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(14);
    if (phones_.pairingNeedsNewerAdb()) {
        // No phone can be paired through this adb: nothing to wait for.
        if (pairingFlow_) {
            pairingFlow_->close();
        }
        auto* card = new Card(16, 12);
        auto* cv = new QVBoxLayout(card);
        cv->addWidget(
            label(texts::kPairingNeedsNewerAdb, theme::font(14, QFont::Medium), theme::amber, 760));
        v->addWidget(card);
        addWifiNotes(v);
        return block;
    }

    auto* row = new QHBoxLayout;
    row->setSpacing(20);
    row->addWidget(steps(kWifiSteps), 1);
    auto* qr = new QVBoxLayout;
    qr->setSpacing(10);
    auto* drawing = new QrDrawing;
    drawing->setPayload(pairingFlow_->qrText());
    qr->addWidget(drawing, 0, Qt::AlignHCenter);
    const auto [text, color] = stepText(*pairingFlow_);
    auto* state = label(text, theme::font(13, QFont::Medium), color, 200, Qt::AlignHCenter);
    static_cast<QLabel*>(state)->setFixedWidth(200);
    qr->addWidget(state, 0, Qt::AlignHCenter);
    if (pairingFlow_->step() == QrStep::error) {
        qr->addWidget(new Button("Intentar de nuevo",
                                 [this] {
                                     newPairingFlow();
                                     refresh();
                                 }),
                      0, Qt::AlignHCenter);
    }
    qr->addStretch();
    row->addLayout(qr);
    v->addLayout(row);

    if (!form_) {
        v->addWidget(new TextButton("¿No puedes escanear? Usa un código de 6 números",
                                    [this] {
                                        form_ = true;
                                        refresh();
                                        showForm();
                                    }),
                     0, Qt::AlignLeft);
    } else {
        auto* card = new Card(16, 12);
        formCard_ = card;
        auto* tv = new QVBoxLayout(card);
        tv->setSpacing(12);
        tv->addWidget(
            label("En Depuración inalámbrica toca «Vincular dispositivo con código de "
                  "sincronización» y copia aquí los dos datos que salen.",
                  theme::font(13), theme::lightGrey, 640));
        auto* inputs = new QWidget;
        auto* flow = new FlowLayout(inputs, 10);
        flow->addWidget(address_);
        flow->addWidget(code_);
        const QrStep step = pairingFlow_->step();
        const bool busy = step == QrStep::pairing || step == QrStep::connecting;
        auto* pair = new Button("Vincular", {}, Button::ButtonStyle::primary);
        if (!busy) {
            pair->setAction([this] { pairingFlow_->withCode(address_->text(), code_->text()); });
        }
        flow->addWidget(pair);
        tv->addWidget(inputs);
        v->addWidget(card);
    }
    addWifiNotes(v);
    return block;
}

// The note on Wi-Fi and the saved phones being looked for, under either form.
void ConnectOptions::addWifiNotes(QVBoxLayout* v) {
    v->addWidget(label(system_texts::kWifiNote.text(), theme::font(13), theme::grey, 760));

    QStringList connectedPhones;
    for (const PhonePtr& t : phones_.connectedPhones()) {
        connectedPhones << t->serial;
    }
    const auto& wifi = phones_.settings().wifi;
    for (const auto& [key, saved] : wifi) {
        if (!connectedPhones.contains(saved.ip + ":5555")) {
            v->addWidget(label("Buscando " + saved.name + " en " + saved.ip +
                                   "… Se conecta solo si está en la red.",
                               theme::font(13), theme::grey, 760));
        }
    }
}

// The form just opened below the code: scrolled into view once laid out,
// with the first field ready for typing.
void ConnectOptions::showForm() {
    QPointer<ConnectOptions> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->formCard_)
            return;
        for (QWidget* w = self->parentWidget(); w; w = w->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
                scroll->ensureWidgetVisible(self->formCard_, 0, 24);
                break;
            }
        }
        self->address_->setFocus(Qt::OtherFocusReason);
    });
}

void ConnectOptions::refresh() {
    // A field being typed in keeps the focus through the rebuild.
    QWidget* focused = QApplication::focusWidget();
    const QPointer<QLineEdit> typing =
        focused == address_ ? address_ : (focused == code_ ? code_ : nullptr);
    refreshContent();
    if (typing)
        typing->setFocus(Qt::OtherFocusReason);
}

void ConnectOptions::refreshContent() {
    // The inputs survive the rebuild: take them out before the old content goes.
    address_->setParent(nullptr);
    code_->setParent(nullptr);
    // The old content may hold the button being clicked: it goes later.
    if (content_) {
        body_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    auto* v = new QVBoxLayout(content_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    v->addWidget(new SegmentedSelector(
        {{"usb", "Con cable USB", icons::usb, {}}, {"wifi", "Por Wi-Fi", icons::wifi, {}}},
        wifi_ ? "wifi" : "usb", [this](const QString& value) { pickTab(value == "wifi"); }));
    v->addWidget(wifi_ ? wifiBlock() : steps(kUsbSteps));
    body_->addWidget(content_);
    content_->show();
}

void addPhone(QWidget* screen, PhonesService& phones) {
    auto* dialog = new QDialog;
    dialog->setWindowTitle("Agregar teléfono");
    dialog->setStyleSheet(QString("QDialog { background: %1; }").arg(theme::card.name()));
    auto* v = new QVBoxLayout(dialog);
    v->setContentsMargins(24, 22, 24, 20);
    v->setSpacing(14);
    v->addWidget(label("Agregar teléfono", theme::font(18, QFont::DemiBold), theme::text));
    auto* scrollable = new QScrollArea;
    scrollable->setWidgetResizable(true);
    scrollable->setFrameShape(QFrame::NoFrame);
    auto* forms = new ConnectOptions(phones, true);
    forms->setFixedWidth(700);
    scrollable->setWidget(forms);
    scrollable->setMinimumSize(720, 460);
    v->addWidget(scrollable, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(new Button(
        "Cerrar", [dialog] { dialog->accept(); }, Button::ButtonStyle::primary));
    v->addLayout(row);
    // The block, and with it its pairing, goes with the dialog.
    openWindowModal(dialog, screen);
}

}  // namespace zelvo::app
