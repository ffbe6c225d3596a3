#pragma once

// Drives zelvo-clipboard-peer (another program on the X display) from a test.
// Every wait runs this process's event loop: while this process owns the
// clipboard, the peer's reads are answered by it.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <optional>

namespace zelvo::test {

class ClipboardPeer {
  public:
    ClipboardPeer() {
        process_.setProgram(QCoreApplication::applicationDirPath() + "/zelvo-clipboard-peer");
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { readLines(); });
        process_.start();
        started_ = process_.waitForStarted(5000) && reply("ready").has_value();
    }
    ~ClipboardPeer() { quit(); }
    ClipboardPeer(const ClipboardPeer&) = delete;
    ClipboardPeer& operator=(const ClipboardPeer&) = delete;

    bool started() const { return started_; }

    // The peer owns the clipboard with `text` (marked private when asked).
    bool set(const QString& text, bool secret = false) {
        send((secret ? "secret " : "set ") + text.toUtf8().toBase64());
        return reply("ok").has_value();
    }
    // What another program reads from the clipboard; nothing when it holds no text.
    std::optional<QString> get() {
        send("get");
        const std::optional<QByteArray> line = reply("text", "none");
        if (!line || *line == "none")
            return std::nullopt;
        return QString::fromUtf8(QByteArray::fromBase64(line->mid(5)));
    }
    // The clipboard texts other programs set, as the peer saw them change.
    const QStringList& changes() const { return changes_; }
    // Waits for the peer to see `count` changes in all.
    bool waitForChanges(qsizetype count, int timeoutMs = 5000) {
        return waitUntil([&] { return changes_.size() >= count; }, timeoutMs);
    }
    // The peer exits: the clipboard loses its owner when the peer held it.
    void quit() {
        if (process_.state() == QProcess::NotRunning)
            return;
        send("quit");
        if (!waitUntil([&] { return process_.state() == QProcess::NotRunning; }, 5000))
            process_.kill();
        process_.waitForFinished(2000);
    }

  private:
    void send(const QByteArray& line) {
        process_.write(line + "\n");
        process_.waitForBytesWritten(5000);
    }
    template <class Condition>
    bool waitUntil(Condition done, int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            process_.waitForReadyRead(5);
        }
        return true;
    }
    std::optional<QByteArray> reply(const QByteArray& word, const QByteArray& other = {}) {
        std::optional<QByteArray> found;
        waitUntil(
            [&] {
                for (qsizetype i = 0; i < replies_.size(); ++i) {
                    const QByteArray& r = replies_[i];
                    if (r.startsWith(word) || (!other.isEmpty() && r == other)) {
                        found = r;
                        replies_.remove(i);
                        return true;
                    }
                }
                return false;
            },
            10000);
        return found;
    }
    void readLines() {
        while (process_.canReadLine()) {
            const QByteArray line = process_.readLine().chopped(1);
            if (line.startsWith("changed "))
                changes_ << QString::fromUtf8(QByteArray::fromBase64(line.mid(8)));
            else if (line == "changed-empty")
                changes_ << QString();
            else
                replies_ << line;
        }
    }

    QProcess process_;
    bool started_ = false;
    QList<QByteArray> replies_;
    QStringList changes_;
};

}  // namespace zelvo::test
