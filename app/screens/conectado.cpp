#include "app/screens/conectado.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

#include "app/shared/comunes.h"
#include "app/shared/conectar.h"
#include "app/theme/tema.h"

namespace zelvo::app {

namespace {

class Icono56 : public QWidget {
  public:
    Icono56(QString icono, QWidget* parent = nullptr) : QWidget(parent), icono_(std::move(icono)) {
        setFixedSize(56, 56);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x15, 0x2A, 0x22));
        p.drawRoundedRect(rect(), 14, 14);
        p.drawPixmap(QPointF(14, 14), trazar(icono_, 28, tema::verde, 2, 24, devicePixelRatioF()));
    }

  private:
    QString icono_;
};

// Facts and buttons share a row above 760 wide; below, the buttons go under.
class CabeceraTelefono : public Tarjeta {
  public:
    CabeceraTelefono(QWidget* hechos, QWidget* botones)
        : Tarjeta(20, 14), hechos_(hechos), botones_(botones) {
        caja_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        caja_->setSpacing(16);
        caja_->addWidget(hechos_, 1);
        caja_->addWidget(botones_, 0, Qt::AlignVCenter);
    }

  protected:
    void resizeEvent(QResizeEvent* e) override {
        const bool fila = e->size().width() > 760;
        caja_->setDirection(fila ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        caja_->setAlignment(botones_, fila ? Qt::AlignVCenter : Qt::AlignLeft);
        Tarjeta::resizeEvent(e);
    }

  private:
    QWidget* hechos_;
    QWidget* botones_;
    QBoxLayout* caja_;
};

}  // namespace

QStringList hechosTelefono(const Telefono& t) {
    QStringList hechos;
    if (t.android) {
        hechos << "Android " + *t.android;
    }
    if (t.bateria) {
        hechos << "Batería " + *t.bateria + "%";
    }
    if (t.ancho > 0) {
        hechos << QString::number(t.ancho) + " × " + QString::number(t.alto);
    }
    QString enlace = t.wifi() ? "Wi-Fi" : "USB";
    if (const auto latencia = mostrada(t.latencia)) {
        enlace += " · latencia ~" + QString::number(*latencia) + " ms";
    }
    hechos << enlace;
    if (const auto fps = mostrada(t.fps)) {
        hechos << QString::number(*fps) + " fps";
    }
    return hechos;
}

QStringList notasTelefono(const Telefono& t) {
    QStringList notas;
    if (t.estado == "unauthorized") {
        notas << "Acepta el permiso en su pantalla.";
    }
    if (!t.controlPermitido) {
        notas << "Para controlar este teléfono activa también «Depuración USB (ajustes de "
                 "seguridad)» en Opciones de desarrollador.";
    }
    if (!t.avisoGrabacion.isEmpty()) {
        notas << t.avisoGrabacion;
    }
    if (t.sesion == contract::SessionState::reconnecting ||
        t.sesion == contract::SessionState::failed) {
        notas << (t.detalle.isEmpty() ? "Reconectando…" : t.detalle);
    }
    return notas;
}

PantallaConectado::PantallaConectado(Telefonos& telefonos, std::function<void()> verTodas,
                                     QWidget* parent)
    : QWidget(parent), telefonos_(telefonos), verTodas_(std::move(verTodas)) {
    desplazable_ = new QScrollArea(this);
    desplazable_->setWidgetResizable(true);
    desplazable_->setFrameShape(QFrame::NoFrame);
    desplazable_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* marco = new QVBoxLayout(this);
    marco->setContentsMargins(0, 0, 0, 0);
    marco->addWidget(desplazable_);
    actualizar();
}

void PantallaConectado::actualizar() {
    const int posicion = desplazable_->verticalScrollBar()->value();
    auto* columna = new QWidget;
    auto* v = new QVBoxLayout(columna);
    v->setContentsMargins(32, 28, 32, 32);
    v->setSpacing(18);

    const auto visibles = telefonos_.visibles();
    auto* titulo = new QHBoxLayout;
    const QString encabezado = visibles.size() == 1
                                   ? QString("Dispositivo")
                                   : "Dispositivos (" + QString::number(visibles.size()) + ")";
    titulo->addWidget(etiqueta(encabezado, tema::letra(24, QFont::Bold), tema::texto));
    titulo->addStretch();
    Telefonos* servicio = &telefonos_;
    titulo->addWidget(
        new Boton("Agregar teléfono", [this, servicio] { agregarTelefono(this, *servicio); }));
    v->addLayout(titulo);
    for (const TelefonoPtr& t : visibles) {
        v->addWidget(cabecera(t));
    }
    auto* fila = new QHBoxLayout;
    fila->setSpacing(18);
    fila->addWidget(tarjetaCalidad(), 1);
    fila->addWidget(tarjetaGrabaciones(), 1);
    v->addLayout(fila);
    v->addStretch();

    desplazable_->setWidget(columna);  // the old column goes
    desplazable_->verticalScrollBar()->setValue(posicion);
}

QWidget* PantallaConectado::cabecera(const TelefonoPtr& t) {
    auto* hechos = new QWidget;
    auto* fila = new QHBoxLayout(hechos);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(16);
    fila->addWidget(new Icono56(t->wifi() ? iconos::wifi : iconos::telefono), 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(6);
    textos->addWidget(etiqueta(t->titulo(), tema::letra(22, QFont::Bold), tema::texto));
    auto* lineaHechos = etiqueta(hechosTelefono(*t).join("   ·   "), tema::letra(14), tema::gris);
    static_cast<QLabel*>(lineaHechos)->setWordWrap(true);
    textos->addWidget(lineaHechos);
    for (const QString& nota : notasTelefono(*t)) {
        auto* n = etiqueta(nota, tema::letra(13, QFont::Medium), tema::ambar);
        static_cast<QLabel*>(n)->setWordWrap(true);
        textos->addWidget(n);
    }
    fila->addLayout(textos, 1);

    auto* botones = new QWidget;
    auto* b = new QHBoxLayout(botones);
    b->setContentsMargins(0, 0, 0, 0);
    b->setSpacing(10);
    Telefonos* servicio = &telefonos_;
    auto* abrir = new Boton("Abrir pantalla", {}, Boton::Estilo::primario, true);
    abrir->setIcono(iconos::monitor);
    if (t->conectado() || t->abierto()) {
        abrir->setAccion([servicio, t] { servicio->abrir(t); });
    }
    auto* grabar = new Boton(t->grabando ? "Detener grabación" : "Grabar pantalla", {},
                             Boton::Estilo::peligro, true);
    const bool grabando = t->grabando;
    grabar->setDibujoIcono([grabando](QPainter& p, QRectF caja) {
        p.setPen(Qt::NoPen);
        p.setBrush(tema::rojoGrabar);
        const QRectF forma = caja.adjusted(3, 3, -3, -3);
        grabando ? p.drawRoundedRect(forma, 2, 2) : p.drawEllipse(forma);
    });
    if (t->conectado()) {
        grabar->setAccion([servicio, t] { servicio->grabar(t); });
    }
    b->addWidget(abrir);
    b->addWidget(grabar);
    return new CabeceraTelefono(hechos, botones);
}

QWidget* PantallaConectado::tarjetaCalidad() {
    auto* tarjeta = new Tarjeta(20, 14);
    auto* v = new QVBoxLayout(tarjeta);
    v->setSpacing(12);
    v->addWidget(etiqueta("Calidad de la imagen", tema::letra(16, QFont::DemiBold), tema::texto));
    std::vector<Selector::Opcion> opciones;
    for (const PresetCalidad& p : presetsCalidad()) {
        opciones.push_back(
            {QString::number(static_cast<int>(p.valor)), p.etiqueta, {}, p.descripcion});
    }
    const auto actual = telefonos_.calidad();
    Telefonos* servicio = &telefonos_;
    v->addWidget(new Selector(
        std::move(opciones),
        actual ? std::optional(QString::number(static_cast<int>(*actual))) : std::nullopt,
        [servicio](const QString& valor) {
            servicio->cambiarCalidad(static_cast<Calidad>(valor.toInt()));
        }));
    const Ajustes& a = telefonos_.ajustes();
    v->addWidget(new Interruptor(
        "Controlar con mouse y teclado", {}, a.controlar,
        [servicio](bool x) {
            servicio->opciones(CambioOpciones{x, {}, {}, {}, {}, {}});
        },
        true));
    v->addWidget(new Interruptor(
        "Mostrar toques al grabar", {}, a.toques,
        [servicio](bool x) {
            servicio->opciones(CambioOpciones{{}, {}, {}, x, {}, {}});
        },
        true));
    v->addWidget(new Interruptor(
        "Apagar la pantalla del teléfono mientras se ve en el PC", {}, a.apagar,
        [servicio](bool x) {
            servicio->opciones(CambioOpciones{{}, x, {}, {}, {}, {}});
        },
        false));
    v->addStretch();
    return tarjeta;
}

QWidget* PantallaConectado::tarjetaGrabaciones() {
    auto* tarjeta = new Tarjeta(20, 14);
    auto* v = new QVBoxLayout(tarjeta);
    v->setSpacing(12);
    auto* cabeza = new QHBoxLayout;
    cabeza->addWidget(
        etiqueta("Grabaciones recientes", tema::letra(16, QFont::DemiBold), tema::texto));
    cabeza->addStretch();
    cabeza->addWidget(new BotonTexto("Ver todas", verTodas_));
    v->addLayout(cabeza);
    // The recordings library is its own service; until it is connected here
    // the card shows its empty state.
    v->addStretch();
    v->addWidget(
        etiqueta("Aún no hay grabaciones", tema::letra(14), tema::gris, 0, Qt::AlignHCenter));
    v->addStretch();
    return tarjeta;
}

}  // namespace zelvo::app
