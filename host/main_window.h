#pragma once

#include <QWidget>

namespace zelvo::host {

// The application's main window: "Zelvo Mirror", at 10,10 with 1280 x 800
// device-independent units, hidden until the UI application shows it. A
// close that reaches it (the core did not turn it into hiding) ends the
// program.
class MainWindow : public QWidget {
  public:
    MainWindow();

  protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace zelvo::host
