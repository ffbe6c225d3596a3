#pragma once

#include <QAbstractButton>
#include <QBoxLayout>
#include <QColor>
#include <QLayout>
#include <QList>
#include <QScrollArea>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace zelvo::app {

class Telefonos;

// Stroke icons: inline vector fragments drawn as lines.
namespace iconos {
inline constexpr const char* telefono =
    R"(<rect x="6" y="2" width="12" height="20" rx="2.5"/><path d="M11 18h2"/>)";
inline constexpr const char* wifi =
    R"(<path d="M5 12.5a10 10 0 0 1 14 0M8.5 16a5 5 0 0 1 7 0M12 19.5h.01"/>)";
inline constexpr const char* usb = R"(<path d="M9 3h6v6H9zM7 9h10v5a5 5 0 0 1-10 0zM12 19v3"/>)";
inline constexpr const char* monitor =
    R"(<rect x="3" y="4" width="18" height="13" rx="2"/><path d="M8 21h8M12 17v4"/>)";
inline constexpr const char* carpeta =
    R"(<path d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z"/>)";
inline constexpr const char* cerrar = R"(<path d="M5 5l14 14M19 5L5 19"/>)";
inline constexpr const char* derecha = R"(<path d="M4 12h15M13 6l6 6-6 6"/>)";
inline constexpr const char* izquierda = R"(<path d="M20 12H5M11 6l-6 6 6 6"/>)";
inline constexpr const char* arriba = R"(<path d="M12 19V5M6 11l6-6 6 6"/>)";
}  // namespace iconos

// Renders a stroke fragment at size × size in `color`.
QPixmap trazar(const QString& fragmento, int tamano, const QColor& color, double grosor = 2,
               int caja = 24, qreal escala = 1);

// A stroke icon as a widget.
class Trazo : public QWidget {
  public:
    Trazo(QString fragmento, int tamano, QColor color, double grosor = 2, int caja = 24,
          QWidget* parent = nullptr);
    void setColor(const QColor& color);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString fragmento_;
    int tamano_;
    QColor color_;
    double grosor_;
    int caja_;
};

// A button. Without an action it is disabled: drawn at 45 % and deaf to clicks.
class Boton : public QAbstractButton {
  public:
    enum class Estilo { normal, primario, peligro };
    Boton(const QString& texto, std::function<void()> accion, Estilo estilo = Estilo::normal,
          bool grande = false, QWidget* parent = nullptr);
    void setAccion(std::function<void()> accion);
    // A leading icon: a stroke fragment, or a custom painter (red dot, square).
    void setIcono(QString fragmento);
    void setDibujoIcono(std::function<void(QPainter&, QRectF)> dibujo);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::function<void()> accion_;
    Estilo estilo_;
    bool grande_;
    QString icono_;
    std::function<void(QPainter&, QRectF)> dibujo_;
};

// A borderless green text button ("Ver todas", "¿No puedes escanear? …").
class BotonTexto : public QAbstractButton {
  public:
    BotonTexto(const QString& texto, std::function<void()> accion, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
};

// A card: card colour, thin border, rounded corners, inner padding.
class Tarjeta : public QWidget {
  public:
    explicit Tarjeta(int relleno = 20, int radio = 14, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int radio_;
};

// A fully rounded pill with a dot before its text.
class Pastilla : public QWidget {
  public:
    Pastilla(QString texto, QColor color, QColor fondoPastilla, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    const QString& texto() const { return texto_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString texto_;
    QColor color_;
    QColor fondo_;
};

class Punto : public QWidget {
  public:
    Punto(QColor color, int diametro, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QColor color_;
};

// A progress bar: the value is clamped to 0…1.
class Barra : public QWidget {
  public:
    explicit Barra(double valor, QColor relleno, QWidget* parent = nullptr);
    double valor() const { return valor_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    double valor_;
    QColor relleno_;
};

// A switch row: a click anywhere calls the action with the opposite value.
class Interruptor : public QAbstractButton {
  public:
    Interruptor(const QString& titulo, const QString& subtitulo, bool valor,
                std::function<void(bool)> alCambiar, bool divisoria, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    bool valor() const { return isChecked(); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString subtitulo_;
    bool divisoria_;
};

// Lays its items out in rows that wrap.
class Flujo : public QLayout {
  public:
    explicit Flujo(QWidget* parent = nullptr, int espacio = 8);
    ~Flujo() override;
    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int i) const override;
    QLayoutItem* takeAt(int i) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int ancho) const override;
    void setGeometry(const QRect& r) override;
    Qt::Orientations expandingDirections() const override { return {}; }

  private:
    int colocar(const QRect& r, bool aplicar) const;
    std::vector<QLayoutItem*> items_;
    int espacio_;
};

// A segmented selector: one option per (value, label, icon); a click calls the
// action with its value, also for the current one.
class Selector : public QWidget {
  public:
    struct Opcion {
        QString valor;
        QString etiqueta;
        QString icono;
        QString descripcion;  // a second grey line, when not empty
    };
    Selector(std::vector<Opcion> opciones, std::optional<QString> actual,
             std::function<void(const QString&)> alElegir, QWidget* parent = nullptr);
};

// The phone picker: nothing with fewer than two connected phones.
QWidget* selectorTelefono(Telefonos& telefonos, QWidget* parent = nullptr);

// A row that centres `contenido` at its preferred width or, with a stretch,
// as wide as it may grow. Box layouts ask an item centred by an alignment flag
// for its height at the whole width, too short for the narrower width it then
// gets, so wrapped text would be cut; a row between stretches is measured right.
QBoxLayout* alCentro(QWidget* contenido, int estiramiento = 0);

// A vertically scrolling page whose content is centred in the visible area.
class Centrado : public QScrollArea {
  public:
    Centrado(QWidget* contenido, int relleno, QWidget* parent = nullptr);
};

// A label in the theme's font; `ancho` > 0 limits its width and wraps it.
QWidget* etiqueta(const QString& texto, const QFont& letra, const QColor& color, int ancho = 0,
                  Qt::Alignment alineacion = Qt::AlignLeft, QWidget* parent = nullptr);

// The standard help dialog: a title and numbered texts, closed by "Entendido".
void avisar(QWidget* padre, const QString& titulo, const QStringList& textos);

}  // namespace zelvo::app
