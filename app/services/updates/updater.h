#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

#include "app/services/updates/https_fetch.h"
#include "app/services/updates/update_offer.h"

class QNetworkAccessManager;
class QNetworkRequest;

namespace zelvo::app {

// Where updates come from and how they are installed: build settings
// (update_source.cpp), which tests replace.
struct UpdateSource {
    QUrl manifest;          // https, path "/zelvomirror/version.json"
    QString trustedDomain;  // downloads and redirects must stay inside it
    QString runningVersion;
    // The package installer, run detached and without questions; the
    // downloaded package's path is added as its last argument.
    QStringList installCommand;
    // The Ed25519 public key (DER) packages must be signed with: the
    // signature is the file at the package's address + ".sig". Empty: the
    // manifest's digest is the only check.
    QByteArray packageKey;
    // Authorities trusted besides the system's (a test's own).
    QList<QSslCertificate> extraAuthorities;
    // Limits: the longest wait for a response head and between chunks, and
    // the largest package.
    std::chrono::milliseconds headWait{20000};
    std::chrono::milliseconds manifestChunkWait{20000};
    std::chrono::milliseconds packageChunkWait{60000};
    qint64 packageCap = 629145600;  // 600 MiB

    static UpdateSource fromBuild();
    bool checksSignatures() const { return !packageKey.isEmpty(); }
};

// What the about dialog says of how packages are checked.
QString describeChecks(const UpdateSource& source);

// Why a download failed; its text (describe) is shown by the update notice.
enum class DownloadFailure {
    unexpectedResponse,
    foreignRedirect,
    tooLarge,
    damaged,    // the digest did not match
    notSigned,  // a key is set and the package has no signature
    badSignature,
    diskFailed,  // the file could not be written
    network,     // time-outs, lookups, connections, cut transfers
};
QString describe(DownloadFailure failure);

// Looks for a newer release on the update host once a day, downloads the
// package when the user agrees, checks it against the manifest's digest (and
// its signature, when the build has a key) and starts the system's package
// installer. Only an https manifest is read. Everything runs on the GUI thread.
class Updater : public QObject {
    Q_OBJECT

  public:
    enum class State { none, available, downloading, ready, failed };

    static constexpr std::chrono::seconds kCheckInterval{86400};
    static constexpr qint64 kManifestCap = 65536;
    static constexpr std::chrono::milliseconds kProgressInterval{150};

    explicit Updater(UpdateSource source, QObject* parent = nullptr);
    ~Updater() override;

    // Checks now and then every 24 hours, until stop().
    void start();
    void stop();

    // Reads the manifest. True when the check ran (or was not needed: one
    // is running, or a package is downloading or ready); false when it
    // failed, which leaves the state as it was.
    QCoro::Task<bool> check();
    // Downloads and verifies the offered package. True once it is ready.
    QCoro::Task<bool> download();
    // Starts the installer on the ready package. False when there is none
    // or it could not be started. The caller then ends the program.
    bool install();

    State state() const { return state_; }
    const std::optional<UpdateOffer>& offer() const { return offer_; }
    double progress() const { return progress_; }
    const QString& errorText() const { return errorText_; }
    const QString& packageFile() const { return packageFile_; }

  signals:
    void changed();

  private:
    std::unique_ptr<QNetworkAccessManager> newClient() const;
    QNetworkRequest request(const QUrl& url) const;
    void fail(DownloadFailure failure, const QString& folder);
    // A small body (the manifest, a signature) at `address`, at most `cap`
    // bytes, and how its fetch ended.
    struct Small {
        FetchEnd end = FetchEnd::networkFailed;
        QByteArray body;
    };
    QCoro::Task<Small> fetchSmall(QUrl address, qint64 cap);
    // The package's signature, or why there is none.
    QCoro::Task<std::optional<DownloadFailure>> checkSignature(QString path);

    UpdateSource source_;
    SemanticVersion running_;
    State state_ = State::none;
    std::optional<UpdateOffer> offer_;
    double progress_ = 0;
    QString errorText_;
    QString packageFile_;
    QTimer timer_;
    bool checking_ = false;
    std::unique_ptr<QNetworkAccessManager> downloadClient_;
};

}  // namespace zelvo::app
