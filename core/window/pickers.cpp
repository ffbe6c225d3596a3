#include "core/window/pickers.h"

#include <QFileDialog>

namespace zelvo {

std::vector<std::string> pickFiles(QWidget* owner, const QString& title, bool folders,
                                   bool filterApks) {
    QFileDialog dialog(owner, title);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (folders) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFiles);
        if (filterApks)
            dialog.setNameFilter(QStringLiteral("Apps de Android (*.apk)"));
    }
    std::vector<std::string> paths;
    if (dialog.exec() != QDialog::Accepted)
        return paths;
    for (const QString& path : dialog.selectedFiles())
        paths.push_back(path.toStdString());
    return paths;
}

std::string pickFolder(QWidget* owner) {
    auto paths = pickFiles(owner, QStringLiteral("Carpeta para las grabaciones"), true);
    return paths.empty() ? std::string() : std::move(paths.front());
}

std::vector<std::string> pickApks(QWidget* owner) {
    return pickFiles(owner, QStringLiteral("Elegir APK para instalar"), false, true);
}

}  // namespace zelvo
