#pragma once

#include <QWidget>
#include <functional>

#include "core/window/chrome_layout.h"

class QLabel;
class QPushButton;

namespace zelvo {

// What the window shows over the video when the phone-side server cannot be
// run: why (e.g. "Falta el servidor del teléfono.", or the failure text with
// the server's own error line under it), one sentence of what that server
// is, and "Elegir archivo…", which lets the user pick a file (a dialog modal
// to the window, named "serverFileDialog") and hands its path on. A native
// child, like the veil, so that it stacks above the video child.
class ServerNeededPanel : public QWidget {
  public:
    ServerNeededPanel(QWidget& window, std::function<void(QString path)> chosen);

    // Covers videoRect (window pixels) and says why.
    void showOver(const QString& why, const Box& videoRect);
    void reposition(const Box& videoRect);

    // What it says: the first line, and the phone's error line under it.
    const QString& why() const { return why_; }
    QPushButton* chooseButton() const { return choose_; }

  private:
    void place(const Box& videoRect);
    void pickFile();

    std::function<void(QString)> chosen_;
    QString why_;
    QLabel* headline_;
    QLabel* detail_;
    QPushButton* choose_;
    bool dialogOpen_ = false;
};

}  // namespace zelvo
