#pragma once

#include <QWidget>
#include <functional>
#include <optional>

namespace zelvo::app {

class PhonesService;

// The title bar the app draws itself: symbol, title, drag area and the three
// window controls. A primary press and a few pixels of travel move the
// window (from maximised it first restores), a double click maximizes
// or restores it, a secondary press opens the window manager's own menu.
class TitleBar : public QWidget {
  public:
    explicit TitleBar(QWidget* window, QWidget* parent = nullptr);

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent*) override;

  private:
    QWidget* window_;
    std::optional<QPoint> pressedAt_;  // a primary press not yet a move
    // A move done here (pointer minus window position), where the window
    // manager's is not used: after a restore from maximised, or when none.
    std::optional<QPoint> manualMoveOffset_;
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
