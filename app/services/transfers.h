#pragma once

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "app/services/file_sync.h"

namespace zelvo::app {

enum class TransferState { waiting, copying, installing, done, failed, cancelled };

// One file job: a copy PC -> phone, a copy phone -> PC, or an APK install.
struct Transfer {
    QString serial;
    QString source;  // a PC path for sends and installs, a phone path for receives
    QString target;  // phone path, PC path, "" for installs; the free name once started
    qint64 total = 0;
    bool toPhone = false;
    bool isApk = false;
    qint64 done = 0;
    double speed = 0;  // smoothed bytes per second
    TransferState state = TransferState::waiting;
    QString error;
    QString refusal;             // why the job is not run at all; it fails with this text
    std::function<void()> stop;  // ends the running step: closes the copy or kills the install

    // The last segment of the source.
    QString name() const;
    // done / total within 0...1; with a total of 0, 1 when done, else 0.
    double fraction() const;
    // waiting, copying or installing.
    bool active() const;
    bool ended() const { return !active(); }
};

using TransferPtr = std::shared_ptr<Transfer>;

// The queue of file jobs between the PC and the phones: one job at a time per
// phone, oldest first, phones in parallel, each copy over its own sync
// connection. Nothing partial is left: a receive writes NAME.zelvoparcial and
// renames it when whole; a failed or cancelled send removes the phone file.
// Emits changed() at once for state changes and at most every 120 ms for
// progress; `finished` once for every job a worker ran.
class Transfers : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMaxListed = 500;
    static constexpr const char* kPartialSuffix = ".zelvoparcial";
    static constexpr const char* kGalleryFolder = "/sdcard/Pictures/Zelvo Mirror";
    static constexpr const char* kDownloadFolder = "/sdcard/Download";

    explicit Transfers(QObject* parent = nullptr);
    ~Transfers() override;

    // Newest first.
    const QList<TransferPtr>& list() const { return list_; }
    bool hasActive() const;
    bool hasActive(const QString& serial) const;

    // PC -> phone: files and folders; without `folder` photos and videos go
    // to the gallery folder, APKs are installed and the rest goes to Download.
    void send(const QString& serial, const QStringList& paths,
              const std::optional<QString>& folder = std::nullopt);
    struct PhoneFile {
        qint64 size = 0;
        QString path;
    };
    // Phone -> PC, into one PC folder under names safe for the PC.
    void fetch(const QString& serial, const QList<PhoneFile>& files, const QString& pcFolder);
    // Phone -> PC: every file under a phone folder, keeping the tree.
    QCoro::Task<> fetchFolder(QString serial, QString phoneFolder, QString pcFolder);

    // How long a copy waits for a phone that sends nothing (tests shorten it).
    void setSilenceLimit(std::chrono::milliseconds limit) { silenceLimit_ = limit; }

    void cancel(const TransferPtr& t);
    // Removes every ended job.
    void clear();

  signals:
    void changed();
    void finished(zelvo::app::TransferPtr t);

  private:
    void enqueue(const QList<TransferPtr>& jobs);
    QCoro::Task<> work(QString serial);
    QCoro::Task<std::optional<QString>> run(TransferPtr t);
    QCoro::Task<std::optional<QString>> receive(TransferPtr t);
    QCoro::Task<std::optional<QString>> sendOne(TransferPtr t);
    QCoro::Task<std::optional<QString>> install(TransferPtr t);
    FileSync::Progress meter(const TransferPtr& t);
    void notify(bool now = false);

    QList<TransferPtr> list_;
    QSet<QString> working_;
    QElapsedTimer lastNotice_;  // invalid until the first notice
    std::chrono::milliseconds silenceLimit_ = FileSync::kSilenceLimit;
};

// A byte count as every screen writes it: "512 B", "2 KB" (1536), "1,5 MB",
// "12 MB", "3,2 GB".
QString sizeText(qint64 bytes);
// Lower-cased text after the last ".", "" without one.
QString extensionOf(const QString& name);
// A phone's file name made safe for the PC's disks (also FAT and NTFS ones):
// first savableName (phone_text.h), then reserved characters and control
// characters become "_", trailing dots and blanks go, reserved device names
// get a leading "_", an empty name becomes "archivo", and a name longer than
// the disks take is shortened keeping its extension.
QString safePcName(const QString& name);
// Why a file chosen to send must not go: a symbolic link goes as the file it
// points to only when that file lies in `folder` (the folder the user sent,
// with its subfolders when `subfolders`; for a file chosen alone, the link's
// own folder), so a link named "foto.jpg" cannot carry a private key away.
// "" when it may go.
QString linkRefusal(const QFileInfo& file, const QString& folder, bool subfolders);
// The most a receive copies of a phone file listed at `listed` bytes: the
// listed size plus a margin for a file still being written (10 %, at least
// 8 MiB).
qint64 receiveLimit(qint64 listed);
// "foto.jpg", 2 -> "foto (2).jpg"; ".nomedia", 2 -> ".nomedia (2)".
QString numberedName(const QString& name, int n);

}  // namespace zelvo::app
