#pragma once

#include <stdlib.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace zelvo::test {

// Home, configuration, cache, data and runtime folders of the program under
// test, private to one test, so the user's settings and lock are never touched.
// The environment variables are set for this process and its children.
class PrivateHome {
  public:
    PrivateHome() {
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "HOME"}) {
            const QString path = dir_.filePath(QString::fromLatin1(name));
            QDir().mkpath(path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            ::setenv(name, path.toLocal8Bit().constData(), 1);
        }
    }

    // A path inside it; the folders above are named after their variables
    // ("XDG_CONFIG_HOME/autostart", say).
    QString filePath(const QString& name) const { return dir_.filePath(name); }

  private:
    QTemporaryDir dir_;
};

}  // namespace zelvo::test
