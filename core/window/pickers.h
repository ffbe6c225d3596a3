#pragma once

#include <QString>
#include <string>
#include <vector>

class QWidget;

namespace zelvo {

// Modal file pickers owned by the application's main window (null: no
// owner). Paths come back as UTF-8, in the dialog's order; cancelling gives
// an empty result. GUI thread; the dialog runs its own loop until it closes.

// Folders (one) or existing files (several; with the filter
// "Apps de Android (*.apk)" when filterApks is set).
std::vector<std::string> pickFiles(QWidget* owner, const QString& title, bool folders,
                                   bool filterApks = false);

// "Carpeta para las grabaciones": the chosen folder or "".
std::string pickFolder(QWidget* owner);

// "Elegir APK para instalar": the chosen APK files.
std::vector<std::string> pickApks(QWidget* owner);

}  // namespace zelvo
