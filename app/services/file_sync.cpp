#include "app/services/file_sync.h"

#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QtEndian>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "app/services/phone_text.h"

namespace zelvo::app {

QString syncFailureText(SyncFailure failure) {
    switch (failure) {
        case SyncFailure::notConnected:
            return "El teléfono no está conectado";
        case SyncFailure::connectionLost:
            return "Se perdió la conexión con el teléfono";
        case SyncFailure::unexpectedReply:
            return "Respuesta inesperada del teléfono";
        case SyncFailure::phoneFull:
            return "No hay espacio en el teléfono";
        case SyncFailure::notAllowed:
            return "El teléfono no permite usar esa carpeta";
        case SyncFailure::fileGone:
            return "El archivo ya no está en el teléfono";
        case SyncFailure::refused:
            return "El teléfono rechazó la copia";
        case SyncFailure::nameTooLong:
            return "El nombre del archivo es demasiado largo";
        case SyncFailure::cancelled:
            return "Cancelado";
        case SyncFailure::noAnswer:
            return "El teléfono dejó de enviar el archivo";
        case SyncFailure::grewTooLarge:
            return "El archivo del teléfono no deja de crecer: se detuvo la copia";
        case SyncFailure::pcFull:
            return "No hay espacio en el PC";
        case SyncFailure::pcFile:
            return "No se pudo leer o guardar el archivo en el PC";
    }
    return "No se pudo copiar";
}

SyncFailure failureForMessage(QByteArrayView message) {
    const QString text = QString::fromUtf8(message);
    if (text.contains("No space")) {
        return SyncFailure::phoneFull;
    }
    if (text.contains("ermission") || text.contains("Read-only")) {
        return SyncFailure::notAllowed;
    }
    if (text.contains("No such file")) {
        return SyncFailure::fileGone;
    }
    return SyncFailure::refused;
}

QByteArray syncHeader(const char (&id)[5], quint32 value) {
    QByteArray out(id, 4);
    out.resize(8);
    qToLittleEndian(value, out.data() + 4);
    return out;
}

QByteArray serviceRequest(const QString& text) {
    const QByteArray body = text.toUtf8();
    return QByteArray::number(body.size(), 16).rightJustified(4, '0') + body;
}

quint16 adbServerPort() {
    const char* env = std::getenv("ANDROID_ADB_SERVER_PORT");
    if (env != nullptr) {
        const std::string_view text(env);
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc() && end == text.data() + text.size() && value > 0 && value < 65536) {
            return static_cast<quint16>(value);
        }
    }
    return 5037;
}

// ---------------------------------------------------------------- reader

void SyncReplyReader::feed(QByteArray bytes) {
    if (pos_ >= buffer_.size()) {
        buffer_ = std::move(bytes);  // the usual case: nothing left over, no copy
    } else {
        buffer_.remove(0, pos_);
        buffer_.append(bytes);
    }
    pos_ = 0;
}

std::optional<QByteArray> SyncReplyReader::take(qsizetype n) {
    if (buffered() < n) {
        return std::nullopt;
    }
    QByteArray out = buffer_.mid(pos_, n);
    pos_ += n;
    return out;
}

std::optional<std::pair<QByteArray, quint32>> SyncReplyReader::header() {
    if (buffered() < 8) {
        return std::nullopt;
    }
    const char* at = buffer_.constData() + pos_;
    pos_ += 8;
    return std::pair{QByteArray(at, 4), qFromLittleEndian<quint32>(at + 4)};
}

SyncReplyReader::Step SyncReplyReader::failureStep() {
    if (buffered() < remaining_) {
        return {};
    }
    const QByteArrayView message(buffer_.constData() + pos_, remaining_);
    pos_ += remaining_;
    state_ = State::header;
    return {Step::failed, {}, failureForMessage(message)};
}

SyncReplyReader::Step SyncReplyReader::nextReceive() {
    for (;;) {
        if (state_ == State::message) {
            return failureStep();
        }
        if (state_ == State::data) {
            if (remaining_ == 0) {
                state_ = State::header;
                continue;
            }
            const qsizetype n = std::min<qsizetype>(buffered(), remaining_);
            if (n == 0) {
                return {};
            }
            const QByteArrayView piece(buffer_.constData() + pos_, n);
            pos_ += n;
            remaining_ -= static_cast<quint32>(n);
            return {Step::data, piece, SyncFailure::refused};
        }
        const auto h = header();
        if (!h) {
            return {};
        }
        if (h->first == "DONE") {
            return {Step::done, {}, SyncFailure::refused};
        }
        if (h->first == "DATA") {
            if (h->second > kMaxData) {
                return {Step::failed, {}, SyncFailure::unexpectedReply};
            }
            state_ = State::data;
            remaining_ = h->second;
            continue;
        }
        state_ = State::message;
        remaining_ = std::min(h->second, kMaxMessage);
    }
}

SyncReplyReader::Step SyncReplyReader::nextSendReply() {
    if (state_ == State::message) {
        return failureStep();
    }
    const auto h = header();
    if (!h) {
        return {};
    }
    if (h->first == "OKAY") {
        return {Step::done, {}, SyncFailure::refused};
    }
    state_ = State::message;
    remaining_ = std::min(h->second, kMaxMessage);
    return failureStep();
}

// ---------------------------------------------------------------- connection

namespace {

SyncFailure pcFailure(int error) {
    return error == ENOSPC || error == EDQUOT ? SyncFailure::pcFull : SyncFailure::pcFile;
}

constexpr qint64 kReadSize = 64 * 1024;
constexpr qint64 kSendBuffer = 128 * 1024;
// One read from the socket: a few DATA blocks at a time.
constexpr qint64 kReceiveChunk = 256 * 1024;
// While the kernel keeps taking or giving data without a wait, the copy still
// lets the event loop run this often, so the program stays responsive.
constexpr qint64 kTurnEvery = 1024 * 1024;

}  // namespace

FileSync::FileSync(QObject* parent) : QObject(parent), socket_(std::make_unique<QTcpSocket>()) {
    // Data in and data out come from the event loop: the waiting copy goes
    // on at once. State changes may come from inside abort(): those wait for
    // the next turn of the loop.
    const auto resume = [this] {
        if (const auto waiting = std::exchange(waiting_, {})) {
            waiting.resume();
        }
    };
    connect(socket_.get(), &QTcpSocket::readyRead, this, resume);
    connect(socket_.get(), &QTcpSocket::bytesWritten, this, resume);
    const auto wake = [this] { wakeLater(); };
    silence_ = new QTimer(this);
    silence_->setSingleShot(true);
    connect(silence_, &QTimer::timeout, this, [this] {
        silent_ = true;
        wakeLater();
    });
    connect(socket_.get(), &QTcpSocket::stateChanged, this, wake);
    connect(socket_.get(), &QTcpSocket::errorOccurred, this, wake);
}

FileSync::~FileSync() {
    socket_->disconnect(this);
    socket_->abort();
    // A copy may end, and its owner drop it, inside one of the socket's own
    // signals: the socket goes once that signal has returned.
    socket_.release()->deleteLater();
}

void FileSync::close() {
    if (closed_) {
        return;
    }
    closed_ = true;
    socket_->abort();
    wakeLater();
}

void FileSync::wakeLater() {
    if (wakePosted_) {
        return;
    }
    wakePosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            wakePosted_ = false;
            if (const auto waiting = std::exchange(waiting_, {})) {
                waiting.resume();
            }
        },
        Qt::QueuedConnection);
}

struct FileSync::Wake {
    FileSync* sync;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) noexcept { sync->waiting_ = waiting; }
    void await_resume() const noexcept {}
};

QCoro::Task<> FileSync::nextEvent() {
    sinceTurn_ = 0;
    co_await Wake{this};
}

QCoro::Task<> FileSync::giveTurn() {
    wakeLater();
    co_await nextEvent();
}

bool FileSync::turnDue(qint64 bytes) {
    sinceTurn_ += bytes;
    return sinceTurn_ >= kTurnEvery;
}

SyncFailure FileSync::ended() const {
    if (closed_) {
        return SyncFailure::cancelled;
    }
    return silent_ ? SyncFailure::noAnswer : SyncFailure::connectionLost;
}

bool FileSync::write(QByteArrayView bytes) {
    return !closed_ && socket_->state() == QAbstractSocket::ConnectedState &&
           socket_->write(bytes.data(), bytes.size()) == bytes.size();
}

QCoro::Task<bool> FileSync::fill() {
    for (;;) {
        if (closed_) {
            co_return false;
        }
        // The socket is unbuffered: this reads straight from the kernel into
        // the array the reader then keeps, with no copy in between. A wake
        // with nothing to read keeps the array for the next one.
        if (incoming_.isEmpty()) {
            incoming_ = QByteArray(kReceiveChunk, Qt::Uninitialized);
        }
        const qint64 n = socket_->read(incoming_.data(), incoming_.size());
        if (n > 0) {
            silence_->stop();
            incoming_.truncate(n);
            reader_.feed(std::exchange(incoming_, {}));
            if (turnDue(n)) {
                co_await giveTurn();
            }
            co_return true;
        }
        if (n < 0 || silent_ || socket_->state() != QAbstractSocket::ConnectedState) {
            co_return false;
        }
        if (!silence_->isActive()) {
            silence_->start(silenceLimit_);
        }
        co_await nextEvent();
    }
}

QCoro::Task<bool> FileSync::flushed() {
    while (socket_->bytesToWrite() > 0) {
        if (closed_ || socket_->state() != QAbstractSocket::ConnectedState) {
            co_return false;
        }
        co_await nextEvent();
    }
    co_return !closed_;
}

QCoro::Task<std::optional<SyncFailure>> FileSync::service(QString text) {
    if (!write(serviceRequest(text))) {
        co_return SyncFailure::notConnected;
    }
    std::optional<QByteArray> answer;
    while (!(answer = reader_.take(4))) {
        if (!co_await fill()) {
            co_return closed_ ? SyncFailure::cancelled : SyncFailure::notConnected;
        }
    }
    if (*answer != "OKAY") {
        co_return SyncFailure::notConnected;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<SyncFailure>> FileSync::open(QString serial) {
    // Unbuffered: reads and writes go straight to the kernel; Qt keeps only
    // what the kernel did not take yet.
    socket_->connectToHost(QHostAddress::LocalHost, adbServerPort(),
                           QIODevice::ReadWrite | QIODevice::Unbuffered);
    while (socket_->state() != QAbstractSocket::ConnectedState) {
        if (closed_) {
            co_return SyncFailure::cancelled;
        }
        if (socket_->state() == QAbstractSocket::UnconnectedState) {
            co_return SyncFailure::notConnected;
        }
        co_await nextEvent();
    }
    // Requests and small answers go out at once rather than wait for Nagle.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // A fixed send buffer (the kernel would grow it to megabytes): the
    // progress of a send counts what left the program, so it stays within
    // this much of what the phone took.
    socket_->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, int(kSendBuffer));
    auto failure = co_await service("host:transport:" + serial);
    if (!failure) {
        failure = co_await service("sync:");
    }
    if (failure) {
        close();
    }
    co_return failure;
}

// RECV path, then DATA blocks until DONE:
//   -> "RECV" 0c000000 "/sdcard/a.txt"
//   <- "DATA" 05000000 "hello" "DONE" 00000000
QCoro::Task<std::optional<SyncFailure>> FileSync::receive(QString phonePath, QString localPath,
                                                          Progress progress,
                                                          std::optional<qint64> limit) {
    const QByteArray path = toPhoneBytes(phonePath);
    QFile file(localPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        co_return pcFailure(errno);
    }
    if (!write(syncHeader("RECV", static_cast<quint32>(path.size())) + path)) {
        co_return ended();
    }
    qint64 total = 0;
    for (;;) {
        const SyncReplyReader::Step step = reader_.nextReceive();
        switch (step.kind) {
            case SyncReplyReader::Step::data:
                errno = 0;
                if (file.write(step.bytes.data(), step.bytes.size()) != step.bytes.size()) {
                    co_return pcFailure(errno);
                }
                total += step.bytes.size();
                if (limit && total > *limit) {
                    co_return SyncFailure::grewTooLarge;
                }
                if (progress) {
                    progress(total);
                }
                break;
            case SyncReplyReader::Step::done:
                co_return std::nullopt;
            case SyncReplyReader::Step::failed:
                co_return step.failure;
            case SyncReplyReader::Step::needMore:
                if (!co_await fill()) {
                    co_return ended();
                }
                break;
        }
    }
}

// SEND "path,33188", DATA blocks, DONE with the time; the phone answers OKAY:
//   -> "SEND" 12000000 "/sdcard/a.txt,33188" "DATA" 05000000 "hello" "DONE" <time>
//   <- "OKAY" 00000000
QCoro::Task<std::optional<SyncFailure>> FileSync::send(QString localPath, QString phonePath,
                                                       Progress progress) {
    const QByteArray spec = toPhoneBytes(phonePath) + ",33188";
    if (spec.size() > 1024) {
        co_return SyncFailure::nameTooLong;
    }
    const auto now = static_cast<quint32>(QDateTime::currentSecsSinceEpoch());
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        co_return pcFailure(errno);
    }
    bool sent = write(syncHeader("SEND", static_cast<quint32>(spec.size())) + spec);
    // One array for every block, its DATA header in front: the socket copies
    // only what the kernel did not take at once, so it can be reused.
    QByteArray block(8 + kReadSize, Qt::Uninitialized);
    qint64 total = 0;
    while (sent) {
        errno = 0;
        const qint64 n = file.read(block.data() + 8, kReadSize);
        if (n < 0) {
            co_return pcFailure(errno);
        }
        if (n == 0) {
            break;
        }
        if (closed_) {
            co_return SyncFailure::cancelled;
        }
        qToLittleEndian(static_cast<quint32>(n), block.data() + 4);
        std::memcpy(block.data(), "DATA", 4);
        sent = write(QByteArrayView(block.constData(), 8 + n));
        // Once the kernel's buffer is full, wait until it took the rest: what
        // the progress shows has left the program.
        if (sent && socket_->bytesToWrite() > 0) {
            sent = co_await flushed();
        } else if (sent && turnDue(n)) {
            co_await giveTurn();
        }
        total += n;
        if (sent && progress) {
            progress(total);
        }
    }
    if (sent) {
        sent = write(syncHeader("DONE", now));
    }
    if (sent) {
        sent = co_await flushed();
    }
    if (!sent && closed_) {
        co_return SyncFailure::cancelled;
    }
    // A phone that refuses the file answers FAIL and may drop the connection
    // before taking the rest: its reason is still read.
    const std::optional<SyncFailure> reply = co_await sendReply();
    co_return reply;
}

QCoro::Task<std::optional<SyncFailure>> FileSync::sendReply() {
    for (;;) {
        const SyncReplyReader::Step step = reader_.nextSendReply();
        if (step.kind == SyncReplyReader::Step::done) {
            co_return std::nullopt;
        }
        if (step.kind == SyncReplyReader::Step::failed) {
            co_return step.failure;
        }
        if (!co_await fill()) {
            co_return ended();
        }
    }
}

}  // namespace zelvo::app
