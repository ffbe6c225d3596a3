#include "app/services/adb.h"

#include <QCoreApplication>
#include <QCoro/QCoroProcess>
#include <QProcess>
#include <memory>

namespace zelvo::app {

QString Adb::exe() {
    return QCoreApplication::applicationDirPath() + "/adb";
}

QCoro::Task<Adb::Resultado> Adb::ejecutar(QStringList args, std::chrono::milliseconds limite,
                                          AlVencer alVencer) {
    auto proceso = std::make_unique<QProcess>();
    proceso->setStandardInputFile(QProcess::nullDevice());
    Resultado r;
    if (!co_await qCoro(*proceso).start(exe(), args)) {
        co_return r;
    }
    if (!co_await qCoro(*proceso).waitForFinished(limite)) {
        if (alVencer == AlVencer::abandonar && proceso->state() != QProcess::NotRunning) {
            QProcess* suelto = proceso.release();
            QObject::connect(suelto, &QProcess::finished, suelto, &QObject::deleteLater);
        }
        // A process that must not outlive its limit is killed and reaped here,
        // not left to QProcess's destructor (which warns while it still runs).
        if (proceso->state() != QProcess::NotRunning) {
            proceso->kill();
            proceso->waitForFinished(1000);
        }
        co_return r;
    }
    r.terminado = proceso->exitStatus() == QProcess::NormalExit;
    r.codigo = proceso->exitCode();
    r.salida = proceso->readAllStandardOutput();
    r.error = proceso->readAllStandardError();
    co_return r;
}

QCoro::Task<QString> Adb::correr(QStringList args) {
    const Resultado r =
        co_await ejecutar(std::move(args), std::chrono::seconds(8), AlVencer::matar);
    co_return r.terminado&& r.codigo == 0 ? QString::fromUtf8(r.salida) : QString();
}

QCoro::Task<QString> Adb::shell(QString serial, QString comando, int segundos) {
    const QStringList args{"-s", serial, "shell", comando};
    const Resultado r =
        co_await ejecutar(args, std::chrono::seconds(segundos), AlVencer::abandonar);
    co_return r.terminado ? QString::fromUtf8(r.salida) : QString();
}

QString Adb::q(const QString& texto) {
    QString dentro = texto;
    dentro.replace("'", R"('\'')");
    return "'" + dentro + "'";
}

}  // namespace zelvo::app
