#include "tests/support/desktop_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <vector>

// After Qt: Xlib's macros (KeyPress, None, ...) would clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace zelvo::test {
namespace {

// The window a property of `window` names, 0 when it has none (or the
// window is gone).
Window windowProperty(Display* display, Window window, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 1, False, AnyPropertyType,
                                          &type, &format, &count, &after, &data);
    Window named = 0;
    if (status == Success && data != nullptr && count == 1 && format == 32)
        named = *reinterpret_cast<const Window*>(data);
    if (data)
        XFree(data);
    return named;
}

// A window manager that has gone leaves its announcement behind; only one
// whose check window still exists and names itself runs (EWMH).
bool managerRunning(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Window announced = windowProperty(display, XDefaultRootWindow(display), check);
    return announced != 0 && windowProperty(display, announced, check) == announced;
}

// Requests about windows that are gone answer with errors; they must not
// end the test.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// The window manager, started by the first desktop test of the process and
// stopped when the application ends.
QProcess* runningManager = nullptr;

void stopManager() {
    if (!runningManager)
        return;
    runningManager->terminate();
    if (!runningManager->waitForFinished(3000)) {
        runningManager->kill();
        runningManager->waitForFinished(1000);
    }
    delete runningManager;
    runningManager = nullptr;
}

// The window manager's frame around a client is the client's ancestor just
// below the root.
Window topLevelOf(Display* display, Window window) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    while (XQueryTree(display, window, &root, &parent, &children, &count)) {
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            return window;
        window = parent;
    }
    return window;
}

}  // namespace

DesktopSession::DesktopSession() {
    XSetErrorHandler(ignoreErrors);
    display_ = XOpenDisplay(nullptr);
    if (!display_) {
        problem_ = "no X display";
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
        problem_ = "the X server has no test extension";
        return;
    }
    if (!managerRunning(display_)) {
        if (runningManager) {
            problem_ = "the window manager of an earlier test has gone";
            return;
        }
        const QString openbox = QStandardPaths::findExecutable("openbox");
        if (openbox.isEmpty()) {
            problem_ = "openbox is not installed (scripts/setup installs it)";
            return;
        }
        runningManager = new QProcess;
        runningManager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        runningManager->setStandardOutputFile(QProcess::nullDevice());
        const QStringList arguments{"--sm-disable"};
        runningManager->start(openbox, arguments);
        // Stopped when the application ends (tests share it within a process).
        qAddPostRoutine(stopManager);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000 && !managerRunning(display_))
            QThread::msleep(20);
    } else if (!runningManager) {
        problem_ = "another window manager runs on this display";
        return;
    }
    ready_ = managerRunning(display_);
    if (!ready_)
        problem_ = "openbox did not take the display";
    settle(50);
}

DesktopSession::~DesktopSession() {
    if (display_) {
        // Nothing stays pressed for the next test.
        for (unsigned button = 1; button <= 3; ++button)
            XTestFakeButtonEvent(display_, button, False, CurrentTime);
        XSync(display_, False);
        XCloseDisplay(display_);
    }
}

void DesktopSession::sync() {
    XSync(display_, False);
}

void DesktopSession::settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    QCoreApplication::processEvents();
}

void DesktopSession::moveTo(QPoint global) {
    // XTEST counts physical pixels of the root window.
    const qreal ratio = qGuiApp->primaryScreen()->devicePixelRatio();
    XTestFakeMotionEvent(display_, -1, qRound(global.x() * ratio), qRound(global.y() * ratio),
                         CurrentTime);
    sync();
    settle(30);
}

void DesktopSession::press(int button) {
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
    sync();
    settle(30);
}

void DesktopSession::release(int button) {
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
    sync();
    settle(30);
}

void DesktopSession::click(QPoint global, int button) {
    moveTo(global);
    press(button);
    release(button);
    settle();
}

void DesktopSession::doubleClick(QPoint global) {
    moveTo(global);
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        sync();
        settle(40);
    }
    settle();
}

void DesktopSession::drag(QPoint from, QPoint to) {
    moveTo(from);
    press();
    constexpr int kSteps = 12;
    for (int i = 1; i <= kSteps; ++i)
        moveTo(from + (to - from) * i / kSteps);
    settle(60);
    release();
    settle();
}

void DesktopSession::key(const QString& combo) {
    std::vector<KeyCode> codes;
    for (const QString& part : combo.split('+')) {
        QString name = part;
        if (name == "ctrl")
            name = "Control_L";
        else if (name == "shift")
            name = "Shift_L";
        else if (name == "alt")
            name = "Alt_L";
        const KeySym sym = XStringToKeysym(name.toLatin1().constData());
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
        if (code == 0)
            return;  // an unknown name sends nothing; the test's check then fails
        codes.push_back(code);
    }
    for (KeyCode code : codes)
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(display_, *it, False, CurrentTime);
    sync();
    settle();
}

QImage DesktopSession::grab(const QWidget& window) {
    QScreen* screen = window.screen();
    const QRect inside = window.geometry();  // without a window manager's frame
    return screen->grabWindow(0, inside.x(), inside.y(), inside.width(), inside.height()).toImage();
}

bool DesktopSession::hasWindowState(const QWidget& window, const char* atom) const {
    const Atom wanted = XInternAtom(display_, atom, False);
    const Atom stateAtom = XInternAtom(display_, "_NET_WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display_, static_cast<Window>(window.winId()), stateAtom, 0, 64, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i)
            found = found || atoms[i] == wanted;
        XFree(data);
    }
    return found;
}

QString DesktopSession::iconSizes(const QWidget& window) const {
    const Atom iconAtom = XInternAtom(display_, "_NET_WM_ICON", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QStringList sizes;
    if (XGetWindowProperty(display_, static_cast<Window>(window.winId()), iconAtom, 0,
                           16 * 1024 * 1024, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        // Width, height, then width × height pixels, for each size; Xlib
        // hands 32-bit items as longs.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        unsigned long at = 0;
        while (at + 2 <= count) {
            const unsigned long w = items[at], h = items[at + 1];
            sizes << QString("%1x%2").arg(w).arg(h);
            at += 2 + w * h;
        }
        XFree(data);
    }
    return sizes.join(' ');
}

QRect DesktopSession::frameGeometry(const QWidget& window) const {
    const Window frame = topLevelOf(display_, static_cast<Window>(window.winId()));
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, frame, &attributes);
    return {attributes.x, attributes.y, attributes.width, attributes.height};
}

}  // namespace zelvo::test
