#include "app/shared/conectar.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/services/telefonos.h"
#include "app/services/textos_sistema.h"
#include "app/shared/comunes.h"
#include "app/theme/tema.h"

namespace zelvo::app {

// ---------------------------------------------------------------- DibujoQr

DibujoQr::DibujoQr(QWidget* parent) : QWidget(parent) {
    setFixedSize(200, 200);
    setAccessibleName("Código QR");
}

qrcodegen::QrCode DibujoQr::codificar(const QString& texto) {
    return qrcodegen::QrCode::encodeText(texto.toUtf8().constData(),
                                         qrcodegen::QrCode::Ecc::MEDIUM);
}

void DibujoQr::setTexto(const QString& texto) {
    if (texto == texto_ && qr_) {
        return;
    }
    texto_ = texto;
    qr_ = std::make_unique<qrcodegen::QrCode>(codificar(texto));
    update();
}

void DibujoQr::paintEvent(QPaintEvent*) {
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
    const int lado = qr_->getSize();
    const double modulo = (width() - 28.0) / lado;
    for (int r = 0; r < lado; ++r) {
        for (int c = 0; c < lado; ++c) {
            if (qr_->getModule(c, r)) {
                p.fillRect(QRectF(14 + c * modulo, 14 + r * modulo, modulo, modulo), Qt::black);
            }
        }
    }
}

// ---------------------------------------------------------------- FormasDeConectar

namespace {

const std::array<std::pair<QString, QString>, 3> kPasosUsb{{
    {"Activa Opciones de desarrollador",
     "Ajustes › Acerca del teléfono › toca 7 veces «Número de compilación»."},
    {"Activa Depuración USB", "Ajustes › Sistema › Opciones de desarrollador › Depuración USB."},
    {"Conecta el cable",
     "Usa un cable de datos (no solo de carga) y acepta el permiso en el teléfono."},
}};

const std::array<std::pair<QString, QString>, 3> kPasosWifi{{
    {"Usa la misma red Wi-Fi",
     "El PC y el teléfono deben estar en la misma red. No hace falta internet."},
    {"Activa Depuración inalámbrica",
     "Ajustes › Opciones de desarrollador › Depuración inalámbrica. Si no ves esas opciones, "
     "toca 7 veces el número de compilación en «Acerca del teléfono»."},
    {"Escanea este código",
     "Dentro de Depuración inalámbrica, toca «Vincular dispositivo con código QR»."},
}};

// A small round badge with a step number.
class Insignia : public QWidget {
  public:
    Insignia(int numero, QWidget* parent) : QWidget(parent), numero_(numero) {
        setFixedSize(26, 26);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1F, 0x3A, 0x2F));
        p.drawEllipse(rect());
        p.setPen(tema::verde);
        p.setFont(tema::letra(13, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, QString::number(numero_));
    }

  private:
    int numero_;
};

std::pair<QString, QColor> textoPaso(const Emparejador& e) {
    switch (e.paso()) {
        case PasoQr::esperando:
            return {"Esperando que escanees el código…", tema::verde};
        case PasoQr::vinculando:
            return {"Vinculando…", tema::ambar};
        case PasoQr::conectando:
            return {"Conectando…", tema::ambar};
        case PasoQr::listo:
            return {"¡Conectado!", tema::verde};
        case PasoQr::error:
            return {e.error(), tema::ambar};
    }
    return {};
}

}  // namespace

FormasDeConectar::FormasDeConectar(Telefonos& telefonos, bool wifi, QWidget* parent)
    : QWidget(parent), telefonos_(telefonos), wifi_(wifi) {
    cuerpo_ = new QVBoxLayout(this);
    cuerpo_->setContentsMargins(0, 0, 0, 0);
    cuerpo_->setSpacing(14);
    direccion_ = new QLineEdit;
    direccion_->setPlaceholderText("Dirección IP y puerto");
    direccion_->setAccessibleName("Dirección IP y puerto");
    direccion_->setFixedWidth(220);
    codigo_ = new QLineEdit;
    codigo_->setPlaceholderText("Código");
    codigo_->setAccessibleName("Código");
    codigo_->setFixedWidth(120);
    if (wifi_) {
        nuevoEmparejador();
    }
    actualizar();
}

FormasDeConectar::~FormasDeConectar() {
    if (emparejador_) {
        emparejador_->cerrar();
    }
    // The inputs live outside the rebuilt content while they are not shown.
    delete direccion_;
    delete codigo_;
}

void FormasDeConectar::nuevoEmparejador() {
    if (emparejador_) {
        emparejador_->cerrar();
    }
    QPointer<FormasDeConectar> yo(this);
    emparejador_ = std::make_unique<Emparejador>([yo] {
        if (yo) {
            yo->actualizar();
        }
    });
    emparejador_->empezar();
}

void FormasDeConectar::elegirPestana(bool wifi) {
    wifi_ = wifi;
    if (emparejador_) {
        emparejador_->cerrar();
        emparejador_.reset();
    }
    if (wifi_) {
        nuevoEmparejador();
    }
    actualizar();
}

QWidget* FormasDeConectar::pasos(const std::array<std::pair<QString, QString>, 3>& lista) {
    auto* columna = new QWidget;
    auto* v = new QVBoxLayout(columna);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    for (int i = 0; i < 3; ++i) {
        auto* tarjeta = new Tarjeta(16, 12);
        auto* fila = new QHBoxLayout(tarjeta);
        fila->setContentsMargins(0, 0, 0, 0);  // the card's own padding is enough
        fila->setSpacing(14);
        fila->addWidget(new Insignia(i + 1, tarjeta), 0, Qt::AlignTop);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(4);
        textos->addWidget(etiqueta(lista[static_cast<size_t>(i)].first,
                                   tema::letra(15, QFont::DemiBold), tema::texto));
        auto* desc = etiqueta(lista[static_cast<size_t>(i)].second, tema::letra(13), tema::gris);
        static_cast<QLabel*>(desc)->setWordWrap(true);
        textos->addWidget(desc);
        fila->addLayout(textos, 1);
        v->addWidget(tarjeta);
    }
    return columna;
}

QWidget* FormasDeConectar::bloqueWifi() {
    auto* bloque = new QWidget;
    auto* v = new QVBoxLayout(bloque);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(14);

    auto* fila = new QHBoxLayout;
    fila->setSpacing(20);
    fila->addWidget(pasos(kPasosWifi), 1);
    auto* qr = new QVBoxLayout;
    qr->setSpacing(10);
    auto* dibujo = new DibujoQr;
    dibujo->setTexto(emparejador_->textoQr());
    qr->addWidget(dibujo, 0, Qt::AlignHCenter);
    const auto [texto, color] = textoPaso(*emparejador_);
    auto* estado = etiqueta(texto, tema::letra(13, QFont::Medium), color, 200, Qt::AlignHCenter);
    static_cast<QLabel*>(estado)->setFixedWidth(200);
    qr->addWidget(estado, 0, Qt::AlignHCenter);
    if (emparejador_->paso() == PasoQr::error) {
        qr->addWidget(new Boton("Intentar de nuevo",
                                [this] {
                                    nuevoEmparejador();
                                    actualizar();
                                }),
                      0, Qt::AlignHCenter);
    }
    qr->addStretch();
    fila->addLayout(qr);
    v->addLayout(fila);

    if (!formulario_) {
        v->addWidget(new BotonTexto("¿No puedes escanear? Usa un código de 6 números",
                                    [this] {
                                        formulario_ = true;
                                        actualizar();
                                    }),
                     0, Qt::AlignLeft);
    } else {
        auto* tarjeta = new Tarjeta(16, 12);
        auto* tv = new QVBoxLayout(tarjeta);
        tv->setSpacing(12);
        tv->addWidget(
            etiqueta("En Depuración inalámbrica toca «Vincular dispositivo con código de "
                     "sincronización» y copia aquí los dos datos que salen.",
                     tema::letra(13), tema::grisClaro, 640));
        auto* entradas = new QWidget;
        auto* flujo = new Flujo(entradas, 10);
        flujo->addWidget(direccion_);
        flujo->addWidget(codigo_);
        const PasoQr paso = emparejador_->paso();
        const bool ocupado = paso == PasoQr::vinculando || paso == PasoQr::conectando;
        auto* vincular = new Boton("Vincular", {}, Boton::Estilo::primario);
        if (!ocupado) {
            vincular->setAccion(
                [this] { emparejador_->conCodigo(direccion_->text(), codigo_->text()); });
        }
        flujo->addWidget(vincular);
        tv->addWidget(entradas);
        v->addWidget(tarjeta);
    }
    v->addWidget(etiqueta(textos_sistema::kNotaWifi.texto(), tema::letra(13), tema::gris, 760));

    QStringList conectados;
    for (const TelefonoPtr& t : telefonos_.conectados()) {
        conectados << t->serial;
    }
    const auto& wifi = telefonos_.ajustes().wifi;
    for (const auto& [clave, guardado] : wifi) {
        if (!conectados.contains(guardado.ip + ":5555")) {
            v->addWidget(etiqueta("Buscando " + guardado.nombre + " en " + guardado.ip +
                                      "… Se conecta solo si está en la red.",
                                  tema::letra(13), tema::gris, 760));
        }
    }
    return bloque;
}

void FormasDeConectar::actualizar() {
    // The inputs survive the rebuild: take them out before the old content goes.
    direccion_->setParent(nullptr);
    codigo_->setParent(nullptr);
    // The old content may hold the button being clicked: it goes later.
    if (contenido_) {
        cuerpo_->removeWidget(contenido_);
        contenido_->hide();
        contenido_->deleteLater();
    }
    contenido_ = new QWidget(this);
    auto* v = new QVBoxLayout(contenido_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    v->addWidget(new Selector(
        {{"usb", "Con cable USB", iconos::usb, {}}, {"wifi", "Por Wi-Fi", iconos::wifi, {}}},
        wifi_ ? "wifi" : "usb", [this](const QString& valor) { elegirPestana(valor == "wifi"); }));
    v->addWidget(wifi_ ? bloqueWifi() : pasos(kPasosUsb));
    cuerpo_->addWidget(contenido_);
    contenido_->show();
}

void agregarTelefono(QWidget* pantalla, Telefonos& telefonos) {
    QDialog dialogo(pantalla);
    dialogo.setWindowTitle("Agregar teléfono");
    dialogo.setStyleSheet(QString("QDialog { background: %1; }").arg(tema::tarjeta.name()));
    auto* v = new QVBoxLayout(&dialogo);
    v->setContentsMargins(24, 22, 24, 20);
    v->setSpacing(14);
    v->addWidget(etiqueta("Agregar teléfono", tema::letra(18, QFont::DemiBold), tema::texto));
    auto* desplazable = new QScrollArea;
    desplazable->setWidgetResizable(true);
    desplazable->setFrameShape(QFrame::NoFrame);
    auto* formas = new FormasDeConectar(telefonos, true);
    formas->setFixedWidth(700);
    desplazable->setWidget(formas);
    desplazable->setMinimumSize(720, 460);
    v->addWidget(desplazable, 1);
    auto* fila = new QHBoxLayout;
    fila->addStretch();
    fila->addWidget(new Boton(
        "Cerrar", [&dialogo] { dialogo.accept(); }, Boton::Estilo::primario));
    v->addLayout(fila);
    dialogo.exec();
    // The block, and with it its pairing, goes with the dialog.
}

}  // namespace zelvo::app
