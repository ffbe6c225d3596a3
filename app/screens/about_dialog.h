#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace zelvo::app {

// A free program or font the app uses, as the about dialog credits it.
struct Credit {
    QString name;     // with the version this build uses, when it has one
    QString line;     // authors · licence
    QString project;  // where the project is published
    QString licence;  // the licence text's file (a resource or beside the program)
};

// The credits of this build, in order. The versions are those really in use:
// FFmpeg's and Qt's as loaded now, QCoro's and qrcodegen's as built against;
// adb's is asked of the adb beside the program (`adbVersion`), so its row
// starts without one. The phone-side video server and Space Grotesk are
// credited only when the build ships them.
std::vector<Credit> credits(const QString& adbVersion = {});

// The version in the output of `adb version` ("Version 29.0.6-debian"), or "".
QString readAdbVersion(const QString& output);
// Runs `adb version` beside the program.
QCoro::Task<QString> adbVersion();

// The lines of a licence file, trailing blanks removed; none when it cannot
// be read.
QStringList licenceLines(const QString& file);

// The about dialog over `parent`: the credits, each licence text, and the
// toolkit's own page for the libraries built into it, and the phone-side
// server file in use (its path, or "no instalado"). Returns when closed.
void showAboutDialog(QWidget* parent, const QString& phoneServer);

}  // namespace zelvo::app
