#include "core/window/start_at_login.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace zelvo {
namespace {

// Inside a quoted Exec argument ", `, $ and \ are escaped with a backslash;
// % is a field code unless doubled. The value as a whole is then a desktop
// string, where each backslash is escaped once more.
QString quotedExecArgument(const QString& argument) {
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    return u'"' + quoted + u'"';
}

bool hasControlCharacters(const QString& text) {
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

}  // namespace

QString autostartEntryPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("autostart/zelvo-mirror.desktop"));
}

QString autostartEntry(const QString& programPath) {
    if (programPath.isEmpty() || hasControlCharacters(programPath))
        return {};
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Zelvo Mirror\n"
               "Exec=%1 --bandeja\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n")
        .arg(quotedExecArgument(programPath));
}

bool setStartAtLogin(bool on, const QString& programPath) {
    const QString path = autostartEntryPath();
    if (!on)
        return !QFileInfo::exists(path) || QFile::remove(path);
    const QString entry = autostartEntry(programPath);
    if (entry.isEmpty() || !QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(entry.toUtf8());
    return file.commit();
}

QString runningProgramPath() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

}  // namespace zelvo
