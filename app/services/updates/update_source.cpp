#include <QProcess>

#include "app/services/updates/updater.h"
#include "zelvo_version.h"

namespace zelvo::app {

// The update host, its trusted domain, the installer command and the key
// packages are signed with are set when the program is configured
// (ZELVO_UPDATE_* in CMake).
UpdateSource UpdateSource::fromBuild() {
    UpdateSource source;
    source.manifest = QUrl(QStringLiteral(ZELVO_UPDATE_MANIFEST));
    source.trustedDomain = QStringLiteral(ZELVO_UPDATE_DOMAIN);
    source.runningVersion = QString::fromLatin1(kZelvoVersion);
    source.installCommand = QProcess::splitCommand(QStringLiteral(ZELVO_UPDATE_INSTALLER));
    source.packageKey = QByteArray::fromBase64(QByteArrayLiteral(ZELVO_UPDATE_PUBLIC_KEY));
    return source;
}

}  // namespace zelvo::app
