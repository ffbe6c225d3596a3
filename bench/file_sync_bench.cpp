// File copies through our sync client against the adb program's own
// push and pull of the same files to the same simulated phone, in one run:
//
//  1. one 256 MiB file each way (our figure: the time of one FileSync copy;
//     reference: `adb push` / `adb pull` of the same file), rounds
//     interleaved, best of each;
//  2. a folder of 1000 files of 4 KiB each way (ours: one FileSync per file,
//     as the transfer service copies them; reference: `adb push` / `adb pull`
//     of the folder), and beside it what the 1000 connections alone take;
//  3. the process's resident memory while sending the 256 MiB file (sampled
//     every 20 ms): it stays flat, the file is streamed.
//
// Beside each 256 MiB time goes the CPU time it took: ours in this process,
// the adb program's in its own (the adb server and the phone not counted).
// The 256 MiB phone -> PC copy also gets a floor: a plain blocking reader that
// throws the bytes away, which no client can beat; it shows how much of the
// time is the phone's and the adb server's. Rounds take turns at who goes
// first, so neither side always follows the other's disk writes, and each
// copy back lands on a new file, as a transfer's does (rewriting a file cut to
// nothing makes ext4 flush it on close).
//
//   bin/file_sync_bench [rounds] [big]    (big: only the 256 MiB copies)
#include <sys/resource.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/file_sync.h"
#include "bench/support/bench_report.h"
#include "core/adb/host_protocol.h"
#include "core/platform/socket.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace {

using zelvo::app::FileSync;
using zelvo::bench::residentKiB;

bool ours(bool send, const QString& serial, const QString& local, const QString& phone) {
    FileSync sync;
    auto failure = QCoro::waitFor(sync.open(serial));
    if (!failure) {
        failure = send ? QCoro::waitFor(sync.send(local, phone, nullptr))
                       : QCoro::waitFor(sync.receive(phone, local, nullptr));
    }
    sync.close();
    if (failure) {
        std::fprintf(stderr, "copy failed: %s\n",
                     zelvo::app::syncFailureText(*failure).toUtf8().constData());
    }
    return !failure;
}

constexpr long long kBigSize = 256LL << 20;

// The floor of a phone -> PC copy: one blocking connection that asks for the
// file and reads every DATA block into the same buffer, writing nothing.
// Returns the bytes received, or -1.
long long discardingPull(const QString& serial, const QString& phonePath) {
    using namespace zelvo;
    const platform::UniqueFd fd = platform::connectLoopback(platform::adbServerPort());
    const QByteArray path = phonePath.toUtf8();
    const QByteArray recv = app::syncHeader("RECV", static_cast<quint32>(path.size())) + path;
    if (!fd || !adb::sendRequest(fd.get(), "host:transport:" + serial.toStdString()) ||
        !adb::readOkay(fd.get()) || !adb::sendRequest(fd.get(), "sync:") ||
        !adb::readOkay(fd.get()) ||
        !platform::sendAll(fd.get(), std::string_view(recv.constData(), recv.size())))
        return -1;
    std::vector<char> block(app::SyncReplyReader::kMaxData);
    char header[8];
    long long received = 0;
    while (platform::recvExact(fd.get(), header, sizeof header)) {
        const auto length = qFromLittleEndian<quint32>(header + 4);
        if (std::memcmp(header, "DONE", 4) == 0)
            return received;
        if (std::memcmp(header, "DATA", 4) != 0 || length > block.size() ||
            !platform::recvExact(fd.get(), block.data(), length))
            break;
        received += length;
    }
    return -1;
}

// Runs both sides of one comparison, taking turns at who goes first.
void inTurn(int round, const std::function<void()>& ours, const std::function<void()>& adb) {
    if (round % 2 == 0) {
        ours();
        adb();
    } else {
        adb();
        ours();
    }
}

// CPU seconds (user and system) of this process, or of its ended children.
double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto secs = [](const timeval& v) { return double(v.tv_sec) + double(v.tv_usec) / 1e6; };
    return secs(usage.ru_utime) + secs(usage.ru_stime);
}

// The least CPU time of a copy over the rounds.
struct CpuBest {
    double ours = 1e9, adb = 1e9;
};

double seconds(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// `goal`: the least adb/ours ratio asked for.
void report(const char* what, double mine, double reference, double goal) {
    std::printf("%-34s ours %8.3f s   adb %8.3f s   adb/ours %.2f\n", what, mine, reference,
                reference / mine);
    char ours[32], adb[32], wanted[32];
    std::snprintf(ours, sizeof ours, "%.3f s", mine);
    std::snprintf(adb, sizeof adb, "adb %.3f s", reference);
    std::snprintf(wanted, sizeof wanted, "adb/ours >= %.1f", goal);
    zelvo::bench::printFigure(
        {what, ours, adb, reference / mine, wanted, reference / mine >= goal});
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    const bool onlyBig = argc > 2 && std::string(argv[2]) == "big";
    zelvo::test::IsolatedAdbServer adb;
    zelvo::test::PhoneSim phone(adb);
    if (!phone.start()) {
        std::fprintf(stderr, "the simulated phone did not start\n");
        return 1;
    }
    const QString serial = QString::fromStdString(phone.serial());
    QTemporaryDir dir;
    const QString big = dir.filePath("grande.bin");
    {
        QFile f(big);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1 << 20, '\0');
        for (int i = 0; i < kBigSize / block.size(); ++i) {
            std::fill(block.begin(), block.end(), static_cast<char>(i * 31));
            f.write(block);
        }
    }
    const QString many = dir.filePath("muchos");
    QDir().mkpath(many);
    for (int i = 0; i < 1000; ++i) {
        QFile f(many + QString("/f%1.bin").arg(i));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(QByteArray(4096, static_cast<char>(i)));
    }
    phone.shell("mkdir -p /sdcard/bench");
    QDir().mkpath(dir.filePath("back/ours"));
    QDir().mkpath(dir.filePath("back/adb"));

    double pushOurs = 1e9, pushAdb = 1e9, pullOurs = 1e9, pullAdb = 1e9, pullFloor = 1e9;
    double manyPushOurs = 1e9, manyPushAdb = 1e9, manyPullOurs = 1e9, manyPullAdb = 1e9;
    double connections = 1e9;
    long peakGrowth = 0;
    CpuBest pushCpu, pullCpu;
    double cpu = 0;
    const auto ourCpu = [&](CpuBest& best, double since) {
        best.ours = std::min(best.ours, cpuSeconds(RUSAGE_SELF) - since);
    };
    const auto adbCpu = [&](CpuBest& best, double since) {
        best.adb = std::min(best.adb, cpuSeconds(RUSAGE_CHILDREN) - since);
    };
    bool failed = false;
    const auto copy = [&](bool send, const QString& local, const QString& phonePath) {
        failed = failed || !ours(send, serial, local, phonePath);
    };
    // The small files one by one, each with a connection of its own.
    const auto copyMany = [&](bool send, double& best) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 1000 && !failed; ++i) {
            const QString name = QString("f%1.bin").arg(i);
            copy(send, send ? many + "/" + name : dir.filePath("back/ours/") + name,
                 "/sdcard/bench/muchos_ours/" + name);
        }
        best = std::min(best, seconds(t));
    };
    for (int round = 0; round < rounds && !failed; ++round) {
        QElapsedTimer t;
        // One big file, PC -> phone, with the memory sampled meanwhile.
        inTurn(
            round,
            [&] {
                const long before = residentKiB();
                long peak = before;
                QTimer sampler;
                QObject::connect(&sampler, &QTimer::timeout,
                                 [&] { peak = std::max(peak, residentKiB()); });
                sampler.start(20);
                cpu = cpuSeconds(RUSAGE_SELF);
                t.start();
                copy(true, big, "/sdcard/bench/ours.bin");
                pushOurs = std::min(pushOurs, seconds(t));
                ourCpu(pushCpu, cpu);
                sampler.stop();
                peakGrowth = std::max(peakGrowth, peak - before);
            },
            [&] {
                cpu = cpuSeconds(RUSAGE_CHILDREN);
                t.start();
                phone.adbArgs({"push", big.toStdString(), "/sdcard/bench/adb.bin"});
                pushAdb = std::min(pushAdb, seconds(t));
                adbCpu(pushCpu, cpu);
            });

        // And back, phone -> PC; then the floor of that copy.
        inTurn(
            round,
            [&] {
                QFile::remove(dir.filePath("back/ours.bin"));
                cpu = cpuSeconds(RUSAGE_SELF);
                t.start();
                copy(false, dir.filePath("back/ours.bin"), "/sdcard/bench/ours.bin");
                pullOurs = std::min(pullOurs, seconds(t));
                ourCpu(pullCpu, cpu);
            },
            [&] {
                QFile::remove(dir.filePath("back/adb.bin"));
                cpu = cpuSeconds(RUSAGE_CHILDREN);
                t.start();
                phone.adbArgs(
                    {"pull", "/sdcard/bench/adb.bin", dir.filePath("back/adb.bin").toStdString()});
                pullAdb = std::min(pullAdb, seconds(t));
                adbCpu(pullCpu, cpu);
            });
        t.start();
        if (discardingPull(serial, "/sdcard/bench/ours.bin") != kBigSize) {
            std::fprintf(stderr, "the discarding reader did not get the whole file\n");
            failed = true;
        }
        pullFloor = std::min(pullFloor, seconds(t));
        if (onlyBig)
            continue;

        // 1000 small files each way.
        inTurn(
            round, [&] { copyMany(true, manyPushOurs); },
            [&] {
                t.start();
                phone.adbArgs({"push", many.toStdString(), "/sdcard/bench/muchos_adb"});
                manyPushAdb = std::min(manyPushAdb, seconds(t));
            });
        inTurn(
            round, [&] { copyMany(false, manyPullOurs); },
            [&] {
                t.start();
                phone.adbArgs(
                    {"pull", "/sdcard/bench/muchos_adb", dir.filePath("back/adb").toStdString()});
                manyPullAdb = std::min(manyPullAdb, seconds(t));
            });
        // What a connection of its own costs each file: 1000 opened and closed.
        t.start();
        for (int i = 0; i < 1000 && !failed; ++i) {
            FileSync sync;
            failed = QCoro::waitFor(sync.open(serial)).has_value();
        }
        connections = std::min(connections, seconds(t));
        phone.shell("rm -f /sdcard/bench/muchos_adb/* /sdcard/bench/muchos_ours/*");
        QDir(dir.filePath("back/adb")).removeRecursively();
        QDir(dir.filePath("back/ours")).removeRecursively();
        QDir().mkpath(dir.filePath("back/ours"));
        QDir().mkpath(dir.filePath("back/adb"));
    }
    if (failed)
        return 1;
    const bool same = [&] {
        QFile a(big), b(dir.filePath("back/ours.bin"));
        return a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.size() == b.size();
    }();
    std::printf("best of %d rounds, simulated phone %s\n", rounds, phone.serial().c_str());
    report("256 MiB PC -> phone", pushOurs, pushAdb, 1.1);
    report("256 MiB phone -> PC", pullOurs, pullAdb, 1.1);
    std::printf(
        "  CPU time, least of the rounds: push ours %.3f s, adb %.3f s; "
        "pull ours %.3f s, adb %.3f s\n",
        pushCpu.ours, pushCpu.adb, pullCpu.ours, pullCpu.adb);
    std::printf(
        "  phone -> PC floor, a reader that discards every byte: %.3f s (adb/floor %.2f, "
        "ours/floor %.2f)\n",
        pullFloor, pullAdb / pullFloor, pullOurs / pullFloor);
    if (!onlyBig) {
        report("1000 x 4 KiB PC -> phone", manyPushOurs, manyPushAdb, 1.0);
        report("1000 x 4 KiB phone -> PC", manyPullOurs, manyPullAdb, 1.0);
        std::printf("  1000 sync connections opened and closed, nothing copied: %.3f s\n",
                    connections);
    }
    std::printf("resident memory growth while sending 256 MiB: %ld KiB (peak over the start)\n",
                peakGrowth);
    std::printf("received copy has the sent size: %s\n", same ? "yes" : "no");
    return 0;
}
