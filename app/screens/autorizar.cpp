#include "app/screens/autorizar.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/shared/comunes.h"
#include "app/theme/tema.h"

namespace zelvo::app {

namespace {

// A phone showing the permission dialog; only a picture.
class DibujoPermiso : public QWidget {
  public:
    explicit DibujoPermiso(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(260, 520); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x2E, 0x34, 0x40), 8));
        p.setBrush(QColor(0x10, 0x12, 0x17));
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 36, 36);
        const QRectF caja(22, 250, 216, 230);
        p.setPen(QPen(tema::borde, 1));
        p.setBrush(tema::tarjeta);
        p.drawRoundedRect(caja, 16, 16);
        p.setPen(tema::texto);
        p.setFont(tema::letra(15, QFont::DemiBold));
        p.drawText(caja.adjusted(16, 16, -16, 0), Qt::TextWordWrap, "¿Permitir depuración USB?");
        p.setPen(tema::gris);
        p.setFont(tema::letra(12));
        p.drawText(caja.adjusted(16, 64, -16, 0), Qt::TextWordWrap,
                   "Huella digital de la clave RSA del equipo");
        const QRectF casilla(caja.left() + 16, caja.top() + 116, 16, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(tema::verde);
        p.drawRoundedRect(casilla, 3, 3);
        p.setPen(QPen(tema::fondo, 2));
        p.drawPolyline(
            QPolygonF({casilla.topLeft() + QPointF(3.5, 8), casilla.topLeft() + QPointF(6.5, 11.5),
                       casilla.topLeft() + QPointF(12.5, 4.5)}));
        p.setPen(tema::texto);
        p.drawText(QRectF(casilla.right() + 8, casilla.top() - 4, 160, 40), Qt::TextWordWrap,
                   "Permitir siempre desde este equipo");
        p.setFont(tema::letra(13, QFont::DemiBold));
        p.setPen(tema::gris);
        p.drawText(QRectF(caja.left() + 40, caja.bottom() - 50, 80, 34), Qt::AlignCenter,
                   "Cancelar");
        const QRectF permitir(caja.right() - 96, caja.bottom() - 50, 80, 34);
        p.setPen(QPen(tema::verde, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(permitir, 8, 8);
        p.setPen(tema::verde);
        p.drawText(permitir, Qt::AlignCenter, "Permitir");
    }
};

}  // namespace

PantallaAutorizar::PantallaAutorizar(Telefonos& telefonos, const TelefonoPtr& telefono,
                                     QWidget* parent)
    : QWidget(parent), telefono_(telefono) {
    auto* derecha = new QWidget;
    derecha->setMaximumWidth(460);
    auto* v = new QVBoxLayout(derecha);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    v->addWidget(new Pastilla("Teléfono detectado: " + telefono->titulo(), tema::ambar,
                              QColor(0x33, 0x28, 0x14)));
    v->addWidget(etiqueta("Acepta el permiso en tu teléfono", tema::titular(30, QFont::Bold),
                          tema::texto, 460));
    v->addWidget(
        etiqueta("Por seguridad, Android pide confirmar la conexión la primera vez. Solo "
                 "se hace una vez por PC.",
                 tema::letra(15), tema::gris, 460));
    const QStringList pasos{"Desbloquea el teléfono.",
                            "Marca «Permitir siempre desde este equipo».", "Toca «Permitir»."};
    for (qsizetype i = 0; i < pasos.size(); ++i) {
        v->addWidget(etiqueta(QString::number(i + 1) + ".  " + pasos[i], tema::letra(14),
                              tema::grisClaro, 460));
    }
    Telefonos* servicio = &telefonos;
    auto* botones = new QWidget;
    auto* flujo = new Flujo(botones, 10);
    flujo->addWidget(new Boton(
        "Ya lo acepté", [servicio] { servicio->buscarDeNuevo(); }, Boton::Estilo::primario));
    flujo->addWidget(new Boton("No me aparece el aviso", [this] {
        avisar(this, "Si no aparece el aviso",
               {"Desbloquea el teléfono y deja la pantalla encendida.",
                "Desconecta el cable y vuelve a conectarlo.",
                "En Opciones de desarrollador, toca «Revocar autorizaciones de depuración USB» y "
                "conecta otra vez.",
                "Prueba otro cable u otro puerto USB."});
    }));
    v->addSpacing(6);
    v->addWidget(botones);

    // Side by side when there is room, one under the other otherwise.
    auto* mitades = new QWidget;
    mitades_ = new QBoxLayout(QBoxLayout::LeftToRight, mitades);
    mitades_->setContentsMargins(0, 0, 0, 0);
    mitades_->setSpacing(64);
    mitades_->addWidget(new DibujoPermiso, 0, Qt::AlignHCenter);
    mitades_->addWidget(derecha, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    derecha->setFixedWidth(460);
    auto* marco = new QVBoxLayout(this);
    marco->setContentsMargins(0, 0, 0, 0);
    marco->addWidget(new Centrado(mitades, 32));
}

void PantallaAutorizar::resizeEvent(QResizeEvent* e) {
    const bool juntas = e->size().width() >= 260 + 64 + 460 + 2 * 32;
    mitades_->setDirection(juntas ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    mitades_->setSpacing(juntas ? 64 : 32);
    QWidget::resizeEvent(e);
}

}  // namespace zelvo::app
