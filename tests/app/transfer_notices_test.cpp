// The phone-window notices of transfers, on real copies to a simulated phone
// slowed down so that progress is seen: the throttled progress texts, one
// summary per batch, errors winning, cancelled batches, installs.
#include "app/services/transfer_notices.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include "tests/app/app_test_support.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace zelvo::app {
namespace {

using test::waitFor;

class NoticesWithPhone : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(phone.start());
        serial = QString::fromStdString(phone.serial());
    }
    QString file(const QString& name, qsizetype size) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'z'));
        return path;
    }
    bool settle() {
        return waitFor([&] { return !transfers.hasActive(); }, std::chrono::seconds(60));
    }
    // The texts sent since the last call.
    QStringList taken() { return std::exchange(texts, {}); }

    zelvo::test::IsolatedAdbServer adb;
    zelvo::test::PhoneSim phone{adb};
    QString serial;
    QTemporaryDir dir;
    Transfers transfers;
    QStringList texts;
    QStringList serials;
    TransferNotices notices{transfers, [this](const QString& s, const QString& text) {
                                serials.append(s);
                                texts.append(text);
                            }};
};

TEST_F(NoticesWithPhone, ABatchShowsItsProgressThenOneSummary) {
    // 6 MB at 3 MB/s: once the socket buffers are full, each file's progress
    // comes over a second or more.
    ASSERT_TRUE(phone.command("slow-sync", {{"bytesPerSecond", 3000000}}));
    const qsizetype size = 6000000;
    transfers.send(serial, {file("a.txt", size), file("b.txt", size), file("c.txt", size)});
    ASSERT_TRUE(settle());
    const QStringList got = taken();
    ASSERT_FALSE(got.isEmpty());
    EXPECT_EQ(got.back(), "3 archivos en Descargas del teléfono");
    EXPECT_EQ(got.count("3 archivos en Descargas del teléfono"), 1);
    bool sawThree = false, sawTwo = false, sawAlone = false;
    for (const QString& text : got.first(got.size() - 1)) {
        ASSERT_TRUE(text.startsWith("Enviando ")) << text.toStdString();
        ASSERT_TRUE(text.contains(" %")) << text.toStdString();
        sawThree = sawThree || text.endsWith(" · faltan 3");
        sawTwo = sawTwo || text.endsWith(" · faltan 2");
        sawAlone = sawAlone || text.endsWith(" %");
    }
    EXPECT_TRUE(sawThree && sawTwo && sawAlone) << got.join(" | ").toStdString();
    EXPECT_TRUE(
        std::all_of(serials.begin(), serials.end(), [&](const QString& s) { return s == serial; }));
}

TEST_F(NoticesWithPhone, AnErrorInTheBatchWinsAndCancelledBatchesSayCancelado) {
    ASSERT_TRUE(phone.command("read-only", {{"path", "/sdcard/Bloqueada"}}));
    transfers.send(serial, {file("bien.txt", 10)}, QString("/sdcard/Abierta"));
    transfers.send(serial, {file("mal.txt", 10)}, QString("/sdcard/Bloqueada"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(taken().back(), "Error: El teléfono no permite usar esa carpeta");

    ASSERT_TRUE(phone.command("slow-sync", {{"bytesPerSecond", 100000}}));
    transfers.send(serial, {file("x.bin", 400000), file("y.bin", 400000)});
    const TransferPtr first = transfers.list()[1];  // x.bin: the list is newest first
    ASSERT_EQ(first->name(), "x.bin");
    ASSERT_TRUE(waitFor([&] { return first->state == TransferState::copying; }));
    for (const TransferPtr& t : transfers.list()) {
        transfers.cancel(t);
    }
    // The running copy ends (and its summary goes) once its connection closed.
    EXPECT_TRUE(waitFor([&] { return !texts.isEmpty() && texts.back() == "Cancelado"; }))
        << texts.join(" | ").toStdString();
    EXPECT_EQ(texts.count("Cancelado"), 1);
}

TEST_F(NoticesWithPhone, AnInstalledAppIsNamedAndPhotosGoToTheGallery) {
    transfers.send(serial, {file("juego.apk", 4000)});
    ASSERT_TRUE(settle());
    EXPECT_EQ(taken().back(), "App instalada: juego.apk");

    transfers.send(serial, {file("foto.jpg", 10)});
    ASSERT_TRUE(settle());
    EXPECT_EQ(taken().back(), "1 archivo en la Galería, álbum Zelvo Mirror");

    transfers.fetch(serial, {{10, "/sdcard/Pictures/Zelvo Mirror/foto.jpg"}}, dir.filePath("in"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(taken().back(), "1 archivo en el PC");
}

TEST(NoticeTexts, ProgressTexts) {
    Transfer t;
    t.source = "C:/x/informe.pdf";
    t.toPhone = true;
    t.total = 200;
    t.done = 101;
    t.state = TransferState::copying;
    EXPECT_EQ(TransferNotices::progressText(t, 1), "Enviando 51 %");
    t.toPhone = false;
    EXPECT_EQ(TransferNotices::progressText(t, 4), "Copiando 51 % · faltan 4");
    t.total = 0;
    EXPECT_EQ(TransferNotices::progressText(t, 1), "Copiando 0 %");
    t.state = TransferState::installing;
    t.source = "/home/u/app.apk";
    EXPECT_EQ(TransferNotices::progressText(t, 1),
              "Instalando app.apk… Si el teléfono pregunta, acepta.");
}

}  // namespace
}  // namespace zelvo::app
