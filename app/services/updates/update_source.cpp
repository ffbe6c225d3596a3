#include <QProcess>

#include "app/services/updates/updater.h"
#include "zelvo_version.h"

namespace zelvo::app {

// The update host, its trusted domain and the installer command are set
// when the program is configured (ZELVO_UPDATE_* in CMake).
UpdateSource UpdateSource::fromBuild() {
    UpdateSource source;
    source.manifest = QUrl(QStringLiteral(ZELVO_UPDATE_MANIFEST));
    source.trustedDomain = QStringLiteral(ZELVO_UPDATE_DOMAIN);
    source.runningVersion = QString::fromLatin1(kZelvoVersion);
    source.installCommand = QProcess::splitCommand(QStringLiteral(ZELVO_UPDATE_INSTALLER));
    return source;
}

}  // namespace zelvo::app
