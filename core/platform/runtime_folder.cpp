#include "core/platform/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

namespace zelvo::platform {

bool isPrivateFolder(const QString& path) {
    struct stat info {};
    if (path.isEmpty() || !QDir::isAbsolutePath(path) ||
        ::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return false;
    }
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

QString privateRuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime)) {
        return runtime;
    }
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(cache)) {
        cache = QDir::homePath() + "/.cache";
    }
    const QString own = cache + "/zelvo-mirror-run";
    QDir().mkpath(cache);
    ::mkdir(QFile::encodeName(own).constData(), 0700);  // an existing one is checked below
    return isPrivateFolder(own) ? own : QString();
}

}  // namespace zelvo::platform
