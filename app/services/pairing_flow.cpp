#include "app/services/pairing_flow.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "app/services/adb.h"
#include "app/services/service_texts.h"

namespace zelvo::app {

namespace {

QString randomString(int length) {
    static const QString kLetters = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    for (int i = 0; i < length; ++i) {
        out += kLetters[QRandomGenerator::system()->bounded(static_cast<int>(kLetters.size()))];
    }
    return out;
}

}  // namespace

QList<MdnsService> readMdns(const QString& text) {
    static const QRegularExpression line(
        R"(^(\S+)\s+(_adb[\w-]*\._tcp)\.?\s+(\d+\.\d+\.\d+\.\d+):(\d+))",
        QRegularExpression::MultilineOption);
    QList<MdnsService> out;
    for (auto it = line.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        bool number = false;
        const int port = m.captured(4).toInt(&number);
        if (number && port > 0 && port < 65536) {  // anyone on the network may announce
            out.append({m.captured(1), m.captured(2), m.captured(3), port});
        }
    }
    return out;
}

PairingFlow::PairingFlow(std::function<void()> onChange, QObject* parent)
    : QObject(parent),
      name_("zelvomirror-" + randomString(8)),
      key_(randomString(12)),
      onChange_(std::move(onChange)) {
    ticker_.setInterval(1000);
    connect(&ticker_, &QTimer::timeout, this, [this] { look(); });
}

PairingFlow::~PairingFlow() {
    close();
}

void PairingFlow::start() {
    ticker_.start();
}

void PairingFlow::close() {
    closed_ = true;
    ticker_.stop();
}

QString PairingFlow::qrText() const {
    return "WIFI:T:ADB;S:" + name_ + ";P:" + key_ + ";;";
}

void PairingFlow::put(QrStep step, const QString& text) {
    step_ = step;
    error_ = text;
    if (!closed_ && onChange_) {
        onChange_();
    }
}

QCoro::Task<QString> PairingFlow::adb(QStringList args, int seconds, QByteArray input) {
    const Adb::RunResult r =
        co_await Adb::run(std::move(args), std::chrono::seconds(seconds), std::move(input));
    if (!r.finished) {
        co_return QString();
    }
    co_return QString::fromUtf8(r.output) + "\n" + QString::fromUtf8(r.error);
}

QCoro::Task<> PairingFlow::look() {
    if (busy_ || closed_) {
        co_return;
    }
    QPointer<PairingFlow> self(this);
    busy_ = true;
    const QStringList args{"mdns", "services"};
    const QString output = co_await adb(args);
    if (!self) {
        co_return;
    }
    for (const MdnsService& s : readMdns(output)) {
        if (s.name == name_ && s.type.contains("pairing")) {
            if (!closed_) {
                ticker_.stop();
                co_await pair(s.target(), key_);
            }
            break;
        }
    }
    if (self) {
        busy_ = false;
    }
}

QCoro::Task<> PairingFlow::pair(QString target, QString key) {
    QPointer<PairingFlow> self(this);
    put(QrStep::pairing);
    // The code goes on adb's standard input, never on a command line that
    // other local users can read in /proc.
    const QStringList pair{"pair", target};
    const QString output = co_await adb(pair, 25, key.toUtf8() + "\n");
    if (!self || closed_) {
        co_return;
    }
    if (!output.contains("Successfully paired")) {
        put(QrStep::error, texts::kDidNotPair);
        co_return;
    }
    put(QrStep::connecting);
    const QString host = target.section(':', 0, 0);
    static const QRegularExpression guidInOutput(R"(guid=(\S+?)\])");
    const QString guid = guidInOutput.match(output).captured(1);

    QStringList alternatives;
    if (!guid.isEmpty()) {
        alternatives << QRegularExpression::escape(guid);
    }
    alternatives << QRegularExpression::escape(host);
    const QRegularExpression listing("^(" + alternatives.join('|') + R"()\S*\s+device)",
                                     QRegularExpression::MultilineOption);

    for (int round = 0; round < kConnectRounds && !closed_; ++round) {
        const QStringList mdns{"mdns", "services"};
        const QList<MdnsService> services = readMdns(co_await adb(mdns));
        if (!self || closed_) {
            co_return;
        }
        const MdnsService* connection = nullptr;
        for (const MdnsService& s : services) {
            if (s.type.contains("connect") &&
                (guid.isEmpty() ? s.ip == host : s.name.startsWith(guid))) {
                connection = &s;
                break;
            }
        }
        const QStringList devices{"devices"};
        const QString list = co_await adb(devices);
        if (!self || closed_) {
            co_return;
        }
        if (listing.match(list).hasMatch()) {
            put(QrStep::ready);
            co_return;
        }
        if (connection) {
            const QStringList connect{"connect", connection->target()};
            const QString r = co_await adb(connect);
            if (!self || closed_) {
                co_return;
            }
            if (r.contains("connected to")) {
                put(QrStep::ready);
                co_return;
            }
        }
        co_await QCoro::sleepFor(std::chrono::seconds(1));
        if (!self) {
            co_return;
        }
    }
    if (!closed_) {
        put(QrStep::error, texts::kDidNotConnect);
    }
}

QCoro::Task<> PairingFlow::withCode(QString address, QString code) {
    static const QRegularExpression addressForm(R"(^(\d{1,3}(?:\.\d{1,3}){3}):(\d{2,5})\z)");
    static const QRegularExpression codeForm(R"(^\d{6}\z)");
    const QString d = address.trimmed();
    const QString c = code.trimmed();
    if (!addressForm.match(d).hasMatch()) {
        put(QrStep::error, texts::kWholeAddressNeeded);
        co_return;
    }
    if (!codeForm.match(c).hasMatch()) {
        put(QrStep::error, texts::kCodeHasSixDigits);
        co_return;
    }
    ticker_.stop();
    co_await pair(d, c);
}

}  // namespace zelvo::app
