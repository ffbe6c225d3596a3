#include "app/screens/inicio.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/services/telefonos.h"
#include "app/shared/comunes.h"
#include "app/shared/conectar.h"
#include "app/theme/tema.h"

namespace zelvo::app {

namespace {

const char* const kTelefonoConCable =
    R"(<rect x="7" y="2" width="10" height="16" rx="2"/><path d="M11 15h2M12 18v2a2 2 0 0 0 2 2h4"/>)";

// A rounded square with a green icon in it.
class Emblema : public QWidget {
  public:
    Emblema(int lado, QString icono, int tamanoIcono, QWidget* parent = nullptr)
        : QWidget(parent), icono_(std::move(icono)), tamanoIcono_(tamanoIcono) {
        setFixedSize(lado, lado);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x24, 0x4A, 0x3A), 1));
        p.setBrush(QColor(0x15, 0x2A, 0x22));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), width() / 4.0,
                          width() / 4.0);
        const qreal x = (width() - tamanoIcono_) / 2.0;
        p.drawPixmap(QPointF(x, x),
                     trazar(icono_, tamanoIcono_, tema::verde, 1.6, 24, devicePixelRatioF()));
    }

  private:
    QString icono_;
    int tamanoIcono_;
};

}  // namespace

PantallaInicio::PantallaInicio(Telefonos& telefonos, QWidget* parent) : QWidget(parent) {
    auto* columna = new QWidget;
    columna->setMaximumWidth(760);
    auto* v = new QVBoxLayout(columna);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    v->addWidget(new Emblema(96, kTelefonoConCable, 48), 0, Qt::AlignHCenter);
    v->addWidget(etiqueta("Conecta tu teléfono", tema::titular(32, QFont::Bold), tema::texto, 0,
                          Qt::AlignHCenter));
    v->addLayout(alCentro(etiqueta("Verás y controlarás la pantalla del teléfono desde el PC, sin "
                                   "internet. Cuando se detecte, la ventana del teléfono se abre "
                                   "sola.",
                                   tema::letra(15), tema::gris, 560, Qt::AlignHCenter),
                          1000));  // as wide as its limit allows
    v->addWidget(new Pastilla("Buscando dispositivos…", tema::verde, QColor(0x15, 0x2A, 0x22)), 0,
                 Qt::AlignHCenter);
    v->addSpacing(8);
    formas_ = new FormasDeConectar(telefonos, false);
    formas_->setMinimumWidth(560);
    v->addWidget(formas_);
    Telefonos* servicio = &telefonos;
    v->addWidget(
        new Boton(
            "Buscar de nuevo", [servicio] { servicio->buscarDeNuevo(); }, Boton::Estilo::primario),
        0, Qt::AlignHCenter);
    v->addWidget(etiqueta("Sin internet · Android 5 o superior · Audio en Android 11+",
                          tema::letra(12), tema::gris, 0, Qt::AlignHCenter));

    auto* marco = new QVBoxLayout(this);
    marco->setContentsMargins(0, 0, 0, 0);
    marco->addWidget(new Centrado(columna, 32));
}

void PantallaInicio::actualizar() {
    formas_->actualizar();
}

}  // namespace zelvo::app
