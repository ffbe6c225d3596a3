#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;

namespace zelvo::app {

// Why a file copy through the adb server's sync service stopped. The first
// kinds come from the phone side, the last two from the PC's own files; each
// has one Spanish text (syncFailureText) that the transfers show unchanged.
enum class SyncFailure {
    notConnected,     // the adb server did not take the phone or the sync service
    connectionLost,   // the connection ended in the middle of an answer
    unexpectedReply,  // a DATA block longer than the protocol allows
    phoneFull,        // FAIL "... No space left on device"
    notAllowed,       // FAIL "... Permission denied" / "Read-only file system"
    fileGone,         // FAIL "... No such file or directory"
    refused,          // any other FAIL
    nameTooLong,      // the SEND spec passes 1024 bytes; nothing was sent
    cancelled,        // close() was called while the copy ran
    noAnswer,         // the phone sent nothing for the silence limit (a pipe nobody writes)
    grewTooLarge,     // a received file ran past the size the phone listed, plus a margin
    pcFull,           // writing the PC file found the disk full
    pcFile,           // the PC file could not be opened, read or written
};

QString syncFailureText(SyncFailure failure);
// The failure a FAIL answer's message stands for.
SyncFailure failureForMessage(QByteArrayView message);

// An 8-byte request or answer header: the 4-character id, then a 32-bit
// little-endian number.
//   syncHeader("RECV", 12) -> "RECV" 0c 00 00 00
QByteArray syncHeader(const char (&id)[5], quint32 value);

// The adb server's service request: 4 lower-case hex digits of the UTF-8
// length, then the text.   "sync:" -> "0005sync:"
QByteArray serviceRequest(const QString& text);

// The adb server's port: ANDROID_ADB_SERVER_PORT when it holds a valid port,
// otherwise 5037.
quint16 adbServerPort();

// Reads the answers of the sync service from the bytes the socket delivered,
// chunk by chunk, without ever allocating by a length the phone sent: DATA
// content is handed out as it arrives, a FAIL message is kept up to 4096
// bytes, a DATA block over 1 MiB is refused.
class SyncReplyReader {
  public:
    static constexpr quint32 kMaxData = 1024 * 1024;
    static constexpr quint32 kMaxMessage = 4096;

    struct Step {
        enum Kind { needMore, data, done, failed } kind = needMore;
        QByteArrayView bytes;  // data: valid until the next feed()
        SyncFailure failure = SyncFailure::refused;
    };

    void feed(QByteArray bytes);
    qsizetype buffered() const { return buffer_.size() - pos_; }

    // Exactly n bytes, or nothing while fewer are buffered.
    std::optional<QByteArray> take(qsizetype n);

    // The answer to RECV: DATA pieces, then done; a FAIL (any other id) or an
    // oversized block fails.
    Step nextReceive();
    // The answer after DONE: "OKAY" is done, anything else fails.
    Step nextSendReply();

  private:
    enum class State { header, data, message };
    // Reads a header; nullopt when fewer than 8 bytes are buffered.
    std::optional<std::pair<QByteArray, quint32>> header();
    Step failureStep();

    QByteArray buffer_;
    qsizetype pos_ = 0;
    State state_ = State::header;
    quint32 remaining_ = 0;
};

// One file copied to or from a phone over a connection of its own to the adb
// server's sync service (the connection is never reused). Everything runs on
// the event loop of the thread that made it; close() may be called from there
// while a copy waits, and the copy then ends as cancelled.
//
//   FileSync sync;
//   if (auto failure = co_await sync.open(serial)) ...
//   if (auto failure = co_await sync.receive("/sdcard/a.jpg", "/tmp/a.jpg", onProgress)) ...
class FileSync : public QObject {
  public:
    // Called with the total bytes copied so far.
    using Progress = std::function<void(qint64)>;

    explicit FileSync(QObject* parent = nullptr);
    ~FileSync() override;

    // Connects to the adb server, selects the phone and starts the sync service.
    QCoro::Task<std::optional<SyncFailure>> open(QString serial);
    // Phone -> PC: the local file is truncated first; on a failure it holds
    // what arrived (removing it is the caller's concern). More than `limit`
    // bytes (when given) end the copy: a phone file listed with one size may
    // be an endless device behind a link.
    QCoro::Task<std::optional<SyncFailure>> receive(QString phonePath, QString localPath,
                                                    Progress progress,
                                                    std::optional<qint64> limit = std::nullopt);
    // PC -> phone, streamed in 64 KiB reads, each waiting while the kernel's
    // send buffer is full; the file on the phone gets the current time.
    QCoro::Task<std::optional<SyncFailure>> send(QString localPath, QString phonePath,
                                                 Progress progress);
    // A wait for the phone longer than this ends the copy (noAnswer).
    void setSilenceLimit(std::chrono::milliseconds limit) { silenceLimit_ = limit; }
    static constexpr std::chrono::milliseconds kSilenceLimit{30000};

    // Drops the connection at once; a waiting copy ends. Harmless twice.
    void close();
    bool closed() const { return closed_; }

  private:
    struct Wake;
    // Something happened on the socket: the waiting copy goes on, on the next
    // turn of the event loop (never inside a socket signal or inside close()).
    void wakeLater();
    // Waits for the next wake.
    QCoro::Task<> nextEvent();
    // One turn of the event loop in the middle of a long copy; turnDue()
    // counts the bytes moved since the last wait and says when one is due.
    QCoro::Task<> giveTurn();
    bool turnDue(qint64 bytes);
    // Moves what the socket received into the reader; false once nothing more
    // can come.
    QCoro::Task<bool> fill();
    QCoro::Task<bool> flushed();
    bool write(QByteArrayView bytes);
    QCoro::Task<std::optional<SyncFailure>> service(QString text);
    QCoro::Task<std::optional<SyncFailure>> sendReply();
    SyncFailure ended() const;

    std::unique_ptr<QTcpSocket> socket_;
    SyncReplyReader reader_;
    QByteArray incoming_;  // the next array fill() reads into
    bool closed_ = false;
    bool silent_ = false;  // the silence limit passed
    std::chrono::milliseconds silenceLimit_ = kSilenceLimit;
    QTimer* silence_;  // child
    std::coroutine_handle<> waiting_;
    bool wakePosted_ = false;
    qint64 sinceTurn_ = 0;
};

}  // namespace zelvo::app
