#include "app/services/adb.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QCoro/QCoroProcess>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <memory>

#include "app/services/phone_text.h"

namespace zelvo::app {

QString Adb::exe() {
    return QCoreApplication::applicationDirPath() + "/adb";
}

namespace {

// Marks every descriptor above stderr close-on-exec in the forked child, so
// adb (and an adb server it starts) inherits none of ours. Marking instead of
// closing keeps QProcess's own start-up pipe working until exec.
void keepOnlyStandardStreams() {
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
}

// Moves what the child wrote on one stream into `into`; false once `into`
// would pass `cap`.
bool collect(QProcess& process, QProcess::ProcessChannel channel, QByteArray& into, qint64 cap) {
    process.setReadChannel(channel);
    const QByteArray chunk = process.readAll();
    if (into.size() + chunk.size() > cap) {
        return false;
    }
    into += chunk;
    return true;
}

}  // namespace

QCoro::Task<Adb::RunResult> Adb::run(QStringList args, std::chrono::milliseconds limit,
                                     QByteArray input, qint64 cap,
                                     std::function<void(std::function<void()>)> onStarted) {
    auto process = std::make_unique<QProcess>();
    process->setChildProcessModifier(keepOnlyStandardStreams);
    if (input.isEmpty()) {
        process->setStandardInputFile(QProcess::nullDevice());
    }
    RunResult r;
    const auto drain = [&r, &process, cap](QProcess::ProcessChannel channel) {
        QByteArray& into = channel == QProcess::StandardOutput ? r.output : r.error;
        if (!r.tooLong && !collect(*process, channel, into, cap)) {
            r.tooLong = true;
            process->kill();
        }
    };
    QObject::connect(process.get(), &QProcess::readyReadStandardOutput, process.get(),
                     [drain] { drain(QProcess::StandardOutput); });
    QObject::connect(process.get(), &QProcess::readyReadStandardError, process.get(),
                     [drain] { drain(QProcess::StandardError); });
    if (!co_await qCoro(*process).start(exe(), args)) {
        co_return r;
    }
    if (onStarted) {
        onStarted([p = QPointer<QProcess>(process.get())] {
            if (p) {
                p->kill();
            }
        });
    }
    if (!input.isEmpty()) {
        process->write(input);
        process->closeWriteChannel();
    }
    const bool ended = co_await qCoro(*process).waitForFinished(limit);
    if (!ended && process->state() != QProcess::NotRunning) {
        // Killed and reaped here, not left to QProcess's destructor (which
        // warns while it still runs).
        process->kill();
        process->waitForFinished(1000);
    }
    process->disconnect();
    if (!ended || r.tooLong) {
        co_return r;
    }
    drain(QProcess::StandardOutput);
    drain(QProcess::StandardError);
    r.finished = !r.tooLong && process->exitStatus() == QProcess::NormalExit;
    r.code = process->exitCode();
    co_return r;
}

QCoro::Task<QString> Adb::outputOf(QStringList args) {
    const RunResult r = co_await run(std::move(args), std::chrono::seconds(8));
    co_return r.finished&& r.code == 0 ? QString::fromUtf8(r.output) : QString();
}

QCoro::Task<QString> Adb::shell(QString serial, QString command, int seconds) {
    const QStringList args{"-s", serial, "shell", command};
    const RunResult r = co_await run(args, std::chrono::seconds(seconds));
    co_return r.finished ? fromPhoneBytes(r.output) : QString();
}

QCoro::Task<std::optional<QString>> Adb::install(
    QString serial, QString apk, std::function<void(std::function<void()>)> onStarted) {
    const QStringList args{"-s", serial, "install", "-r", apk};
    // An install waits for the user's answer on the phone: a day stands for
    // no limit.
    const QByteArray noInput;
    const RunResult r =
        co_await run(args, std::chrono::hours(24), noInput, kOutputCap, std::move(onStarted));
    const QString out = QString::fromUtf8(r.output);
    if (r.finished && r.code == 0 && out.contains("Success")) {
        co_return std::nullopt;
    }
    co_return installText(out + " " + QString::fromUtf8(r.error));
}

QString Adb::installText(const QString& output) {
    static const std::pair<QStringList, const char*> kTexts[] = {
        {{"USER_RESTRICTED"},
         "El teléfono no lo permitió. Acepta el aviso que sale en su pantalla o activa «Instalar "
         "vía USB» en Opciones de desarrollador."},
        {{"UPDATE_INCOMPATIBLE"}, "Ya hay una versión con otra firma. Desinstálala primero."},
        {{"VERSION_DOWNGRADE"}, "El teléfono tiene una versión más nueva."},
        {{"INSUFFICIENT_STORAGE"}, "No hay espacio en el teléfono."},
        {{"OLDER_SDK"}, "La app necesita un Android más nuevo."},
        {{"NO_MATCHING_ABIS"}, "La app no es compatible con este teléfono."},
        {{"INVALID_APK", "PARSE_FAILED", "Failed to parse"},
         "El archivo APK está dañado o no es válido."},
    };
    for (const auto& [markers, text] : kTexts) {
        for (const QString& marker : markers) {
            if (output.contains(marker)) {
                return QString::fromUtf8(text);
            }
        }
    }
    return "No se pudo instalar.";
}

QString Adb::q(const QString& text) {
    QString quoted = "'";
    for (const QChar c : text) {
        if (c == '\'') {
            quoted += R"('\'')";
        } else if (const std::optional<char> byte = rawByteOf(c)) {
            // A byte of a name that is not UTF-8 (see fromPhoneBytes): the
            // phone's printf writes it back, so the command stays UTF-8.
            quoted += QString(R"x('"$(printf '\%1')"')x")
                          .arg(static_cast<unsigned char>(*byte), 3, 8, QChar('0'));
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

QCoro::Task<std::optional<int>> Adb::majorVersion() {
    const QStringList args{"version"};
    const RunResult r = co_await run(args, std::chrono::seconds(8));
    if (!r.finished || r.code != 0) {
        co_return std::nullopt;
    }
    co_return majorVersionIn(QString::fromUtf8(r.output));
}

std::optional<int> Adb::majorVersionIn(const QString& text) {
    // The second line; the first ("Android Debug Bridge version 1.0.41") is
    // the protocol's version, the same from adb 29 to 34.
    static const QRegularExpression line(R"(^Version (\d{1,4})\.\d+)",
                                         QRegularExpression::MultilineOption);
    const auto m = line.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    return m.captured(1).toInt();
}

}  // namespace zelvo::app
