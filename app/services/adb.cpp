#include "app/services/adb.h"

#include <QCoreApplication>
#include <QCoro/QCoroProcess>
#include <QProcess>
#include <memory>

namespace zelvo::app {

QString Adb::exe() {
    return QCoreApplication::applicationDirPath() + "/adb";
}

QCoro::Task<Adb::RunResult> Adb::run(QStringList args, std::chrono::milliseconds limit,
                                     OnTimeout onTimeout) {
    auto process = std::make_unique<QProcess>();
    process->setStandardInputFile(QProcess::nullDevice());
    RunResult r;
    if (!co_await qCoro(*process).start(exe(), args)) {
        co_return r;
    }
    if (!co_await qCoro(*process).waitForFinished(limit)) {
        if (onTimeout == OnTimeout::abandon && process->state() != QProcess::NotRunning) {
            QProcess* detached = process.release();
            QObject::connect(detached, &QProcess::finished, detached, &QObject::deleteLater);
        }
        // A process that must not outlive its limit is killed and reaped here,
        // not left to QProcess's destructor (which warns while it still runs).
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(1000);
        }
        co_return r;
    }
    r.finished = process->exitStatus() == QProcess::NormalExit;
    r.code = process->exitCode();
    r.output = process->readAllStandardOutput();
    r.error = process->readAllStandardError();
    co_return r;
}

QCoro::Task<QString> Adb::outputOf(QStringList args) {
    const RunResult r = co_await run(std::move(args), std::chrono::seconds(8), OnTimeout::kill);
    co_return r.finished&& r.code == 0 ? QString::fromUtf8(r.output) : QString();
}

QCoro::Task<QString> Adb::shell(QString serial, QString command, int seconds) {
    const QStringList args{"-s", serial, "shell", command};
    const RunResult r = co_await run(args, std::chrono::seconds(seconds), OnTimeout::abandon);
    co_return r.finished ? QString::fromUtf8(r.output) : QString();
}

QString Adb::q(const QString& text) {
    QString inside = text;
    inside.replace("'", R"('\'')");
    return "'" + inside + "'";
}

}  // namespace zelvo::app
