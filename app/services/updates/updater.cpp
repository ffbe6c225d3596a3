#include "app/services/updates/updater.h"

#include <QCoro/QCoroSignal>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include "app/services/updates/https_fetch.h"
#include "app/services/updates/package_signature.h"

namespace zelvo::app {

QString describe(DownloadFailure failure) {
    switch (failure) {
        case DownloadFailure::unexpectedResponse:
            return QStringLiteral("Respuesta inesperada");
        case DownloadFailure::foreignRedirect:
            return QStringLiteral("Redirección a otro sitio");
        case DownloadFailure::tooLarge:
            return QStringLiteral("Archivo demasiado grande");
        case DownloadFailure::damaged:
            return QStringLiteral("El archivo llegó dañado. Inténtalo otra vez.");
        case DownloadFailure::notSigned:
            return QStringLiteral("La actualización no viene firmada. No se instaló nada.");
        case DownloadFailure::badSignature:
            return QStringLiteral("La firma de la actualización no es válida. No se instaló nada.");
        case DownloadFailure::diskFailed:
            return QStringLiteral("No se pudo guardar el archivo. Revisa el espacio del disco.");
        case DownloadFailure::network:
            return QStringLiteral("No se pudo descargar. Revisa tu internet e inténtalo otra vez.");
    }
    return {};
}

QString describeChecks(const UpdateSource& source) {
    return source.checksSignatures()
               ? QStringLiteral("Actualizaciones: solo se instalan paquetes con firma válida.")
               : QStringLiteral(
                     "Actualizaciones: esta versión no comprueba firmas, solo la "
                     "suma SHA-256 que anuncia el servidor.");
}

namespace {

// A signature file is 64 bytes; anything much larger is not one.
constexpr qint64 kSignatureCap = 4096;

DownloadFailure downloadFailure(FetchEnd end) {
    switch (end) {
        case FetchEnd::unexpectedResponse:
            return DownloadFailure::unexpectedResponse;
        case FetchEnd::foreignRedirect:
            return DownloadFailure::foreignRedirect;
        case FetchEnd::tooLarge:
            return DownloadFailure::tooLarge;
        case FetchEnd::refusedByReceiver:
            return DownloadFailure::diskFailed;
        case FetchEnd::done:
        case FetchEnd::timedOut:
        case FetchEnd::networkFailed:
            break;
    }
    return DownloadFailure::network;
}

QString sha256Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace

Updater::Updater(UpdateSource source, QObject* parent)
    : QObject(parent),
      source_(std::move(source)),
      running_(SemanticVersion::parse(source_.runningVersion).value_or(SemanticVersion{})) {
    timer_.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(kCheckInterval));
    connect(&timer_, &QTimer::timeout, this, [this] { (void)check(); });
}

Updater::~Updater() = default;

void Updater::start() {
    if (!timer_.isActive())
        timer_.start();
    (void)check();
}

void Updater::stop() {
    timer_.stop();
}

std::unique_ptr<QNetworkAccessManager> Updater::newClient() const {
    auto client = std::make_unique<QNetworkAccessManager>();
    client->setTransferTimeout(0);  // the fetch keeps its own waits
    return client;
}

QNetworkRequest Updater::request(const QUrl& url) const {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("ZelvoMirror"));
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (!source_.extraAuthorities.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(source_.extraAuthorities);
        request.setSslConfiguration(tls);
    }
    return request;
}

QCoro::Task<bool> Updater::check() {
    if (checking_ || state_ == State::downloading || state_ == State::ready)
        co_return true;
    // Only redirects are checked by the fetch: the address itself here.
    if (source_.manifest.scheme() != QLatin1String("https"))
        co_return false;
    checking_ = true;
    QPointer<Updater> self(this);
    const Small manifest = co_await fetchSmall(source_.manifest, kManifestCap);
    if (!self)
        co_return false;
    checking_ = false;
    if (manifest.end != FetchEnd::done)
        co_return false;
    offer_ = UpdateOffer::read(manifest.body, running_, source_.trustedDomain);
    state_ = offer_ ? State::available : State::none;
    emit changed();
    co_return true;
}

QCoro::Task<bool> Updater::download() {
    if (!offer_ || state_ == State::downloading)
        co_return false;
    state_ = State::downloading;
    progress_ = 0;
    errorText_.clear();
    emit changed();

    QTemporaryDir made(QDir::tempPath() + QStringLiteral("/zelvo-mirror-update-XXXXXX"));
    if (!made.isValid()) {
        fail(DownloadFailure::diskFailed, {});
        co_return false;
    }
    made.setAutoRemove(false);
    const QString folder = made.path();
    const QString path = folder + QStringLiteral("/zelvo-mirror_") + offer_->versionText +
                         QStringLiteral("_amd64.deb");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        fail(DownloadFailure::diskFailed, folder);
        co_return false;
    }

    QPointer<Updater> self(this);
    downloadClient_ = newClient();
    HttpsFetch fetch(
        *downloadClient_, request(offer_->url),
        {source_.trustedDomain, source_.headWait, source_.packageChunkWait, source_.packageCap},
        [&file](const QByteArray& chunk) { return file.write(chunk) == chunk.size(); });
    QElapsedTimer sinceNotice;
    sinceNotice.start();
    connect(&fetch, &HttpsFetch::progressed, this, [&] {
        if (fetch.declaredLength() > 0)
            progress_ =
                static_cast<double>(fetch.received()) / static_cast<double>(fetch.declaredLength());
        if (sinceNotice.elapsed() > kProgressInterval.count()) {
            sinceNotice.restart();
            emit changed();
        }
    });
    const FetchEnd end = co_await qCoro(&fetch, &HttpsFetch::finished);
    if (!self)
        co_return false;
    downloadClient_.reset();
    const bool written = file.flush();
    file.close();
    if (end != FetchEnd::done) {
        fail(downloadFailure(end), folder);
        co_return false;
    }
    if (!written || file.error() != QFileDevice::NoError) {
        fail(DownloadFailure::diskFailed, folder);
        co_return false;
    }
    if (sha256Of(path) != offer_->sha256) {
        fail(DownloadFailure::damaged, folder);
        co_return false;
    }
    if (source_.checksSignatures()) {
        const std::optional<DownloadFailure> refused = co_await checkSignature(path);
        if (!self)
            co_return false;
        if (refused) {
            fail(*refused, folder);
            co_return false;
        }
    }
    packageFile_ = path;
    progress_ = 1;
    state_ = State::ready;
    emit changed();
    co_return true;
}

QCoro::Task<Updater::Small> Updater::fetchSmall(QUrl address, qint64 cap) {
    auto client = newClient();
    Small small;
    HttpsFetch fetch(*client, request(address),
                     {source_.trustedDomain, source_.headWait, source_.manifestChunkWait, cap},
                     [&small](const QByteArray& chunk) {
                         small.body += chunk;
                         return true;
                     });
    small.end = co_await qCoro(&fetch, &HttpsFetch::finished);
    co_return small;
}

QCoro::Task<std::optional<DownloadFailure>> Updater::checkSignature(QString path) {
    QUrl address = offer_->url;
    address.setPath(address.path() + QStringLiteral(".sig"));
    QPointer<Updater> self(this);
    const Small signature = co_await fetchSmall(address, kSignatureCap);
    if (!self)
        co_return std::nullopt;
    switch (signature.end) {
        case FetchEnd::done:
            break;
        case FetchEnd::unexpectedResponse:  // none on the host
            co_return DownloadFailure::notSigned;
        case FetchEnd::tooLarge:
            co_return DownloadFailure::badSignature;
        case FetchEnd::foreignRedirect:
        case FetchEnd::refusedByReceiver:
        case FetchEnd::timedOut:
        case FetchEnd::networkFailed:
            co_return downloadFailure(signature.end);
    }
    if (!signedBy(source_.packageKey, path, signature.body))
        co_return DownloadFailure::badSignature;
    co_return std::nullopt;
}

void Updater::fail(DownloadFailure failure, const QString& folder) {
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
    downloadClient_.reset();
    errorText_ = describe(failure);
    state_ = State::failed;
    emit changed();
}

bool Updater::install() {
    if (state_ != State::ready || packageFile_.isEmpty() || source_.installCommand.isEmpty())
        return false;
    QStringList arguments = source_.installCommand.mid(1);
    arguments << packageFile_;
    return QProcess::startDetached(source_.installCommand.first(), arguments);
}

}  // namespace zelvo::app
