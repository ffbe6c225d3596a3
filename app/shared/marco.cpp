#include "app/shared/marco.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QWindow>

#include "app/services/telefonos.h"
#include "app/shared/comunes.h"
#include "app/shared/window_menu.h"
#include "app/theme/tema.h"

namespace zelvo::app {

namespace {

// A 46 × 40 window control; the close control turns red under the mouse.
class ControlVentana : public QAbstractButton {
  public:
    ControlVentana(const QString& nombre, QString icono, bool peligro, std::function<void()> accion,
                   QWidget* parent)
        : QAbstractButton(parent), icono_(std::move(icono)), peligro_(peligro) {
        setAccessibleName(nombre);
        setToolTip(nombre);
        setFixedSize(46, 40);
        setAttribute(Qt::WA_Hover);
        connect(this, &QAbstractButton::clicked, this, std::move(accion));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (underMouse()) {
            p.fillRect(rect(), peligro_ ? QColor(0xC4, 0x2B, 0x1C) : tema::borde);
        }
        p.drawPixmap(QPointF(18, 15),
                     trazar(icono_, 10, tema::texto, 1.2, 10, devicePixelRatioF()));
    }

  private:
    QString icono_;
    bool peligro_;
};

class FilaMenu : public QAbstractButton {
  public:
    FilaMenu(const Seccion& s, bool actual, QWidget* parent)
        : QAbstractButton(parent), icono_(s.icono), actual_(actual) {
        setText(s.etiqueta);
        setAccessibleName(s.etiqueta);
        setFixedHeight(42);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (actual_ || underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(actual_ ? tema::tarjeta : QColor(0x18, 0x1B, 0x22));
            p.drawRoundedRect(rect(), 10, 10);
        }
        p.drawPixmap(QPointF(14, 12), trazar(icono_, 18, actual_ ? tema::verde : tema::gris, 2, 24,
                                             devicePixelRatioF()));
        p.setPen(actual_ ? tema::texto : tema::gris);
        p.setFont(tema::letra(14, actual_ ? QFont::DemiBold : QFont::Medium));
        p.drawText(rect().adjusted(44, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

  private:
    QString icono_;
    bool actual_;
};

}  // namespace

BarraTitulo::BarraTitulo(QWidget* ventana, QWidget* parent) : QWidget(parent), ventana_(ventana) {
    setFixedHeight(40);
    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(14, 0, 0, 0);
    fila->setSpacing(10);
    auto* simbolo = new QLabel(this);
    simbolo->setFixedSize(20, 20);
    simbolo->setPixmap(tema::simbolo(20, devicePixelRatioF()));
    fila->addWidget(simbolo);
    fila->addWidget(etiqueta("Zelvo Mirror", tema::titular(14, QFont::DemiBold), tema::texto, 0,
                             Qt::AlignVCenter | Qt::AlignLeft));
    fila->addStretch();
    fila->setSpacing(0);
    fila->addWidget(new ControlVentana(
        "Minimizar", R"(<path d="M1 5h8"/>)", false, [this] { ventana_->showMinimized(); }, this));
    fila->addWidget(new ControlVentana(
        "Maximizar", R"(<rect x="1" y="1" width="8" height="8"/>)", false,
        [this] { ventana_->isMaximized() ? ventana_->showNormal() : ventana_->showMaximized(); },
        this));
    fila->addWidget(new ControlVentana(
        "Cerrar", R"(<path d="M1 1l8 8M9 1L1 9"/>)", true, [this] { ventana_->close(); }, this));
}

void BarraTitulo::mousePressEvent(QMouseEvent* e) {
    QWindow* w = ventana_->windowHandle();
    if (!w) {
        return;
    }
    if (e->button() == Qt::LeftButton) {
        w->startSystemMove();
    } else if (e->button() == Qt::RightButton) {
        showSystemWindowMenu(w, e->globalPosition().toPoint());
    }
}

void BarraTitulo::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        ventana_->isMaximized() ? ventana_->showNormal() : ventana_->showMaximized();
    }
}

void BarraTitulo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), tema::fondo);
    p.setPen(tema::borde);
    p.drawLine(0, height() - 1, width(), height() - 1);
}

const std::vector<Seccion>& secciones() {
    static const std::vector<Seccion> lista{
        {"Dispositivo", iconos::telefono},
        {"Archivos", iconos::carpeta},
        {"Fotos y videos",
         R"(<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M3 16l5-5 4 4 3-3 6 6"/><circle cx="15.5" cy="8.5" r="1.5"/>)"},
        {"Portapapeles",
         R"(<rect x="5" y="4" width="14" height="17" rx="2"/><path d="M9 4V3h6v1M9 10h6M9 14h6"/>)"},
        {"Grabaciones",
         R"(<rect x="3" y="6" width="13" height="12" rx="2"/><path d="M16 10l5-3v10l-5-3"/>)"},
        {"Herramientas",
         R"(<rect x="4" y="4" width="7" height="7" rx="1.5"/><rect x="13" y="4" width="7" height="7" rx="1.5"/><rect x="4" y="13" width="7" height="7" rx="1.5"/><rect x="13" y="13" width="7" height="7" rx="1.5"/>)"},
        {"Ajustes",
         R"(<circle cx="12" cy="12" r="3"/><path d="M12 2v3M12 19v3M2 12h3M19 12h3M4.9 4.9l2.1 2.1M17 17l2.1 2.1M4.9 19.1L7 17M17 7l2.1-2.1"/>)"},
    };
    return lista;
}

std::pair<QString, QColor> estadoConexion(const Telefonos& telefonos) {
    const auto conectados = telefonos.conectados();
    if (conectados.size() > 1) {
        return {QString::number(conectados.size()) + " teléfonos conectados", tema::verde};
    }
    const TelefonoPtr actual = telefonos.actual();
    if (!actual) {
        return {"Sin dispositivo", tema::gris};
    }
    if (actual->estado == "device") {
        return {actual->wifi() ? "Conectado por Wi-Fi" : "Conectado por USB", tema::verde};
    }
    if (actual->estado == "unauthorized") {
        return {"Esperando permiso", tema::ambar};
    }
    return {"Sin conexión", tema::gris};
}

Menu::Menu(const Telefonos& telefonos, int actual, std::function<void(int)> alElegir,
           QWidget* parent)
    : QWidget(parent) {
    setFixedWidth(240);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(12, 16, 12, 16);
    v->setSpacing(4);
    for (int i = 0; i < static_cast<int>(secciones().size()); ++i) {
        auto* fila = new FilaMenu(secciones()[static_cast<size_t>(i)], i == actual, this);
        connect(fila, &QAbstractButton::clicked, this, [alElegir, i] { alElegir(i); });
        v->addWidget(fila);
    }
    v->addStretch();
    const auto [texto, color] = estadoConexion(telefonos);
    auto* estado = new QHBoxLayout;
    estado->setContentsMargins(14, 0, 0, 0);
    estado->setSpacing(10);
    estado->addWidget(new Punto(color, 8, this));
    auto* linea = etiqueta(texto, tema::letra(13, QFont::Medium), color);
    linea->setAccessibleName(texto);
    linea->setObjectName("estadoConexion");
    estado->addWidget(linea, 1);
    v->addLayout(estado);
}

void Menu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), tema::panel);
    p.setPen(tema::borde);
    p.drawLine(width() - 1, 0, width() - 1, height());
}

}  // namespace zelvo::app
