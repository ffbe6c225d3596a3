#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>

class QAction;

namespace zelvo {

// The notification-area icon of the running program: tooltip "Zelvo Mirror",
// a left click opens the program, and its menu holds "Abrir Zelvo Mirror"
// (the default entry, in bold), a separator and "Salir". When the desktop's
// tray goes away and comes back, Qt docks the icon again while it is shown.
// GUI thread.
class TrayIcon : public QObject {
  public:
    TrayIcon(std::function<void()> onOpen, std::function<void()> onQuit);
    ~TrayIcon() override;

    void setShown(bool shown);
    bool shown() const { return icon_.isVisible(); }

    QMenu& menu() { return menu_; }
    QAction* openAction() const { return open_; }
    QAction* quitAction() const { return quit_; }

  private:
    void activated(QSystemTrayIcon::ActivationReason reason);

    std::function<void()> onOpen_;
    std::function<void()> onQuit_;
    QMenu menu_;
    QAction* open_;
    QAction* quit_;
    QSystemTrayIcon icon_;
};

// The program's icon: the application's window icon, or a drawn phone when
// the application has none.
QIcon programIcon();

}  // namespace zelvo
