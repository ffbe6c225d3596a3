// Nothing partial is ever left: copies in both directions are cancelled, or
// the phone is unplugged, at a random moment, many times over; after each run
// the PC folder holds no ".zelvoparcial" file and the phone no half file.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <iostream>

#include "app/services/transfers.h"
#include "tests/app/app_test_support.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"
#include "tests/support/test_length.h"

namespace zelvo::app {
namespace {

using test::waitFor;

// Runs per direction and per kind of interruption: 10 in the default suite,
// 50 under `scripts/test --long`.
const int kRuns = zelvo::test::roundsFor(10, 50);
constexpr int kLatestMs = 600;            // interruptions fall in 0..600 ms after the start
constexpr qsizetype kSize = 1024 * 1024;  // at 4 MB/s a copy takes about 250 ms, 400 ms in all

enum class Interruption { cancel, unplug };

class Campaign : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(phone.start());
        serial = QString::fromStdString(phone.serial());
        storage = QString::fromStdString(phone.storage().string());
        ASSERT_TRUE(phone.command("slow-sync", {{"bytesPerSecond", 4000000}}));
        source = dir.filePath("fuente.bin");
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(kSize, 'c'));
        f.close();
        QDir().mkpath(storage + "/origen");
        ASSERT_TRUE(QFile::copy(source, storage + "/origen/fuente.bin"));
        connect();
    }

    void connect() {
        QObject::connect(&transfers, &Transfers::finished, [this](const TransferPtr&) { ++ended; });
    }

    // Files under a folder whose name ends with the suffix, or whose size is
    // neither 0 nor whole (a half copy).
    static int count(const QString& folder, const std::function<bool(const QFileInfo&)>& bad) {
        int n = 0;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            n += bad(QFileInfo(it.next())) ? 1 : 0;
        }
        return n;
    }

    void run(bool toPhone, Interruption how) {
        QRandomGenerator random(seed);
        int partialOnPc = 0, halfOnPhone = 0, whole = 0, stopped = 0;
        for (int i = 0; i < kRuns; ++i) {
            const int before = ended;
            if (toPhone) {
                transfers.send(serial, {source}, QString("/sdcard/destino"));
            } else {
                transfers.fetch(serial, {{kSize, "/sdcard/origen/fuente.bin"}}, dir.filePath("pc"));
            }
            // One moment in each equal slice of the range, in random places:
            // however few the runs, some fall early enough to stop a copy.
            const int slice = kLatestMs / kRuns;
            test::rotate(std::chrono::milliseconds(i * slice + random.bounded(0, slice)));
            if (how == Interruption::cancel) {
                transfers.cancel(transfers.list().front());
            } else {
                ASSERT_TRUE(phone.command("unplug"));
            }
            ASSERT_TRUE(waitFor([&] { return ended > before; }, std::chrono::seconds(30)));
            const TransferPtr t = transfers.list().front();
            (t->state == TransferState::done ? whole : stopped) += 1;
            if (how == Interruption::unplug) {
                ASSERT_TRUE(phone.command("plug"));
                ASSERT_TRUE(phone.waitForAdbState("device"));
            }
            partialOnPc += count(dir.filePath("pc"), [](const QFileInfo& f) {
                return f.fileName().endsWith(Transfers::kPartialSuffix) || f.size() != kSize;
            });
            halfOnPhone +=
                count(storage + "/destino", [](const QFileInfo& f) { return f.size() != kSize; });
            transfers.clear();
        }
        std::cout << (toPhone ? "PC -> phone" : "phone -> PC") << ", "
                  << (how == Interruption::cancel ? "cancel" : "unplug") << ": " << kRuns
                  << " runs (" << whole << " ended whole, " << stopped
                  << " stopped), partial files on the PC: " << partialOnPc
                  << ", half files on the phone: " << halfOnPhone << ", seed " << seed << "\n";
        EXPECT_EQ(partialOnPc, 0);
        EXPECT_EQ(halfOnPhone, 0);
        EXPECT_GT(stopped, 0);
    }

    zelvo::test::IsolatedAdbServer adb;
    zelvo::test::PhoneSim phone{adb};
    QString serial;
    QString storage;
    QTemporaryDir dir;
    QString source;
    Transfers transfers;
    int ended = 0;
    const quint32 seed = QRandomGenerator::global()->generate();
};

TEST_F(Campaign, CancelSendingToThePhone) {
    run(true, Interruption::cancel);
}

TEST_F(Campaign, CancelCopyingToThePc) {
    run(false, Interruption::cancel);
}

TEST_F(Campaign, UnplugWhileSendingToThePhone) {
    run(true, Interruption::unplug);
}

TEST_F(Campaign, UnplugWhileCopyingToThePc) {
    run(false, Interruption::unplug);
}

}  // namespace
}  // namespace zelvo::app
