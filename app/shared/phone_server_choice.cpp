#include "app/shared/phone_server_choice.h"

#include <QFileDialog>

#include "app/services/phones_service.h"

namespace zelvo::app {

void choosePhoneServerFile(QWidget* owner, PhonesService& phones) {
    QWidget* window = owner != nullptr ? owner->window() : nullptr;
    auto* dialog = new QFileDialog(window, QStringLiteral("Elegir el servidor del teléfono"));
    dialog->setObjectName("serverFileDialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setWindowModality(Qt::WindowModal);
    PhonesService* service = &phones;
    QObject::connect(dialog, &QFileDialog::fileSelected, service,
                     [service](const QString& path) { service->installPhoneServer(path); });
    dialog->open();
}

QString phoneServerInUse(const PhonesService& phones) {
    const auto& status = phones.phoneServer();
    if (!status) {
        return QStringLiteral("no instalado");
    }
    if (status->usable) {
        return QString::fromStdString(status->path);
    }
    return QStringLiteral("no instalado (") + QString::fromStdString(status->detail) + ")";
}

}  // namespace zelvo::app
