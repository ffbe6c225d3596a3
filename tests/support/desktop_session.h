#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <memory>

class QWidget;
class QWindow;
struct _XDisplay;

namespace zelvo::test {

// A desktop for a test on its X display: a real window manager (openbox)
// that the test process starts (the first session) and stops when its
// application ends, and a keyboard and mouse driven
// through the X test extension, so that windows get their input exactly as
// from a user's devices (through the server, the window manager's grabs and
// focus rules), not as events posted inside the process.
class DesktopSession {
  public:
    DesktopSession();
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Whether the window manager runs and the test extension answers; the
    // tests skip without them.
    bool ready() const { return ready_; }
    const QString& problem() const { return problem_; }

    // The pointer, in global logical coordinates of the (unscaled) screen.
    void moveTo(QPoint global);
    void press(int button = 1);
    void release(int button = 1);
    void click(QPoint global, int button = 1);
    void doubleClick(QPoint global);
    // Presses at from, moves in small steps to to, and releases there.
    void drag(QPoint from, QPoint to);
    // Keys as "Tab", "Return", "space", "F1", "ctrl+q", "shift+Tab": X key
    // names joined by "+", modifiers first (ctrl, shift, alt).
    void key(const QString& combo);

    // Lets the window manager and the application handle what was sent:
    // runs the event loop for ms.
    static void settle(int ms = 120);
    // Runs the event loop until check holds or timeoutMs passed.
    template <typename Check>
    static bool waitUntil(Check check, int timeoutMs = 10000);

    // The window's pixels as the screen shows them (what the X server
    // composed, children and overlays included), without the frame a window
    // manager may have put around it.
    static QImage grab(const QWidget& window);
    // The window manager's name for the window's state atoms
    // (_NET_WM_STATE_FULLSCREEN, ...), read from the server.
    bool hasWindowState(const QWidget& window, const char* atom) const;
    // The size of the icons the window offers the task list (_NET_WM_ICON),
    // as "16x16 32x32 ...", empty when none.
    QString iconSizes(const QWidget& window) const;
    // The window's frame as the window manager placed it (root coordinates).
    QRect frameGeometry(const QWidget& window) const;

  private:
    void sync();

    _XDisplay* display_ = nullptr;
    bool ready_ = false;
    QString problem_;
};

template <typename Check>
bool DesktopSession::waitUntil(Check check, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (check())
            return true;
        settle(20);
    }
    return check();
}

}  // namespace zelvo::test
