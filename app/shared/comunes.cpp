#include "app/shared/comunes.h"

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

#include "app/services/telefonos.h"
#include "app/theme/tema.h"

namespace zelvo::app {

QPixmap trazar(const QString& fragmento, int tamano, const QColor& color, double grosor, int caja,
               qreal escala) {
    const QString svg = QString(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 %1 %1" )"
                                R"(fill="none" stroke="#000" stroke-width="%2" )"
                                R"(stroke-linecap="round" stroke-linejoin="round">%3</svg>)")
                            .arg(caja)
                            .arg(grosor)
                            .arg(fragmento);
    const int lado = static_cast<int>(std::ceil(tamano * escala));
    QImage imagen(lado, lado, QImage::Format_ARGB32_Premultiplied);
    imagen.fill(Qt::transparent);
    QSvgRenderer renderer(svg.toUtf8());
    QPainter p(&imagen);
    renderer.render(&p, QRectF(0, 0, lado, lado));
    // The colour replaces the black of every drawn pixel.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(imagen.rect(), color);
    p.end();
    QPixmap pix = QPixmap::fromImage(imagen);
    pix.setDevicePixelRatio(escala);
    return pix;
}

Trazo::Trazo(QString fragmento, int tamano, QColor color, double grosor, int caja, QWidget* parent)
    : QWidget(parent),
      fragmento_(std::move(fragmento)),
      tamano_(tamano),
      color_(color),
      grosor_(grosor),
      caja_(caja) {
    setFixedSize(tamano, tamano);
}

void Trazo::setColor(const QColor& color) {
    color_ = color;
    update();
}

void Trazo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, trazar(fragmento_, tamano_, color_, grosor_, caja_, devicePixelRatioF()));
}

// ---------------------------------------------------------------- Boton

Boton::Boton(const QString& texto, std::function<void()> accion, Estilo estilo, bool grande,
             QWidget* parent)
    : QAbstractButton(parent), estilo_(estilo), grande_(grande) {
    setText(texto);
    setAccessibleName(texto);
    setCursor(Qt::PointingHandCursor);
    setFont(
        tema::letra(grande ? 15 : 14, estilo == Estilo::normal ? QFont::Medium : QFont::DemiBold));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (accion_) {
            accion_();
        }
    });
    setAccion(std::move(accion));
}

void Boton::setAccion(std::function<void()> accion) {
    accion_ = std::move(accion);
    setEnabled(static_cast<bool>(accion_));
    update();
}

void Boton::setIcono(QString fragmento) {
    icono_ = std::move(fragmento);
    updateGeometry();
}

void Boton::setDibujoIcono(std::function<void(QPainter&, QRectF)> dibujo) {
    dibujo_ = std::move(dibujo);
    updateGeometry();
}

QSize Boton::sizeHint() const {
    const int lado = grande_ ? 22 : 20;
    const bool conIcono = !icono_.isEmpty() || dibujo_;
    const int ancho = fontMetrics().horizontalAdvance(text()) + 2 * lado + (conIcono ? 28 : 0);
    return {ancho, grande_ ? 50 : 44};
}

void Boton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.45);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radio = grande_ ? 12 : 10;
    QColor relleno = Qt::transparent;
    QColor linea = tema::borde;
    QColor color = tema::texto;
    if (estilo_ == Estilo::primario) {
        relleno = tema::verde;
        linea = tema::verde;
        color = tema::fondo;
    } else if (estilo_ == Estilo::peligro) {
        relleno = QColor(0x3A, 0x1C, 0x20);
        linea = QColor(0x5C, 0x2A, 0x30);
        color = tema::rojo;
    }
    if (isEnabled() && underMouse()) {
        relleno = estilo_ == Estilo::normal ? tema::tarjeta : relleno.lighter(110);
    }
    p.setPen(QPen(linea, 1));
    p.setBrush(relleno);
    p.drawRoundedRect(r, radio, radio);

    const bool conIcono = !icono_.isEmpty() || dibujo_;
    const int anchoTexto = fontMetrics().horizontalAdvance(text());
    const qreal total = anchoTexto + (conIcono ? 28 : 0);
    qreal x = (width() - total) / 2;
    if (conIcono) {
        const QRectF caja(x, (height() - 18) / 2.0, 18, 18);
        if (dibujo_) {
            dibujo_(p, caja);
        } else {
            p.drawPixmap(caja.topLeft(), trazar(icono_, 18, color, 2, 24, devicePixelRatioF()));
        }
        x += 28;
    }
    p.setPen(color);
    p.setFont(font());
    p.drawText(QRectF(x, 0, anchoTexto + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

BotonTexto::BotonTexto(const QString& texto, std::function<void()> accion, QWidget* parent)
    : QAbstractButton(parent) {
    setText(texto);
    setAccessibleName(texto);
    setCursor(Qt::PointingHandCursor);
    setFont(tema::letra(14, QFont::DemiBold));
    connect(this, &QAbstractButton::clicked, this, std::move(accion));
}

QSize BotonTexto::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()) + 4, 32};
}

void BotonTexto::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(underMouse() ? tema::verde.lighter(115) : tema::verde);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---------------------------------------------------------------- shapes

Tarjeta::Tarjeta(int relleno, int radio, QWidget* parent) : QWidget(parent), radio_(radio) {
    setContentsMargins(relleno, relleno, relleno, relleno);
}

void Tarjeta::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(tema::borde, 1));
    p.setBrush(tema::tarjeta);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radio_, radio_);
}

Pastilla::Pastilla(QString texto, QColor color, QColor fondoPastilla, QWidget* parent)
    : QWidget(parent), texto_(std::move(texto)), color_(color), fondo_(fondoPastilla) {
    setFont(tema::letra(13, QFont::DemiBold));
    setAccessibleName(texto_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Pastilla::sizeHint() const {
    return {fontMetrics().horizontalAdvance(texto_) + 14 + 8 + 8 + 14, 30};
}

void Pastilla::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fondo_);
    p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    p.setBrush(color_);
    p.drawEllipse(QRectF(14, height() / 2.0 - 4, 8, 8));
    p.setPen(color_);
    p.setFont(font());
    p.drawText(rect().adjusted(30, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, texto_);
}

Punto::Punto(QColor color, int diametro, QWidget* parent) : QWidget(parent), color_(color) {
    setFixedSize(diametro, diametro);
}

void Punto::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(rect());
}

Barra::Barra(double valor, QColor relleno, QWidget* parent)
    : QWidget(parent), valor_(std::clamp(valor, 0.0, 1.0)), relleno_(relleno) {
    setFixedHeight(6);
}

void Barra::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tema::borde);
    p.drawRoundedRect(rect(), 3, 3);
    if (valor_ > 0) {
        p.setBrush(relleno_);
        p.drawRoundedRect(QRectF(0, 0, width() * valor_, height()), 3, 3);
    }
}

// ---------------------------------------------------------------- Interruptor

Interruptor::Interruptor(const QString& titulo, const QString& subtitulo, bool valor,
                         std::function<void(bool)> alCambiar, bool divisoria, QWidget* parent)
    : QAbstractButton(parent), subtitulo_(subtitulo), divisoria_(divisoria) {
    setText(titulo);
    setAccessibleName(titulo);
    setCheckable(true);
    setChecked(valor);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The row shows the stored value: a click asks for the change and the
    // next rebuild shows the outcome.
    connect(this, &QAbstractButton::clicked, this, [this, valor, alCambiar] {
        setChecked(valor);
        if (alCambiar) {
            alCambiar(!valor);
        }
    });
}

QSize Interruptor::sizeHint() const {
    return {360, subtitulo_.isEmpty() ? 46 : 62};
}

void Interruptor::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF pista(width() - 44, (height() - 26) / 2.0, 44, 26);
    p.setFont(tema::letra(14, QFont::Medium));
    p.setPen(tema::texto);
    const QRectF zonaTexto(0, 0, width() - 60, height());
    if (subtitulo_.isEmpty()) {
        p.drawText(zonaTexto, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, text());
    } else {
        p.drawText(zonaTexto.adjusted(0, 8, 0, -height() / 2.0 + 4), Qt::AlignLeft, text());
        p.setFont(tema::letra(13));
        p.setPen(tema::gris);
        p.drawText(zonaTexto.adjusted(0, height() / 2.0 + 2, 0, 0), Qt::AlignLeft, subtitulo_);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? tema::verde : QColor(0x3A, 0x40, 0x4C));
    p.drawRoundedRect(pista, 13, 13);
    p.setBrush(isChecked() ? tema::fondo : tema::texto);
    const qreal x = isChecked() ? pista.right() - 23 : pista.left() + 3;
    p.drawEllipse(QRectF(x, pista.top() + 3, 20, 20));
    if (divisoria_) {
        p.setPen(QPen(tema::borde, 1));
        p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    }
}

// ---------------------------------------------------------------- Flujo

Flujo::Flujo(QWidget* parent, int espacio) : QLayout(parent), espacio_(espacio) {
    setContentsMargins(0, 0, 0, 0);
}

Flujo::~Flujo() {
    for (QLayoutItem* item : items_) {
        delete item;
    }
}

void Flujo::addItem(QLayoutItem* item) {
    items_.push_back(item);
}

QLayoutItem* Flujo::itemAt(int i) const {
    return i >= 0 && i < count() ? items_[static_cast<size_t>(i)] : nullptr;
}

QLayoutItem* Flujo::takeAt(int i) {
    if (i < 0 || i >= count()) {
        return nullptr;
    }
    QLayoutItem* item = items_[static_cast<size_t>(i)];
    items_.erase(items_.begin() + i);
    return item;
}

QSize Flujo::sizeHint() const {
    int ancho = 0;
    int alto = 0;
    for (QLayoutItem* item : items_) {
        ancho += item->sizeHint().width() + espacio_;
        alto = std::max(alto, item->sizeHint().height());
    }
    return {std::max(0, ancho - espacio_), alto};
}

QSize Flujo::minimumSize() const {
    QSize s;
    for (QLayoutItem* item : items_) {
        s = s.expandedTo(item->minimumSize());
    }
    return s;
}

int Flujo::heightForWidth(int ancho) const {
    return colocar(QRect(0, 0, ancho, 0), false);
}

void Flujo::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    colocar(r, true);
}

int Flujo::colocar(const QRect& r, bool aplicar) const {
    int x = r.x();
    int y = r.y();
    int altoFila = 0;
    for (QLayoutItem* item : items_) {
        const QSize s = item->sizeHint();
        if (x > r.x() && x + s.width() > r.right() + 1) {
            x = r.x();
            y += altoFila + espacio_;
            altoFila = 0;
        }
        if (aplicar) {
            item->setGeometry(QRect(QPoint(x, y), s));
        }
        x += s.width() + espacio_;
        altoFila = std::max(altoFila, s.height());
    }
    return y + altoFila - r.y();
}

// ---------------------------------------------------------------- Selector

namespace {

class OpcionSelector : public QAbstractButton {
  public:
    OpcionSelector(Selector::Opcion opcion, bool actual, QWidget* parent)
        : QAbstractButton(parent), opcion_(std::move(opcion)), actual_(actual) {
        setText(opcion_.etiqueta);
        setAccessibleName(opcion_.etiqueta);
        setCheckable(true);
        setChecked(actual);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(tema::letra(14, QFont::DemiBold));
        const int ancho =
            std::max(fm.horizontalAdvance(opcion_.etiqueta),
                     QFontMetrics(tema::letra(12)).horizontalAdvance(opcion_.descripcion)) +
            (opcion_.icono.isEmpty() ? 0 : 26) + 32;
        return {ancho, opcion_.descripcion.isEmpty() ? 44 : 58};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (actual_) {
            p.setPen(QPen(tema::borde, 1));
            p.setBrush(tema::tarjeta);
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
        }
        const QColor color = actual_ ? tema::texto : tema::gris;
        qreal x = 16;
        if (!opcion_.icono.isEmpty()) {
            p.drawPixmap(QPointF(x, (height() - 18) / 2.0),
                         trazar(opcion_.icono, 18, actual_ ? tema::verde : tema::gris, 2, 24,
                                devicePixelRatioF()));
            x += 26;
        }
        p.setPen(color);
        p.setFont(tema::letra(14, QFont::DemiBold));
        if (opcion_.descripcion.isEmpty()) {
            p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter, opcion_.etiqueta);
        } else {
            p.drawText(QRectF(x, 9, width() - x, 22), Qt::AlignVCenter, opcion_.etiqueta);
            p.setFont(tema::letra(12));
            p.setPen(tema::gris);
            p.drawText(QRectF(x, 30, width() - x, 18), Qt::AlignVCenter, opcion_.descripcion);
        }
    }

  private:
    Selector::Opcion opcion_;
    bool actual_;
};

// The rounded panel behind the options.
class FondoSelector : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(tema::borde, 1));
        p.setBrush(tema::panel);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

}  // namespace

Selector::Selector(std::vector<Opcion> opciones, std::optional<QString> actual,
                   std::function<void(const QString&)> alElegir, QWidget* parent)
    : QWidget(parent) {
    auto* marco = new QHBoxLayout(this);
    marco->setContentsMargins(0, 0, 0, 0);
    auto* fondoOpciones = new FondoSelector(this);
    fondoOpciones->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* flujo = new Flujo(fondoOpciones, 4);
    flujo->setContentsMargins(4, 4, 4, 4);
    for (Opcion& o : opciones) {
        const QString valor = o.valor;
        auto* boton = new OpcionSelector(std::move(o), actual == valor, fondoOpciones);
        connect(boton, &QAbstractButton::clicked, this, [alElegir, valor] { alElegir(valor); });
        flujo->addWidget(boton);
    }
    marco->addWidget(fondoOpciones);
    marco->addStretch();
}

QWidget* selectorTelefono(Telefonos& telefonos, QWidget* parent) {
    const auto conectados = telefonos.conectados();
    if (conectados.size() < 2) {
        return nullptr;
    }
    std::vector<Selector::Opcion> opciones;
    for (const TelefonoPtr& t : conectados) {
        opciones.push_back(
            {t->serial, t->titulo(), t->wifi() ? iconos::wifi : iconos::telefono, {}});
    }
    const TelefonoPtr actual = telefonos.actual();
    Telefonos* servicio = &telefonos;
    return new Selector(
        std::move(opciones), actual ? std::optional(actual->serial) : std::nullopt,
        [servicio](const QString& serial) {
            if (const TelefonoPtr t = servicio->buscar(serial)) {
                servicio->elegir(*t);
            }
        },
        parent);
}

// ---------------------------------------------------------------- pages

QBoxLayout* alCentro(QWidget* contenido, int estiramiento) {
    auto* fila = new QHBoxLayout;
    fila->setContentsMargins(0, 0, 0, 0);
    fila->addStretch(1);
    fila->addWidget(contenido, estiramiento);
    fila->addStretch(1);
    return fila;
}

Centrado::Centrado(QWidget* contenido, int relleno, QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* lienzo = new QWidget;
    auto* columna = new QVBoxLayout(lienzo);
    columna->setContentsMargins(relleno, relleno, relleno, relleno);
    columna->addStretch(1);
    columna->addLayout(alCentro(contenido));
    columna->addStretch(1);
    setWidget(lienzo);
}

QWidget* etiqueta(const QString& texto, const QFont& letra, const QColor& color, int ancho,
                  Qt::Alignment alineacion, QWidget* parent) {
    auto* l = new QLabel(texto, parent);
    l->setFont(letra);
    l->setAlignment(alineacion);
    // A style sheet, not the palette: the app's style sheet sets every text colour.
    l->setStyleSheet(QString("color: %1;").arg(color.name()));
    if (ancho > 0) {
        l->setWordWrap(true);
        l->setMaximumWidth(ancho);
    }
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    return l;
}

void avisar(QWidget* padre, const QString& titulo, const QStringList& textos) {
    QDialog dialogo(padre);
    dialogo.setWindowTitle(titulo);
    dialogo.setStyleSheet(QString("QDialog { background: %1; }").arg(tema::tarjeta.name()));
    auto* columna = new QVBoxLayout(&dialogo);
    columna->setContentsMargins(24, 22, 24, 20);
    columna->setSpacing(10);
    columna->addWidget(etiqueta(titulo, tema::letra(18, QFont::DemiBold), tema::texto));
    for (qsizetype i = 0; i < textos.size(); ++i) {
        QWidget* texto = etiqueta(QString::number(i + 1) + ". " + textos[i], tema::letra(14),
                                  tema::grisClaro, 460);
        texto->setMinimumWidth(460);  // a wrapped text alone would make the dialog narrow
        columna->addWidget(texto);
    }
    auto* fila = new QHBoxLayout;
    fila->addStretch();
    fila->addWidget(new Boton(
        "Entendido", [&dialogo] { dialogo.accept(); }, Boton::Estilo::primario));
    columna->addSpacing(8);
    columna->addLayout(fila);
    dialogo.exec();
}

}  // namespace zelvo::app
