#pragma once

#include <QDir>
#include <QStandardPaths>
#include <QString>

// Names shared by the host's single-instance check and the plug-in's
// instance server. Both live in the user's runtime folder (XDG_RUNTIME_DIR,
// private to the user), so each user has one running program.
namespace zelvo::instance {

// Held by the running program for its whole life.
inline QString lockPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("ZelvoMirrorApp.lock"));
}

// The local socket the running program's core listens on.
inline QString serverPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("ZelvoCoreMsg"));
}

// What a second start writes, one line: the running program comes forward.
inline constexpr char kShowMessage[] = "ZelvoMirrorMostrar\n";

}  // namespace zelvo::instance
