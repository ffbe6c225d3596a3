// Another program on the X display, for clipboard tests: it sets and reads
// the CLIPBOARD selection as any desktop program would, and tells of every
// change another program makes.
//
// Commands, one per line on stdin (texts in base64):
//   set TEXT          own the clipboard with TEXT       -> "ok"
//   secret TEXT       the same, marked as a password manager marks it -> "ok"
//   get               read the clipboard                -> "text TEXT" or "none"
//   quit              exit (the clipboard's owner goes away)
// Unasked: "changed TEXT" (or "changed-empty") each time another program
// changes the clipboard.
#include <unistd.h>

#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <QThread>
#include <QWindow>
#include <cstdio>
#include <string>

namespace {

void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QByteArray encoded(const QString& text) {
    return text.toUtf8().toBase64();
}

// Qt claims the clipboard with the X time of the last event it saw. Right
// after another program's claim that event is the notice of that claim, which
// carries its time: an equal claim the X server takes, but which Qt (here and
// in the other program) ignores as not newer than its own. A desktop program
// copies on a key press, always later; here a change of the window's title,
// a few milliseconds on, gives the copy a time of its own.
void takeFreshTime(QWindow& window) {
    static int stamp = 0;
    QThread::msleep(3);
    window.setTitle(QString::number(++stamp));
    QDeadlineTimer settled(20);
    while (!settled.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void run(const QByteArray& line, QWindow& window) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const qsizetype space = line.indexOf(' ');
    const QByteArray command = space < 0 ? line : line.left(space);
    const QString text =
        QString::fromUtf8(QByteArray::fromBase64(space < 0 ? QByteArray() : line.mid(space + 1)));
    if (command == "set" || command == "secret") {
        takeFreshTime(window);
        auto* data = new QMimeData;
        data->setText(text);
        if (command == "secret")
            data->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
        clipboard->setMimeData(data, QClipboard::Clipboard);
        say("ok");
    } else if (command == "get") {
        const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
        say(data != nullptr && data->hasText() ? "text " + encoded(data->text()) : "none");
    } else if (command == "quit") {
        QGuiApplication::quit();
    }
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QClipboard* clipboard = QGuiApplication::clipboard();
    QObject::connect(clipboard, &QClipboard::dataChanged, [clipboard] {
        if (clipboard->ownsClipboard())
            return;  // our own set
        const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
        if (data != nullptr && data->hasText())
            say("changed " + encoded(data->text()));
        else
            say("changed-empty");
    });
    QWindow window;
    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&pending, &input, &window] {
        char buffer[65536];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            QGuiApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<size_t>(n));
        // A copy turns the event loop (see takeFreshTime): no input meanwhile.
        input.setEnabled(false);
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            run(QByteArray::fromStdString(pending.substr(0, end)), window);
            pending.erase(0, end + 1);
        }
        input.setEnabled(true);
    });
    // A desktop program has a window, and owns the clipboard with the X time
    // of an event it saw before the copy. Without one, Qt fetches a fresh
    // server time at the first copy; a window of this process that writes in
    // the same millisecond then carries an equal time, and Qt (here and in
    // the window's process) ignores an ownership change that is not newer
    // than its own. The window's property changes give this process its
    // first, earlier time.
    window.resize(1, 1);
    window.show();
    QDeadlineTimer settled(100);
    while (!settled.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    say("ready");
    return app.exec();
}
