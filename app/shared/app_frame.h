#pragma once

#include <QWidget>
#include <functional>

namespace zelvo::app {

class PhonesService;

// The title bar the app draws itself: symbol, title, drag area and the three
// window controls. A primary press moves the window, a double click maximizes
// or restores it, a secondary press opens the window manager's own menu.
class TitleBar : public QWidget {
  public:
    explicit TitleBar(QWidget* window, QWidget* parent = nullptr);

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent*) override;

  private:
    QWidget* window_;
};

// The sections of the side menu, in order.
struct Section {
    QString label;
    QString icon;
};
const std::vector<Section>& sections();

// The status line's text and colour for the phones service's state.
std::pair<QString, QColor> connectionState(const PhonesService& phones);

// The side menu: the seven sections and the connection status line.
class SideMenu : public QWidget {
  public:
    SideMenu(const PhonesService& phones, int actual, std::function<void(int)> onPick,
             QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace zelvo::app
