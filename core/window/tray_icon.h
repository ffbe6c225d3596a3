#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>

class QAction;

namespace zelvo {

// The notification-area icon of the running program: tooltip "Zelvo Mirror",
// a left click opens the program, and its menu holds "Abrir Zelvo Mirror"
// (the default entry, in bold), a separator and "Salir". When the desktop's
// tray goes away and comes back, Qt docks the icon again while it is shown.
//
// Many desktops have no tray at all. While the icon is wanted and no tray is
// there, the icon checks again every few seconds and calls onNoTray at each
// check, so its owner never leaves a window hidden with no way back.
// GUI thread.
class TrayIcon : public QObject {
  public:
    // trayAvailable: whether the desktop has a tray now (Qt's check when empty).
    TrayIcon(std::function<void()> onOpen, std::function<void()> onQuit,
             std::function<void()> onNoTray, std::function<bool()> trayAvailable = {});
    ~TrayIcon() override;

    void setShown(bool shown);
    // Asked for, whether or not a tray shows it.
    bool shown() const { return icon_.isVisible(); }
    // Shown in a tray that exists: closing a window may hide it then.
    bool usable() const { return shown() && trayAvailable_(); }

    QMenu& menu() { return menu_; }
    QAction* openAction() const { return open_; }
    QAction* quitAction() const { return quit_; }

  private:
    void activated(QSystemTrayIcon::ActivationReason reason);
    void checkTray();

    std::function<void()> onOpen_;
    std::function<void()> onQuit_;
    std::function<void()> onNoTray_;
    std::function<bool()> trayAvailable_;
    QTimer trayCheck_;
    QMenu menu_;
    QAction* open_;
    QAction* quit_;
    QSystemTrayIcon icon_;
};

// The program's icon: the application's window icon, or a drawn phone when
// the application has none.
QIcon programIcon();

}  // namespace zelvo
