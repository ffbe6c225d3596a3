#include "app/services/file_sync.h"

#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QtEndian>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <utility>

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
constexpr qint64 kFlushEvery = 256 * 1024;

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
    co_await Wake{this};
}

SyncFailure FileSync::ended() const {
    return closed_ ? SyncFailure::cancelled : SyncFailure::connectionLost;
}

bool FileSync::write(const QByteArray& bytes) {
    return !closed_ && socket_->state() == QAbstractSocket::ConnectedState &&
           socket_->write(bytes) == bytes.size();
}

QCoro::Task<bool> FileSync::fill() {
    for (;;) {
        if (closed_) {
            co_return false;
        }
        if (socket_->bytesAvailable() > 0) {
            reader_.feed(socket_->readAll());
            co_return true;
        }
        if (socket_->state() != QAbstractSocket::ConnectedState) {
            co_return false;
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
    socket_->connectToHost(QHostAddress::LocalHost, adbServerPort());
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
                                                          Progress progress) {
    const QByteArray path = phonePath.toUtf8();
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
    const QByteArray spec = phonePath.toUtf8() + ",33188";
    if (spec.size() > 1024) {
        co_return SyncFailure::nameTooLong;
    }
    const auto now = static_cast<quint32>(QDateTime::currentSecsSinceEpoch());
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        co_return pcFailure(errno);
    }
    bool sent = write(syncHeader("SEND", static_cast<quint32>(spec.size())) + spec);
    qint64 total = 0;
    while (sent) {
        // A new array per block: the socket keeps a reference to what it was
        // given until it is written out, so a block is never reused.
        errno = 0;
        const QByteArray block = file.read(kReadSize);
        if (block.isEmpty()) {
            if (file.error() != QFileDevice::NoError) {
                co_return pcFailure(errno);
            }
            break;
        }
        if (closed_) {
            co_return SyncFailure::cancelled;
        }
        total += block.size();
        sent = write(syncHeader("DATA", static_cast<quint32>(block.size()))) && write(block);
        if (sent && total % kFlushEvery == 0) {
            sent = co_await flushed();
        }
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
