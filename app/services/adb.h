#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace zelvo::app {

// Runs the adb program that sits beside our executable (never one from PATH).
class Adb {
  public:
    struct RunResult {
        bool finished = false;  // started and ended within the limit and the cap
        bool tooLong = false;   // wrote more than the cap, so it was killed
        int code = -1;          // exit code when it ended normally
        QByteArray output;
        QByteArray error;
    };

    // What a run keeps of each output stream unless its caller asks for more.
    static constexpr qint64 kOutputCap = 1024 * 1024;

    static QString exe();

    // Runs adb with `args`, `input` on its standard input (then end of file).
    // A run that outlives `limit`, or writes more than `cap` bytes on either
    // stream, is killed; nothing it wrote past that is kept. The child gets
    // only stdin, stdout and stderr, never another descriptor of ours.
    // `onStarted` receives an action that kills the started child (a cancel).
    static QCoro::Task<RunResult> run(QStringList args, std::chrono::milliseconds limit,
                                      QByteArray input = {}, qint64 cap = kOutputCap,
                                      std::function<void(std::function<void()>)> onStarted = {});

    // adb with `args` and the 8-second limit of the phones service: its
    // standard output when it exits with 0, "" otherwise.
    static QCoro::Task<QString> outputOf(QStringList args);

    // `adb -s SERIAL shell COMMAND`: standard output whatever the exit code,
    // "" on timeout or any failure.
    static QCoro::Task<QString> shell(QString serial, QString command, int seconds = 30);

    // `adb -s SERIAL install -r APK`: nothing when the phone answered
    // "Success", otherwise the user text for its refusal (installText).
    // `onStarted` receives the action that kills the install (a cancel).
    static QCoro::Task<std::optional<QString>> install(
        QString serial, QString apk, std::function<void(std::function<void()>)> onStarted);
    // The user text for an install's refusal, from both outputs.
    static QString installText(const QString& output);

    // The major version adb reports (`adb version`), unset when it cannot be
    // run or says something else.
    static QCoro::Task<std::optional<int>> majorVersion();
    // The major version in the text of `adb version`: "Version 34.0.5-debian" -> 34.
    static std::optional<int> majorVersionIn(const QString& text);
    // Wireless pairing (`pair`, `mdns services`, TLS connections) came with adb 30.
    static constexpr int kFirstWithPairing = 30;

    // The text quoted for the phone's shell: it's -> 'it'\''s'. A byte kept
    // from a name that is not UTF-8 is written with printf:
    //   u"a\xDCE9" -> 'a'"$(printf '\351')"''
    static QString q(const QString& text);
};

}  // namespace zelvo::app
