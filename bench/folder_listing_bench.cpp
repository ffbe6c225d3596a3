// A phone folder of 10 000 files, from the request to the list on screen,
// against the same listing by plain `adb shell` in the same run:
//
//  - ours: listPhoneFolder (the Files screen's shell command through the adb
//    beside the program, read and sorted), the rows handed to a phone pane,
//    and the pane painted once with its first screen of rows;
//  - reference: `adb -s SERIAL shell` with the same command, its output read
//    to the end and nothing else;
//  - our share alone: that answer read, sorted, handed to the pane and painted.
//
// Rounds interleaved (the order alternates), best and median of each. Needs an X display (run under
// xvfb-run).   bin/folder_listing_bench [rounds]
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/screens/file_pane.h"
#include "app/services/phone_content/folder_listing.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace {

constexpr int kFiles = 10000;

double milliseconds(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    zelvo::test::IsolatedAdbServer adb;
    zelvo::test::PhoneSim phone(adb);
    if (!phone.start()) {
        std::fprintf(stderr, "the simulated phone did not start\n");
        return 1;
    }
    const QString storage = QString::fromStdString(phone.storage().string());
    const QString folder = storage + "/Download/muchos";
    QDir().mkpath(folder);
    for (int i = 0; i < kFiles; ++i) {
        QFile f(folder + QString("/IMG_2026%1_%2.jpg").arg(i % 12 + 1, 2, 10, QChar('0')).arg(i));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(QByteArray(i % 4096 + 1, 'x'));
    }
    const QString serial = QString::fromStdString(phone.serial());
    const QString phoneFolder = "/sdcard/Download/muchos";
    const std::string command = zelvo::app::phoneListCommand(phoneFolder).toStdString();

    zelvo::app::FilePane pane(zelvo::app::PaneSide::phone);
    pane.resize(560, 600);
    pane.show();
    QApplication::processEvents();

    std::vector<double> ours, reference, ownShare;
    std::string plainOutput;
    const auto runOurs = [&]() -> bool {
        pane.model().setEntries({});
        pane.showLoading();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        const auto listing = QCoro::waitFor(zelvo::app::listPhoneFolder(serial, phoneFolder));
        if (!listing || listing->entries.size() != kFiles) {
            std::fprintf(stderr, "the listing failed (%lld entries)\n",
                         listing ? static_cast<long long>(listing->entries.size()) : -1LL);
            return false;
        }
        pane.model().setEntries(listing->entries);
        pane.showEntries();
        pane.repaint();
        pane.list()->viewport()->repaint();
        ours.push_back(milliseconds(t));
        return true;
    };
    const auto runReference = [&]() -> bool {
        QElapsedTimer t;
        t.start();
        plainOutput = phone.shell(command).output;
        reference.push_back(milliseconds(t));
        if (plainOutput.find("fin|0") == std::string::npos) {
            std::fprintf(stderr, "the plain listing failed\n");
            return false;
        }
        return true;
    };
    for (int round = 0; round < rounds; ++round) {
        // Which one goes first alternates, so neither always meets a warm phone.
        const bool ok = round % 2 == 0 ? runOurs() && runReference() : runReference() && runOurs();
        if (!ok) {
            return 1;
        }

        // Our share alone: the answer read and sorted, the rows handed over
        // and painted.
        pane.model().setEntries({});
        pane.showLoading();
        QApplication::processEvents();
        const QByteArray answer = QByteArray::fromStdString(plainOutput);
        QElapsedTimer t;
        t.start();
        auto read = zelvo::app::readPhoneListing(answer, phoneFolder);
        pane.model().setEntries(std::move(read.entries));
        pane.showEntries();
        pane.repaint();
        pane.list()->viewport()->repaint();
        ownShare.push_back(milliseconds(t));
    }
    std::printf("%d files, %d rounds\n", kFiles, rounds);
    std::printf("%-42s best %7.1f ms   median %7.1f ms\n", "ours: request -> list on screen",
                *std::min_element(ours.begin(), ours.end()), median(ours));
    std::printf("%-42s best %7.1f ms   median %7.1f ms\n", "reference: plain adb shell",
                *std::min_element(reference.begin(), reference.end()), median(reference));
    std::printf("%-42s best %7.1f ms   median %7.1f ms\n",
                "ours after the answer: read, rows painted",
                *std::min_element(ownShare.begin(), ownShare.end()), median(ownShare));
    std::printf("ours / reference (medians) %.2f\n", median(ours) / median(reference));
    return 0;
}
