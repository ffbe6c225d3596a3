// Files through the phones service: a "soltar" event from a phone window is
// sent to that phone and reported back in its window with "aviso"; Wi-Fi
// waits for running copies; the tools screen's APK install.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include "app/services/phones_service.h"
#include "engine/binary_messenger.h"
#include "tests/app/app_test_support.h"
#include "tests/app/fake_core.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace zelvo::app {
namespace {

using test::waitFor;

class PhonesServiceFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        settings.load(dir.filePath("Zelvo Mirror/ajustes.json"));
        settings.openOnConnect = false;
        fakeCore.followAdb();
        ASSERT_TRUE(sim.start());
        fakeCore.onlySerials = {QString::fromStdString(sim.serial())};
        phones = std::make_unique<PhonesService>(settings, core);
        ASSERT_TRUE(waitFor([&] {
            phone = phones->find(QString::fromStdString(sim.serial()));
            return phone && !phone->hardwareSerial.isEmpty() && phone->width > 0;
        }));
    }
    void TearDown() override { test::rotate(std::chrono::milliseconds(50)); }

    QString file(const QString& name, qsizetype size) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'f'));
        return path;
    }
    QStringList notices() const {
        QStringList out;
        for (const auto& call : fakeCore.calls("aviso")) {
            EXPECT_EQ(call.args.value("serial").toString(), phone->serial);
            out.append(call.args.value("texto").toString());
        }
        return out;
    }

    zelvo::test::IsolatedAdbServer adb;
    zelvo::test::PhoneSim sim{adb};
    engine::MessengerHub hub;
    test::FakeCore fakeCore{hub.nativeSide()};
    ZelvoCore core{hub.uiSide()};
    QTemporaryDir dir;
    Settings settings;
    std::unique_ptr<PhonesService> phones;
    PhonePtr phone;
};

TEST_F(PhonesServiceFiles, ADropIsSentToThePhoneAndReportedInItsWindow) {
    ASSERT_TRUE(sim.command("slow-sync", {{"bytesPerSecond", 2000000}}));
    const QString pdf = file("informe.pdf", 6000000);
    fakeCore.send(contract::DropEvent{phone->serial.toStdString(), {pdf.toStdString()}});
    ASSERT_TRUE(waitFor([&] { return phones->transfers().hasActive(); }));

    std::optional<std::optional<QString>> message;
    auto ask = [&]() -> QCoro::Task<> { message = co_await phones->enableWifi(phone); };
    ask();
    ASSERT_TRUE(waitFor([&] { return message.has_value(); }));
    EXPECT_EQ(*message, "Espera a que terminen las copias.");

    ASSERT_TRUE(
        waitFor([&] { return !phones->transfers().hasActive(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(waitFor([&] { return !notices().isEmpty(); }));
    EXPECT_TRUE(notices().front().startsWith("Enviando ")) << notices().join(" | ").toStdString();
    EXPECT_EQ(notices().back(), "1 archivo en Descargas del teléfono");
    QFile sent(QString::fromStdString((sim.storage() / "Download" / "informe.pdf").string()));
    EXPECT_EQ(sent.size(), 6000000);
}

TEST_F(PhonesServiceFiles, TheToolsScreensInstallGoesThroughTheTransfers) {
    phones->installApks(phone->serial, {file("juego.apk", 3000), dir.filePath("no-existe.apk")});
    ASSERT_EQ(phones->transfers().list().size(), 1);
    const TransferPtr install = phones->transfers().list().front();
    EXPECT_TRUE(install->isApk);
    ASSERT_TRUE(waitFor([&] { return !phones->transfers().hasActive(); }));
    EXPECT_EQ(install->state, TransferState::done) << install->error.toStdString();
    // No drop happened: the phone window is told nothing.
    EXPECT_TRUE(fakeCore.calls("aviso").empty());

    ASSERT_TRUE(
        sim.command("install-result", {{"text", "Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]"}}));
    phones->installApks(phone->serial, {dir.filePath("juego.apk")});
    ASSERT_TRUE(waitFor([&] { return !phones->transfers().hasActive(); }));
    EXPECT_EQ(phones->transfers().list().front()->error, "No hay espacio en el teléfono.");
}

}  // namespace
}  // namespace zelvo::app
