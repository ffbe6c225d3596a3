#pragma once

#include <QString>

#include "core/platform/runtime_folder.h"

// Names shared by the host's single-instance check and the plug-in's
// instance server. Both live in the user's private runtime folder, so each
// user has one running program and no other user can pose as it. Empty when
// the user has no private folder: then there is no single-instance check.
namespace zelvo::instance {

// Held by the running program for its whole life.
inline QString lockPath() {
    const QString folder = platform::privateRuntimeFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/ZelvoMirrorApp.lock");
}

// The local socket the running program's core listens on.
inline QString serverPath() {
    const QString folder = platform::privateRuntimeFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/ZelvoCoreMsg");
}

// What a second start writes, one line: the running program comes forward.
inline constexpr char kShowMessage[] = "ZelvoMirrorMostrar\n";

}  // namespace zelvo::instance
