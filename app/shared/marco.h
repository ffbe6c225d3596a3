#pragma once

#include <QWidget>
#include <functional>

namespace zelvo::app {

class Telefonos;

// The title bar the app draws itself: symbol, title, drag area and the three
// window controls. A primary press moves the window, a double click maximizes
// or restores it, a secondary press opens the window manager's own menu.
class BarraTitulo : public QWidget {
  public:
    explicit BarraTitulo(QWidget* ventana, QWidget* parent = nullptr);

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent*) override;

  private:
    QWidget* ventana_;
};

// The sections of the side menu, in order.
struct Seccion {
    QString etiqueta;
    QString icono;
};
const std::vector<Seccion>& secciones();

// The status line's text and colour for the phones service's state.
std::pair<QString, QColor> estadoConexion(const Telefonos& telefonos);

// The side menu: the seven sections and the connection status line.
class Menu : public QWidget {
  public:
    Menu(const Telefonos& telefonos, int actual, std::function<void(int)> alElegir,
         QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace zelvo::app
