#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>

namespace zelvo::app {

// Runs the adb program that sits beside our executable (never one from PATH).
class Adb {
  public:
    // What to do with a run that outlives its limit.
    enum class OnTimeout { abandon, kill };

    struct RunResult {
        bool finished = false;  // started and ended within the limit
        int code = -1;          // exit code when it ended normally
        QByteArray output;
        QByteArray error;
    };

    static QString exe();

    // Runs adb with `args` (stdin empty), waiting at most `limit`.
    static QCoro::Task<RunResult> run(QStringList args, std::chrono::milliseconds limit,
                                      OnTimeout onTimeout);

    // adb with `args` and the 8-second limit of the phones service: its
    // standard output when it exits with 0, "" otherwise.
    static QCoro::Task<QString> outputOf(QStringList args);

    // `adb -s SERIAL shell COMANDO`: standard output whatever the exit code,
    // "" on timeout or any failure. A run past its limit is left to finish.
    static QCoro::Task<QString> shell(QString serial, QString command, int seconds = 30);

    // The text quoted for the phone's shell: it's -> 'it'\''s'.
    static QString q(const QString& text);
};

}  // namespace zelvo::app
