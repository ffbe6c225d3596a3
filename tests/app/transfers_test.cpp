// The transfer service against the real adb server and a simulated phone:
// both directions byte for byte through our sync client, free names on both
// sides, the folder rules of a drop, APK installs, the failure texts of the
// phone's faults, hostile phone names, and nothing partial left behind.
#include "app/services/transfers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoro/QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/app/app_test_support.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace zelvo::app {
namespace {

namespace fs = std::filesystem;
using test::waitFor;

QByteArray randomBytes(qsizetype n, quint32 seed) {
    QByteArray out(n, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    for (qsizetype i = 0; i < n; ++i) {
        out[i] = static_cast<char>(gen.generate() & 0xFF);
    }
    return out;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file under a folder, as paths relative to it, sorted.
QStringList filesUnder(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        out.append(QDir(folder).relativeFilePath(it.next()));
    }
    out.sort();
    return out;
}

class TransfersWithPhone : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(phone.start());
        serial = QString::fromStdString(phone.serial());
        storage = QString::fromStdString(phone.storage().string());
        pc = dir.filePath("pc");
        QDir().mkpath(pc);
    }

    bool settle(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        return waitFor([&] { return !transfers.hasActive(); }, limit);
    }
    // The phone's shared storage folder on this machine.
    QString onPhone(const QString& phonePath) {
        return storage + phonePath.mid(QString("/sdcard").size());
    }
    TransferPtr newest() { return transfers.list().front(); }

    zelvo::test::IsolatedAdbServer adb;
    zelvo::test::PhoneSim phone{adb};
    QString serial;
    QString storage;
    QTemporaryDir dir;
    QString pc;
    Transfers transfers;
};

TEST_F(TransfersWithPhone, BothDirectionsAreByteExact) {
    const qsizetype sizes[] = {0, 1, 65536, 65537, 20 * 1024 * 1024};
    QStringList sources;
    for (const qsizetype size : sizes) {
        const QString path = pc + "/out/f" + QString::number(size) + ".bin";
        ASSERT_TRUE(writeFile(path, randomBytes(size, static_cast<quint32>(size))));
        sources.append(path);
    }
    transfers.send(serial, sources, QString("/sdcard/exacto"));
    ASSERT_TRUE(settle());
    QList<Transfers::PhoneFile> back;
    for (const QString& source : sources) {
        const QString name = QFileInfo(source).fileName();
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(readFile(onPhone("/sdcard/exacto/" + name)), readFile(source));
        back.append({QFileInfo(source).size(), "/sdcard/exacto/" + name});
    }
    for (const TransferPtr& t : transfers.list()) {
        EXPECT_EQ(t->state, TransferState::done) << t->error.toStdString();
    }
    transfers.fetch(serial, back, pc + "/in");
    ASSERT_TRUE(settle());
    for (const QString& source : sources) {
        const QString name = QFileInfo(source).fileName();
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(readFile(pc + "/in/" + name), readFile(source));
    }
    EXPECT_EQ(filesUnder(pc + "/in").size(), 5);
}

// A send's progress follows what the phone took (slowed to 2 MB/s): it runs
// ahead only by the socket buffers between the program and the phone, so a
// batch's notices show the phone's pace.
TEST_F(TransfersWithPhone, SendProgressFollowsWhatThePhoneTook) {
    ASSERT_TRUE(phone.command("slow-sync", {{"bytesPerSecond", 2000000}}));
    const QString path = pc + "/lento.bin";
    ASSERT_TRUE(writeFile(path, QByteArray(6'000'000, 'l')));
    transfers.send(serial, {path}, QString("/sdcard/lento"));
    const TransferPtr t = newest();
    qint64 ahead = 0;
    ASSERT_TRUE(waitFor([&] {
        if (t->state == TransferState::copying) {
            const qint64 taken = QFileInfo(onPhone("/sdcard/lento/lento.bin")).size();
            ahead = std::max(ahead, t->done - taken);
        }
        return !transfers.hasActive();
    }));
    EXPECT_EQ(t->state, TransferState::done) << t->error.toStdString();
    std::printf("progress ahead of the phone: at most %lld KiB\n",
                static_cast<long long>(ahead / 1024));
    EXPECT_LE(ahead, 1536 * 1024);
}

TEST_F(TransfersWithPhone, AFolderTreeGoesAndComesBackWhole) {
    const QString tree = pc + "/arbol";
    for (int i = 0; i < 300; ++i) {
        const QString path = tree + QString("/d%1/sub%2/f%3.txt").arg(i % 10).arg(i % 3).arg(i);
        ASSERT_TRUE(writeFile(path, randomBytes(i * 13, static_cast<quint32>(i))));
    }
    transfers.send(serial, {tree});
    ASSERT_EQ(transfers.list().size(), 300);
    ASSERT_TRUE(settle(std::chrono::seconds(240)));
    const QStringList sent = filesUnder(tree);
    EXPECT_EQ(filesUnder(onPhone("/sdcard/Download/arbol")), sent);

    QCoro::waitFor(transfers.fetchFolder(serial, "/sdcard/Download/arbol", pc + "/vuelta"));
    ASSERT_TRUE(settle(std::chrono::seconds(240)));
    EXPECT_EQ(filesUnder(pc + "/vuelta/arbol"), sent);
    for (const QString& relative : sent) {
        ASSERT_EQ(readFile(pc + "/vuelta/arbol/" + relative), readFile(tree + "/" + relative))
            << relative.toStdString();
    }
}

TEST_F(TransfersWithPhone, CollidingNamesGetFreeNamesOnBothSides) {
    ASSERT_TRUE(writeFile(pc + "/foto.jpg", "uno"));
    transfers.send(serial, {pc + "/foto.jpg"});
    ASSERT_TRUE(settle());
    ASSERT_TRUE(writeFile(pc + "/foto.jpg", "dos"));
    transfers.send(serial, {pc + "/foto.jpg"});
    ASSERT_TRUE(settle());
    const QString gallery = onPhone("/sdcard/Pictures/Zelvo Mirror");
    EXPECT_EQ(readFile(gallery + "/foto.jpg"), "uno");
    EXPECT_EQ(readFile(gallery + "/foto (2).jpg"), "dos");
    EXPECT_EQ(newest()->target, "/sdcard/Pictures/Zelvo Mirror/foto (2).jpg");

    ASSERT_TRUE(writeFile(onPhone("/sdcard/a.txt"), "texto"));
    transfers.fetch(serial, {{5, "/sdcard/a.txt"}}, pc + "/bajadas");
    transfers.fetch(serial, {{5, "/sdcard/a.txt"}}, pc + "/bajadas");
    ASSERT_TRUE(settle());
    EXPECT_EQ(filesUnder(pc + "/bajadas"), QStringList({"a (2).txt", "a.txt"}));
}

TEST_F(TransfersWithPhone, DroppedFilesGoWhereTheOverlaySays) {
    ASSERT_TRUE(writeFile(pc + "/informe.pdf", "pdf"));
    ASSERT_TRUE(writeFile(pc + "/video.MP4", "mp4"));
    ASSERT_TRUE(writeFile(pc + "/app.apk", randomBytes(5000, 1)));
    transfers.send(
        serial, {pc + "/informe.pdf", pc + "/video.MP4", pc + "/app.apk", pc + "/no-existe.txt"});
    ASSERT_EQ(transfers.list().size(), 3);
    ASSERT_TRUE(settle());
    EXPECT_EQ(readFile(onPhone("/sdcard/Download/informe.pdf")), "pdf");
    EXPECT_EQ(readFile(onPhone("/sdcard/Pictures/Zelvo Mirror/video.MP4")), "mp4");
    const TransferPtr install = newest();
    EXPECT_TRUE(install->isApk);
    EXPECT_EQ(install->state, TransferState::done) << install->error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(onPhone("/sdcard/Download/app.apk")));

    // Sent into a folder, an APK is a file like any other.
    transfers.send(serial, {pc + "/app.apk"}, QString("/sdcard/Download"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(readFile(onPhone("/sdcard/Download/app.apk")), readFile(pc + "/app.apk"));

    ASSERT_TRUE(phone.command("install-result", {{"text", "Failure [INSTALL_FAILED_OLDER_SDK]"}}));
    transfers.send(serial, {pc + "/app.apk"});
    ASSERT_TRUE(settle());
    EXPECT_EQ(newest()->state, TransferState::failed);
    EXPECT_EQ(newest()->error, "La app necesita un Android más nuevo.");
}

TEST_F(TransfersWithPhone, ThePhonesFaultsGiveTheirTexts) {
    ASSERT_TRUE(writeFile(pc + "/a.txt", randomBytes(300000, 2)));
    transfers.fetch(serial, {{10, "/sdcard/no-esta.txt"}}, pc + "/in");
    ASSERT_TRUE(settle());
    EXPECT_EQ(newest()->error, "El archivo ya no está en el teléfono");

    ASSERT_TRUE(phone.command("read-only", {{"path", "/sdcard/Bloqueada"}}));
    transfers.send(serial, {pc + "/a.txt"}, QString("/sdcard/Bloqueada"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(newest()->error, "El teléfono no permite usar esa carpeta");

    ASSERT_TRUE(phone.command("storage-full", {{"on", true}}));
    transfers.send(serial, {pc + "/a.txt"});
    ASSERT_TRUE(settle());
    EXPECT_EQ(newest()->state, TransferState::failed);
    EXPECT_EQ(newest()->error, "No hay espacio en el teléfono");
    EXPECT_FALSE(QFileInfo::exists(onPhone("/sdcard/Download/a.txt")));
    EXPECT_FALSE(QFileInfo::exists(onPhone("/sdcard/Bloqueada/a.txt")));
    EXPECT_TRUE(filesUnder(pc + "/in").isEmpty());
}

TEST(TransferNames, SafePcNames) {
    const std::pair<QString, QString> cases[] = {
        {"con.txt", "_con.txt"},   {"a:b?.txt", "a_b_.txt"},       {"NUL", "_NUL"},
        {"com1.log", "_com1.log"}, {"console.txt", "console.txt"}, {"..", "archivo"},
        {"../x", ".._x"},          {"x\ny\t.txt", "x_y_.txt"},     {"punto.", "punto"},
        {"blanco ", "blanco"},     {"<>\"|*\\/", "_______"},       {"", "archivo"},
    };
    for (const auto& [name, safe] : cases) {
        EXPECT_EQ(safePcName(name), safe) << name.toStdString();
    }
    const QString longName = QString(300, 'n') + ".jpg";
    const QString cut = safePcName(longName);
    EXPECT_TRUE(cut.endsWith(".jpg"));
    EXPECT_LE(cut.toUtf8().size() + 13 + 6, 255);
    const QString accents = QString(300, QChar(0x00F1));  // two UTF-8 bytes each
    EXPECT_LE(safePcName(accents).toUtf8().size(), 200);
}

TEST(TransferNames, SizesExtensionsAndNumbers) {
    EXPECT_EQ(sizeText(0), "0 B");
    EXPECT_EQ(sizeText(1023), "1023 B");
    EXPECT_EQ(sizeText(1536), "2 KB");
    EXPECT_EQ(sizeText(1024 * 1024 * 3 / 2), "1,5 MB");
    EXPECT_EQ(sizeText(12LL * 1024 * 1024), "12 MB");
    EXPECT_EQ(sizeText(3LL * 1024 * 1024 * 1024 + 300LL * 1024 * 1024), "3,3 GB");
    EXPECT_EQ(extensionOf("Foto.JPG"), "jpg");
    EXPECT_EQ(extensionOf("sin"), "");
    EXPECT_EQ(numberedName("foto.jpg", 1), "foto.jpg");
    EXPECT_EQ(numberedName("foto.jpg", 2), "foto (2).jpg");
    EXPECT_EQ(numberedName(".nomedia", 2), ".nomedia (2)");
}

// Phone names no PC disk takes land inside the chosen folder under safe
// names, and nothing is written anywhere else in the temporary tree.
TEST_F(TransfersWithPhone, HostilePhoneNamesLandInsideTheChosenFolder) {
    const QStringList names{"con.txt",
                            "a:b?.txt",
                            "nul",
                            "x\x01y.txt",
                            "punto.",
                            "blanco ",
                            QString(240, 'n') + ".txt"};
    QList<Transfers::PhoneFile> files;
    for (const QString& name : names) {
        ASSERT_TRUE(writeFile(onPhone("/sdcard/raros/" + name), name.toUtf8()));
        files.append({name.toUtf8().size(), "/sdcard/raros/" + name});
    }
    // Names no phone file can have but a listing could bring.
    files.append({0, "/sdcard/raros/.."});
    files.append({0, "/sdcard/raros/../x"});
    const QStringList before = filesUnder(dir.path());
    const QString into = pc + "/destino";
    transfers.fetch(serial, files, into);
    ASSERT_TRUE(settle());
    QCoro::waitFor(transfers.fetchFolder(serial, "/sdcard/raros", into));
    ASSERT_TRUE(settle());

    QStringList written = filesUnder(dir.path());
    for (const QString& old : before) {
        written.removeOne(old);
    }
    for (const QString& path : written) {
        EXPECT_TRUE(path.startsWith("pc/destino/")) << path.toStdString();
        EXPECT_FALSE(path.endsWith(Transfers::kPartialSuffix)) << path.toStdString();
    }
    const QStringList landed = filesUnder(into);
    for (const char* expected : {"_con.txt", "a_b_.txt", "_nul", "x_y.txt", "punto", "blanco",
                                 "raros/_con.txt", "raros/x_y.txt"}) {
        EXPECT_TRUE(landed.contains(expected)) << expected;
    }
    EXPECT_EQ(readFile(into + "/_con.txt"), "con.txt");
    // "raros/.." is a folder on the phone, and "../x" has no file: both fail.
    QStringList failed;
    for (const TransferPtr& t : transfers.list()) {
        if (t->state == TransferState::failed) {
            failed.append(t->source + ": " + t->error);
        }
    }
    EXPECT_EQ(failed.size(), 2) << failed.join(" | ").toStdString();
    EXPECT_EQ(landed.size(), 2 * 7) << landed.join(" | ").toStdString();
}

// A hostile phone's endless file (listed as 0 B, a link to a device that
// never ends) stops at its listed size plus the margin, a pipe nobody writes
// times out instead of holding the queue, and a file listed larger than the
// PC's free space is refused before anything is written; the job after them
// still runs, and nothing partial stays.
TEST_F(TransfersWithPhone, EndlessFilesPipesAndHugeSizesEndWithTheirTexts) {
    const fs::path hostile = phone.storage() / "hostil";
    fs::create_directories(hostile);
    fs::create_symlink("/dev/zero", hostile / "infinito.bin");
    const std::string pipe = (hostile / "tuberia").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    ASSERT_TRUE(writeFile(onPhone("/sdcard/hostil/despues.txt"), "sigue"));
    transfers.setSilenceLimit(std::chrono::milliseconds(800));
    transfers.fetch(serial,
                    {{0, "/sdcard/hostil/infinito.bin"},
                     {0, "/sdcard/hostil/tuberia"},
                     {qint64(1) << 60, "/sdcard/hostil/despues.txt"},
                     {5, "/sdcard/hostil/despues.txt"}},
                    pc + "/in");
    ASSERT_TRUE(settle());
    // The phone's reader of the pipe is still waiting for a writer: give it one.
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) {
        ::close(writer);
    }
    QStringList outcome;
    for (auto it = transfers.list().crbegin(); it != transfers.list().crend(); ++it) {
        outcome << ((*it)->state == TransferState::done ? "hecho" : (*it)->error);
    }
    EXPECT_EQ(outcome, (QStringList{"El archivo del teléfono no deja de crecer: se detuvo la copia",
                                    "El teléfono dejó de enviar el archivo",
                                    "No hay espacio en el PC", "hecho"}));
    EXPECT_EQ(filesUnder(pc + "/in"), QStringList{"despues.txt"});
    EXPECT_EQ(readFile(pc + "/in/despues.txt"), "sigue");
}

// A symbolic link goes as the file it points to only when that file lies in
// what was sent: a link named like a photo that points at a private key is
// refused with the reason, whether chosen alone or inside a folder.
TEST_F(TransfersWithPhone, LinksGoOnlyWhenTheyPointInsideWhatWasSent) {
    const QByteArray key = "-----BEGIN OPENSSH PRIVATE KEY----- secreta";
    ASSERT_TRUE(writeFile(pc + "/.ssh/id_ed25519", key));
    QFile::setPermissions(pc + "/.ssh/id_ed25519", QFile::ReadOwner | QFile::WriteOwner);
    const QString sent = pc + "/envio";
    ASSERT_TRUE(writeFile(sent + "/hermana.txt", "hermana"));
    ASSERT_TRUE(QFile::link(pc + "/.ssh/id_ed25519", sent + "/foto.jpg"));
    ASSERT_TRUE(QFile::link(sent + "/hermana.txt", sent + "/alias.txt"));
    ASSERT_TRUE(writeFile(sent + "/sub/dentro.txt", "dentro"));
    ASSERT_TRUE(QFile::link(sent + "/sub/dentro.txt", sent + "/atajo.txt"));

    transfers.send(serial, {sent + "/foto.jpg", sent + "/alias.txt", sent + "/atajo.txt"},
                   QString("/sdcard/sueltos"));
    ASSERT_TRUE(settle());
    transfers.send(serial, {sent}, QString("/sdcard/carpeta"));
    ASSERT_TRUE(settle());

    QStringList refused;
    for (const TransferPtr& t : transfers.list()) {
        if (t->state == TransferState::failed) {
            refused << t->name();
            EXPECT_TRUE(
                t->error.startsWith("No se envió: es un enlace a un archivo de otra carpeta"))
                << t->error.toStdString();
        } else {
            EXPECT_EQ(t->state, TransferState::done) << t->name().toStdString();
        }
    }
    refused.sort();
    // Alone, a link reaches only its own folder; inside a folder, the folder.
    EXPECT_EQ(refused, (QStringList{"atajo.txt", "foto.jpg", "foto.jpg"}));
    EXPECT_EQ(filesUnder(onPhone("/sdcard/sueltos")), QStringList{"alias.txt"});
    EXPECT_EQ(filesUnder(onPhone("/sdcard/carpeta/envio")),
              (QStringList{"alias.txt", "atajo.txt", "hermana.txt", "sub/dentro.txt"}));
    EXPECT_EQ(readFile(onPhone("/sdcard/carpeta/envio/atajo.txt")), "dentro");
    QDirIterator it(storage, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        EXPECT_NE(readFile(it.next()), key) << it.filePath().toStdString();
    }
}

}  // namespace
}  // namespace zelvo::app
