#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "app/screens/file_pane.h"
#include "app/services/phone_content/folder_listing.h"
#include "app/services/phone_registry.h"

class QLabel;
class QHBoxLayout;
class QVBoxLayout;
class QAbstractButton;

namespace zelvo::app {

class PhonesService;

// The phone folder as the phone pane writes it: /sdcard/DCIM/Camera reads
// "Almacenamiento interno › DCIM › Camera".
QString phoneLocationText(const QString& folder);
// "Pixel 8: 97 GB libres de 128 GB" (decimal gigabytes).
QString storageText(const QString& phoneTitle, const StorageSpace& space);
// The phone folder one level up: the folder up to its last "/".
QString phoneParent(const QString& folder);

// The "Archivos" section: the PC's folders at the left, the current phone's
// shared storage at the right, two arrows between them and the transfer panel
// underneath. Rows move by selecting them and pressing an arrow, or by
// dragging them onto the other pane; both panes list again 600 ms after the
// last of a batch of transfers ends, keeping the selections that still exist.
// The folders shown live on in the phones service.
class FilesScreen : public QWidget {
  public:
    explicit FilesScreen(PhonesService& phones, QWidget* parent = nullptr);

    // Called with every change of the phones service: takes the current
    // phone (a different one resets the phone pane) and updates the texts.
    void refresh();

    FilePane* pcPane() const { return pcPane_; }
    FilePane* phonePane() const { return phonePane_; }
    // The serial of the phone shown, "" without one.
    const QString& shownSerial() const { return serial_; }

    static constexpr int kRefreshDelayMs = 600;

  private:
    QCoro::Task<> start();
    void takePhone();
    QCoro::Task<> openPcFolder(QString folder, bool clear = true);
    QCoro::Task<> openPhoneFolder(QString folder, bool clear = true);
    void sendToPhone(const QList<FolderEntry>& entries);
    void copyToPc(const QList<FolderEntry>& entries);
    void refreshAfterTransfers();
    void updateHeader();
    void updateArrows();
    PhonePtr shownPhone() const;

    PhonesService& phones_;
    QString serial_;  // "" without a phone
    std::optional<StorageSpace> storage_;
    QTimer refreshTimer_;

    QLabel* storageLabel_;
    QHBoxLayout* storageRow_;
    QWidget* storageBar_ = nullptr;
    QVBoxLayout* selectorSlot_;
    QWidget* selector_ = nullptr;
    FilePane* pcPane_;
    FilePane* phonePane_;
    QAbstractButton* toPhone_;
    QAbstractButton* toPc_;
};

}  // namespace zelvo::app
