#include "host/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace zelvo::host {

MainWindow::MainWindow() {
    setWindowTitle(QStringLiteral("Zelvo Mirror"));
    setGeometry(10, 10, 1280, 800);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    QCoreApplication::quit();
}

}  // namespace zelvo::host
