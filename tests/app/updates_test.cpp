// Updates: version ordering, the manifest reader, and checks, downloads and
// the installer against a local HTTPS server that only these tests trust.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include "app/screens/update_notice.h"
#include "app/services/updates/package_signature.h"
#include "app/services/updates/semantic_version.h"
#include "app/services/updates/update_offer.h"
#include "app/services/updates/updater.h"
#include "app/shell/zelvo_mirror_app.h"
#include "engine/binary_messenger.h"
#include "tests/app/app_test_support.h"
#include "tests/app/fake_core.h"
#include "tests/app/https_test_server.h"

namespace zelvo::app {
namespace {

using namespace std::chrono_literals;
using Answer = test::HttpsTestServer::Answer;

TEST(SemanticVersionTest, OrdersAsSemanticVersioningDoes) {
    const char* ascending[] = {"0.9.9",      "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta",
                               "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
                               "1.0.0",      "1.0.1",        "1.1.0",         "2.0.0",
                               "10.0.0"};
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        const auto low = SemanticVersion::parse(ascending[i]);
        const auto high = SemanticVersion::parse(ascending[i + 1]);
        ASSERT_TRUE(low && high) << ascending[i] << " " << ascending[i + 1];
        EXPECT_LT(*low, *high) << ascending[i] << " < " << ascending[i + 1];
    }
    EXPECT_EQ(*SemanticVersion::parse("1.0.0+build.1"), *SemanticVersion::parse("1.0.0+other"));
    for (const char* invalid : {"01.0.0", "1.0", "1.0.0-", "1.0.0-01", "v1.0.0", "1.0.0 ",
                                "1.0.0\n", "", "1.0.0+", "99999999999999999999.0.0"}) {
        EXPECT_FALSE(SemanticVersion::parse(invalid)) << invalid;
    }
}

QByteArray manifest(QJsonObject fields) {
    return QJsonDocument(fields).toJson(QJsonDocument::Compact);
}

const QString kDigest(64, QLatin1Char('a'));

QJsonObject validFields() {
    return {{"version", "1.0.1"},
            {"url", "https://descargas.zelvo.app/zelvo-mirror_1.0.1_amd64.deb"},
            {"sha256", kDigest}};
}

TEST(UpdateOfferTest, ReadsOnlyNewerSafeOffers) {
    const SemanticVersion running = *SemanticVersion::parse("1.0.0");
    const auto read = [&](const QByteArray& text) {
        return UpdateOffer::read(text, running, QStringLiteral("zelvo.app"));
    };
    const auto with = [](const char* key, QJsonValue value) {
        QJsonObject fields = validFields();
        fields[key] = value;
        return manifest(fields);
    };
    const auto offer = read(manifest(validFields()));
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->versionText, "1.0.1");
    EXPECT_EQ(offer->notes, "");
    EXPECT_FALSE(offer->required);

    struct Case {
        const char* what;
        QByteArray text;
        bool accepted;
    };
    const Case cases[] = {
        {"same version", with("version", "1.0.0"), false},
        {"pre-release of the running version", with("version", "1.0.0-rc.1"), false},
        {"leading zero", with("version", "01.0.0"), false},
        {"number version", with("version", 2), false},
        {"http", with("url", "http://descargas.zelvo.app/p.deb"), false},
        {"other domain", with("url", "https://zelvo.app.example.com/p.deb"), false},
        {"look-alike domain", with("url", "https://otrozelvo.app/p.deb"), false},
        {"the domain itself", with("url", "https://zelvo.app/p.deb"), true},
        {"upper-case digest", with("sha256", QString(64, QLatin1Char('A'))), true},
        {"63-digit digest", with("sha256", QString(63, QLatin1Char('a'))), false},
        {"non-hex digest", with("sha256", QString(64, QLatin1Char('g'))), false},
        {"digest with a line feed", with("sha256", kDigest + "\n"), false},
        {"missing url", manifest({{"version", "1.0.1"}, {"sha256", kDigest}}), false},
        {"not an object", "[1, 2]", false},
        {"invalid UTF-8", manifest(validFields()).replace("1.0.1", "1.0.1\xff"), false},
        {"deeply nested", QByteArray(5000, '[') + QByteArray(5000, ']'), false},
        {"truncated", manifest(validFields()).chopped(3), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(c.text).has_value(), c.accepted) << c.what;

    EXPECT_EQ(read(with("sha256", QString(64, QLatin1Char('A'))))->sha256, kDigest);
    EXPECT_EQ(read(with("notas", 3))->notes, "3");
    EXPECT_EQ(read(with("notas", QJsonObject{{"a", 1}}))->notes, "{\"a\":1}");
    EXPECT_TRUE(read(with("obligatoria", true))->required);
    EXPECT_FALSE(read(with("obligatoria", "true"))->required);
}

// A local update host for "localhost", trusted only by the updater under test.
// An Ed25519 key pair made for the test: its public half as the build
// would hold it (DER), and signatures of whole messages.
class SigningKey {
  public:
    SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}
    ~SigningKey() { EVP_PKEY_free(key_); }
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    QByteArray publicDer() const {
        unsigned char* der = nullptr;
        const int size = i2d_PUBKEY(key_, &der);
        QByteArray out(reinterpret_cast<const char*>(der), std::max(size, 0));
        OPENSSL_free(der);
        return out;
    }
    QByteArray sign(const QByteArray& message) const {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        QByteArray signature(kSignatureBytes, '\0');
        size_t size = static_cast<size_t>(signature.size());
        const bool ok =
            EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_) == 1 &&
            EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                           reinterpret_cast<const unsigned char*>(message.constData()),
                           static_cast<size_t>(message.size())) == 1;
        EVP_MD_CTX_free(context);
        return ok ? signature : QByteArray();
    }

  private:
    EVP_PKEY* key_;
};

TEST(PackageSignatureTest, AcceptsOnlyTheKeysSignatureOfTheWholeFile) {
    const SigningKey key;
    const SigningKey other;
    QTemporaryDir folder;
    const QString path = folder.filePath("p.deb");
    const QByteArray package(300 * 1024, 'z');
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(package) == package.size());
    file.close();
    const QByteArray good = key.sign(package);
    ASSERT_EQ(good.size(), kSignatureBytes);
    QByteArray flipped = good;
    flipped[10] = char(flipped[10] ^ 1);
    // An EC key in the same DER form: not the type allowed.
    EVP_PKEY* ec = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    unsigned char* ecDer = nullptr;
    const int ecSize = i2d_PUBKEY(ec, &ecDer);
    const QByteArray ecKey(reinterpret_cast<const char*>(ecDer), ecSize);
    OPENSSL_free(ecDer);
    EVP_PKEY_free(ec);
    const struct {
        const char* what;
        QByteArray publicKey;
        QString file;
        QByteArray signature;
        bool accepted;
    } cases[] = {
        {"signed by the key", key.publicDer(), path, good, true},
        {"signed by another key", key.publicDer(), path, other.sign(package), false},
        {"the signature of the first half", key.publicDer(), path, key.sign(package.left(150000)),
         false},
        {"one bit changed", key.publicDer(), path, flipped, false},
        {"cut short", key.publicDer(), path, good.left(63), false},
        {"with a line feed", key.publicDer(), path, good + "\n", false},
        {"empty", key.publicDer(), path, {}, false},
        {"key of another type", ecKey, path, good, false},
        {"key with bytes after it", key.publicDer() + "x", path, good, false},
        {"no key", {}, path, good, false},
        {"no file", key.publicDer(), folder.filePath("none.deb"), good, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(signedBy(c.publicKey, c.file, c.signature), c.accepted) << c.what;
}

class UpdaterTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new QTemporaryDir;
        tls_ = new test::TestAuthority(test::TestAuthority::make(folder_->path()));
    }
    static void TearDownTestSuite() {
        delete tls_;
        delete folder_;
    }

    void SetUp() override {
        ASSERT_FALSE(tls_->certificate.isNull()) << "openssl made no certificate";
        server_ = std::make_unique<test::HttpsTestServer>(*tls_);
        ASSERT_NE(server_->port(), 0);
    }

    QByteArray address(const char* host, const QByteArray& path) const {
        return "https://" + QByteArray(host) + ":" + QByteArray::number(server_->port()) + path;
    }

    UpdateSource source() const {
        UpdateSource source;
        source.manifest =
            QUrl(QString::fromLatin1(address("localhost", "/zelvomirror/version.json")));
        source.trustedDomain = "localhost";
        source.runningVersion = "1.0.0";
        source.extraAuthorities = {tls_->authority};
        source.headWait = 2s;
        source.manifestChunkWait = 2s;
        source.packageChunkWait = 2s;
        return source;
    }

    // The manifest offers 1.0.1 at `path`, with the digest of `package`.
    void offer(const QByteArray& path, const QByteArray& package, const char* host = "localhost") {
        QJsonObject fields{
            {"version", "1.0.1"},
            {"url", QString::fromLatin1(address(host, path))},
            {"sha256", QString::fromLatin1(
                           QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex())}};
        server_->answer("/zelvomirror/version.json", Answer::ok(manifest(fields)));
    }

    static bool run(QCoro::Task<bool> task) { return QCoro::waitFor(std::move(task)); }

    static inline QTemporaryDir* folder_ = nullptr;
    static inline test::TestAuthority* tls_ = nullptr;
    std::unique_ptr<test::HttpsTestServer> server_;
};

TEST_F(UpdaterTest, ChecksFindNewerVersionsOnlyAndFailedChecksChangeNothing) {
    Updater updater(source());
    QSignalSpy changes(&updater, &Updater::changed);
    offer("/p.deb", "package");
    EXPECT_TRUE(run(updater.check()));
    EXPECT_EQ(updater.state(), Updater::State::available);
    EXPECT_EQ(changes.count(), 1);

    server_->answer(
        "/zelvomirror/version.json",
        Answer::ok(manifest(
            {{"version", "1.0.0"}, {"url", "https://localhost/p.deb"}, {"sha256", kDigest}})));
    EXPECT_TRUE(run(updater.check()));
    EXPECT_EQ(updater.state(), Updater::State::none);

    offer("/p.deb", "package");
    ASSERT_TRUE(run(updater.check()));
    for (const Answer& failing : {Answer::ok(QByteArray(65537, ' ')), Answer::withStatus(404, "no"),
                                  Answer::ok(manifest(validFields())).stallingAfter(10)}) {
        server_->answer("/zelvomirror/version.json", failing);
        EXPECT_FALSE(run(updater.check()));
        EXPECT_EQ(updater.state(), Updater::State::available);
        EXPECT_TRUE(updater.offer());
    }
}

TEST_F(UpdaterTest, ACheckOfAnUntrustedServerFails) {
    UpdateSource untrusting = source();
    untrusting.extraAuthorities.clear();
    Updater updater(untrusting);
    offer("/p.deb", "package");
    EXPECT_FALSE(run(updater.check()));
    EXPECT_EQ(updater.state(), Updater::State::none);
    EXPECT_EQ(server_->requests("/zelvomirror/version.json"), 0);
}

TEST_F(UpdaterTest, DownloadsVerifiesAndInstallsThePackage) {
    const QByteArray package(3 * 1024 * 1024, 'z');
    offer("/redirect", package);
    server_->answer("/redirect", Answer::redirect(address("localhost", "/p.deb")));
    server_->answer("/p.deb", Answer::ok(package).inChunks(12, 60ms));

    QTemporaryDir here;
    const QString argumentsFile = here.filePath("arguments");
    UpdateSource installing = source();
    installing.installCommand = {"sh", "-c", "printf '%s\\n' \"$@\" > " + argumentsFile, "sh",
                                 "--yes"};
    Updater updater(installing);
    ASSERT_TRUE(run(updater.check()));
    QList<qint64> noticeTimes;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&updater, &Updater::changed, [&] { noticeTimes << clock.elapsed(); });
    ASSERT_TRUE(run(updater.download()));
    EXPECT_EQ(updater.state(), Updater::State::ready);
    EXPECT_EQ(QFileInfo(updater.packageFile()).fileName(), "zelvo-mirror_1.0.1_amd64.deb");
    QFile file(updater.packageFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), package);
    // Progress notices between the first (downloading) and the last (ready)
    // come at most every 150 ms.
    ASSERT_GE(noticeTimes.size(), 3);
    for (qsizetype i = 2; i + 1 < noticeTimes.size(); ++i)
        EXPECT_GE(noticeTimes[i] - noticeTimes[i - 1], 150) << i;

    EXPECT_TRUE(run(updater.check()));  // skipped while a package is ready
    EXPECT_EQ(server_->requests("/zelvomirror/version.json"), 1);

    ASSERT_TRUE(updater.install());
    ASSERT_TRUE(test::waitFor([&] { return QFileInfo::exists(argumentsFile); }));
    QFile arguments(argumentsFile);
    ASSERT_TRUE(test::waitFor([&] { return QFileInfo(argumentsFile).size() > 0; }));
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    EXPECT_EQ(arguments.readAll(), "--yes\n" + updater.packageFile().toUtf8() + "\n");
    QDir(QFileInfo(updater.packageFile()).path()).removeRecursively();
}

TEST_F(UpdaterTest, FailedDownloadsSayWhyAndLeaveNoFolder) {
    const QByteArray package(256 * 1024, 'z');
    struct Case {
        const char* what;
        test::HttpsTestServer::Answer answer;
        QByteArray servedDigestOf;  // the digest the manifest announces
        const char* text;
    };
    const Case cases[] = {
        {"not found", Answer::withStatus(404, "no"), package, "Respuesta inesperada"},
        {"redirect to another host", Answer::redirect("https://127.0.0.1:1/p.deb"), package,
         "Redirección a otro sitio"},
        {"damaged", Answer::ok(package), "another", "El archivo llegó dañado. Inténtalo otra vez."},
        {"too large", Answer::ok(QByteArray(2 * 1024 * 1024, 'z')), package,
         "Archivo demasiado grande"},
        {"server stops sending", Answer::ok(package).inChunks(4, 10ms).stallingAfter(1000), package,
         "No se pudo descargar. Revisa tu internet e inténtalo otra vez."},
    };
    const QStringList before = QDir::temp().entryList({"zelvo-mirror-update-*"});
    for (const Case& c : cases) {
        UpdateSource limited = source();
        limited.packageCap = 1024 * 1024;
        Updater updater(limited);
        offer("/p.deb", c.servedDigestOf);
        server_->answer("/p.deb", c.answer);
        ASSERT_TRUE(run(updater.check())) << c.what;
        EXPECT_FALSE(run(updater.download())) << c.what;
        EXPECT_EQ(updater.state(), Updater::State::failed) << c.what;
        EXPECT_EQ(updater.errorText(), QString::fromUtf8(c.text)) << c.what;
        EXPECT_EQ(QDir::temp().entryList({"zelvo-mirror-update-*"}), before) << c.what;
        EXPECT_FALSE(updater.install());
    }
}

TEST_F(UpdaterTest, WithAKeyOnlyAPackageSignedByItIsReadyAndNothingElseRuns) {
    const SigningKey key;
    const SigningKey other;
    const QByteArray package(256 * 1024, 'z');
    struct Case {
        const char* what;
        std::optional<Answer> signature;  // none: the host has no ".sig"
        const char* text;                 // empty: the package is ready
    };
    const Case cases[] = {
        {"signed by the key", Answer::ok(key.sign(package)), ""},
        {"no signature", std::nullopt, "La actualización no viene firmada. No se instaló nada."},
        {"signed by another key", Answer::ok(other.sign(package)),
         "La firma de la actualización no es válida. No se instaló nada."},
        {"signature of another package", Answer::ok(key.sign("another")),
         "La firma de la actualización no es válida. No se instaló nada."},
        {"not a signature", Answer::ok(QByteArray(8192, 's')),
         "La firma de la actualización no es válida. No se instaló nada."},
        {"signature moved away", Answer::redirect("https://127.0.0.1:1/p.deb.sig"),
         "Redirección a otro sitio"},
    };
    const QStringList before = QDir::temp().entryList({"zelvo-mirror-update-*"});
    QTemporaryDir here;
    const QString ran = here.filePath("ran");
    for (const Case& c : cases) {
        server_ = std::make_unique<test::HttpsTestServer>(*tls_);
        offer("/p.deb", package);
        server_->answer("/p.deb", Answer::ok(package));
        if (c.signature)
            server_->answer("/p.deb.sig", *c.signature);
        UpdateSource signing = source();
        signing.packageKey = key.publicDer();
        signing.installCommand = {"touch", ran};
        Updater updater(signing);
        ASSERT_TRUE(run(updater.check())) << c.what;
        const bool ready = run(updater.download());
        EXPECT_EQ(server_->requests("/p.deb.sig"), 1) << c.what;
        if (std::string_view(c.text).empty()) {
            EXPECT_TRUE(ready) << c.what;
            EXPECT_EQ(updater.state(), Updater::State::ready) << c.what;
            QDir(QFileInfo(updater.packageFile()).path()).removeRecursively();
            continue;
        }
        EXPECT_FALSE(ready) << c.what;
        EXPECT_EQ(updater.state(), Updater::State::failed) << c.what;
        EXPECT_EQ(updater.errorText(), QString::fromUtf8(c.text)) << c.what;
        EXPECT_FALSE(updater.install()) << c.what;
        EXPECT_EQ(QDir::temp().entryList({"zelvo-mirror-update-*"}), before) << c.what;
    }
    EXPECT_FALSE(QFileInfo::exists(ran));
}

TEST_F(UpdaterTest, WithoutAKeyThePackageIsCheckedByItsDigestAloneAndTheAboutDialogSaysSo) {
    const QByteArray package(64 * 1024, 'z');
    offer("/p.deb", package);
    server_->answer("/p.deb", Answer::ok(package));
    Updater updater(source());
    ASSERT_TRUE(run(updater.check()));
    ASSERT_TRUE(run(updater.download()));
    EXPECT_EQ(server_->requests("/p.deb.sig"), 0);
    QDir(QFileInfo(updater.packageFile()).path()).removeRecursively();
    // This build is configured without a key.
    EXPECT_FALSE(UpdateSource::fromBuild().checksSignatures());
    EXPECT_EQ(describeChecks(UpdateSource::fromBuild()),
              "Actualizaciones: esta versión no comprueba firmas, solo la suma SHA-256 que "
              "anuncia el servidor.");
    UpdateSource signing = source();
    signing.packageKey = SigningKey().publicDer();
    EXPECT_EQ(describeChecks(signing),
              "Actualizaciones: solo se instalan paquetes con firma válida.");
}

TEST_F(UpdaterTest, AManifestAddressThatIsNotHttpsIsNeverAsked) {
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost));
    UpdateSource insecure = source();
    insecure.manifest = QUrl(
        QStringLiteral("http://localhost:%1/zelvomirror/version.json").arg(plain.serverPort()));
    insecure.headWait = 300ms;
    Updater updater(insecure);
    EXPECT_FALSE(run(updater.check()));
    EXPECT_EQ(updater.state(), Updater::State::none);
    QCoreApplication::processEvents();
    EXPECT_FALSE(plain.hasPendingConnections());
}

// The texts a notice shows now.
QStringList shownTexts(const QWidget& notice) {
    QStringList texts;
    for (const QLabel* text : notice.findChildren<QLabel*>()) {
        if (text->isVisibleTo(&notice) && !text->text().isEmpty())
            texts << text->text();
    }
    return texts;
}

QAbstractButton* button(const QWidget& notice, const QString& text) {
    for (QAbstractButton* b : notice.findChildren<QAbstractButton*>()) {
        if (b->text() == text && b->isVisibleTo(&notice))
            return b;
    }
    return nullptr;
}

void saveGrab(QWidget& notice, const QString& name) {
    const QString folder = QCoreApplication::applicationDirPath() + "/capturas";
    QDir().mkpath(folder);
    notice.grab().save(folder + "/" + name + ".png");
}

TEST_F(UpdaterTest, TheNoticeFollowsTheDownloadAndWaitsForABusyApp) {
    const QByteArray package(2 * 1024 * 1024, 'z');
    offer("/p.deb", package);
    server_->answer("/p.deb", Answer::ok(package).inChunks(10, 100ms));
    Updater updater(source());
    ASSERT_TRUE(run(updater.check()));
    bool busy = false;
    int quits = 0;
    UpdateNotice notice(
        updater, [&] { return busy; }, [&] { ++quits; });
    notice.show();
    EXPECT_TRUE(shownTexts(notice).contains("Hay una versión nueva: 1.0.1"));
    ASSERT_TRUE(button(notice, "Más tarde"));
    saveGrab(notice, "update-notice-offer");

    busy = true;
    notice.refresh();
    EXPECT_TRUE(shownTexts(notice).contains("Espera a que terminen las grabaciones y las copias."));
    EXPECT_FALSE(button(notice, "Actualizar")->isEnabled());
    saveGrab(notice, "update-notice-busy");
    busy = false;
    notice.refresh();
    ASSERT_TRUE(button(notice, "Actualizar")->isEnabled());

    button(notice, "Actualizar")->click();
    EXPECT_TRUE(shownTexts(notice).contains("Descargando 0 %"));
    EXPECT_EQ(notice.findChild<QProgressBar*>()->maximum(), 0);  // running, no fill yet
    EXPECT_FALSE(button(notice, "Actualizar")->isEnabled());
    EXPECT_FALSE(button(notice, "Más tarde")->isEnabled());
    // Escape does not leave a download.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&notice, &escape);
    EXPECT_TRUE(notice.isVisible());
    ASSERT_TRUE(test::waitFor([&] { return updater.progress() > 0.3; }));
    saveGrab(notice, "update-notice-downloading");
    // A recording starts during the download: no install, the busy note.
    busy = true;
    notice.refresh();
    ASSERT_TRUE(test::waitFor([&] { return updater.state() == Updater::State::ready; }));
    test::rotate(200ms);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(shownTexts(notice).contains("Espera a que terminen las grabaciones y las copias."));
    QDir(QFileInfo(updater.packageFile()).path()).removeRecursively();
}

TEST_F(UpdaterTest, ARequiredUpdateCannotBeLeftAndAFailedDownloadSaysWhy) {
    QJsonObject fields{{"version", "1.0.1"},
                       {"url", QString::fromLatin1(address("localhost", "/p.deb"))},
                       {"sha256", kDigest},
                       {"notas", "Corrige la conexión por Wi-Fi."},
                       {"obligatoria", true}};
    server_->answer("/zelvomirror/version.json", Answer::ok(manifest(fields)));
    server_->answer("/p.deb", Answer::withStatus(404, "no"));
    Updater updater(source());
    ASSERT_TRUE(run(updater.check()));
    int quits = 0;
    UpdateNotice notice(
        updater, [] { return false; }, [&] { ++quits; });
    notice.show();
    EXPECT_FALSE(button(notice, "Más tarde"));
    const QStringList texts = shownTexts(notice);
    EXPECT_TRUE(texts.contains("Esta actualización es necesaria."));
    EXPECT_TRUE(texts.contains("Corrige la conexión por Wi-Fi."));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&notice, &escape);
    EXPECT_TRUE(notice.isVisible());

    button(notice, "Actualizar")->click();
    ASSERT_TRUE(test::waitFor([&] { return updater.state() == Updater::State::failed; }));
    EXPECT_TRUE(shownTexts(notice).contains("Respuesta inesperada"));
    EXPECT_TRUE(button(notice, "Actualizar")->isEnabled());
    EXPECT_EQ(quits, 0);
    saveGrab(notice, "update-notice-required-error");
}

TEST_F(UpdaterTest, TheShellOpensTheNoticeForANewVersionAgainAfterLater) {
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    engine::MessengerHub hub;
    test::FakeCore core{hub.nativeSide()};
    QWidget window;
    offer("/p.deb", "package");
    server_->answer("/p.deb", Answer::ok("package"));
    const auto root = ZelvoMirrorApp::launch(window, hub.uiSide(), {});
    UpdateSource installing = source();
    installing.installCommand = {"true"};
    root->enableUpdates(installing);  // the settings check daily by default: a check now
    const auto shownNotice = [&]() -> UpdateNotice* {
        auto* notice = window.findChild<UpdateNotice*>();
        return notice && notice->isVisible() ? notice : nullptr;
    };
    ASSERT_TRUE(test::waitFor([&] { return shownNotice() != nullptr; }));
    EXPECT_TRUE(shownTexts(*shownNotice()).contains("Hay una versión nueva: 1.0.1"));
    button(*shownNotice(), "Más tarde")->click();
    ASSERT_TRUE(test::waitFor([&] { return shownNotice() == nullptr; }));

    // The next check that still finds the version opens it again.
    EXPECT_EQ(run([&]() -> QCoro::Task<bool> {
                  co_return co_await root->phones().checkForUpdatesNow() ==
                      PhonesService::UpdateCheck::newVersion;
              }()),
              true);
    ASSERT_TRUE(test::waitFor([&] { return shownNotice() != nullptr; }));

    // "Actualizar" downloads, installs and asks the core to end the program.
    button(*shownNotice(), "Actualizar")->click();
    EXPECT_TRUE(test::waitFor([&] { return !core.calls("salir").empty(); }));
    EXPECT_EQ(root->phones().updater()->state(), Updater::State::ready);
    QDir(QFileInfo(root->phones().updater()->packageFile()).path()).removeRecursively();
}

}  // namespace
}  // namespace zelvo::app
