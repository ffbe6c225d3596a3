#include "core/window/tray_icon.h"

#include <QAction>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

#include "core/window/window_log.h"

namespace zelvo {

namespace {

// How often a wanted icon looks for a tray that is not there (yet).
constexpr int kTrayCheckMs = 3000;

}  // namespace

TrayIcon::TrayIcon(std::function<void()> onOpen, std::function<void()> onQuit,
                   std::function<void()> onNoTray, std::function<bool()> trayAvailable)
    : onOpen_(std::move(onOpen)),
      onQuit_(std::move(onQuit)),
      onNoTray_(std::move(onNoTray)),
      trayAvailable_(trayAvailable ? std::move(trayAvailable)
                                   : &QSystemTrayIcon::isSystemTrayAvailable) {
    ZELVO_ASSERT_GUI_THREAD(lcWindow);
    trayCheck_.setInterval(kTrayCheckMs);
    connect(&trayCheck_, &QTimer::timeout, this, &TrayIcon::checkTray);
    open_ = menu_.addAction(QStringLiteral("Abrir Zelvo Mirror"));
    menu_.setDefaultAction(open_);  // drawn bold
    menu_.addSeparator();
    quit_ = menu_.addAction(QStringLiteral("Salir"));
    connect(open_, &QAction::triggered, this, [this] { onOpen_(); });
    connect(quit_, &QAction::triggered, this, [this] { onQuit_(); });

    icon_.setIcon(programIcon());
    icon_.setToolTip(QStringLiteral("Zelvo Mirror"));
    icon_.setContextMenu(&menu_);
    connect(&icon_, &QSystemTrayIcon::activated, this, &TrayIcon::activated);
}

TrayIcon::~TrayIcon() {
    icon_.hide();
}

void TrayIcon::setShown(bool shown) {
    icon_.setVisible(shown);
    checkTray();
}

void TrayIcon::checkTray() {
    const bool missing = shown() && !trayAvailable_();
    if (!missing) {
        trayCheck_.stop();
        return;
    }
    if (!trayCheck_.isActive())
        trayCheck_.start();
    onNoTray_();
}

void TrayIcon::activated(QSystemTrayIcon::ActivationReason reason) {
    // The menu itself comes from the context menu on a right click.
    if (reason == QSystemTrayIcon::Trigger)
        onOpen_();
}

QIcon programIcon() {
    const QIcon icon = QGuiApplication::windowIcon();
    if (!icon.isNull())
        return icon;
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x3d, 0xdc, 0x97), 2.5));
    painter.setBrush(QColor(0x16, 0x1b, 0x22));
    painter.drawRoundedRect(QRectF(8, 2, 16, 28), 3.5, 3.5);
    painter.drawLine(QPointF(13, 26), QPointF(19, 26));
    return QIcon(pixmap);
}

}  // namespace zelvo
