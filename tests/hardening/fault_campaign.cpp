// fault_campaign: faults at seeded random moments of the program's flows, and
// the table of what each (fault, flow) cell left behind.
//
//   fault_campaign [--runs N] [--seed S] [--fault F] [--flow W] [--first K]
//                  [--check]
//   fault_campaign --soak MINUTES     the long run of one mirror (see runSoak)
//
// Each cell runs in a child process of its own (this program with --cell), so
// that a crash or a hang ends only the run it happened in: the child prints
// one line per run, the parent counts, starts the child again after the run
// that died, and prints the table and one FIGURE line per cell for the
// recovery time (goal: p95 at most 2 s). --check makes the exit status 1 when
// any count that must be 0 is not; the recovery goal is reported, not checked.
#include "tests/hardening/fault_campaign.h"

#include <QApplication>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/bench_report.h"
#include "core/platform/program_directory.h"
#include "tests/support/isolated_adb_server.h"

namespace zelvo::hardening {

const std::vector<Fault>& allFaults() {
    static const std::vector<Fault> faults{Fault::unplug, Fault::adbKillServer, Fault::phoneServer,
                                           Fault::adbServerKill9, Fault::stall};
    return faults;
}

const std::vector<Flow>& allFlows() {
    static const std::vector<Flow> flows{Flow::connecting, Flow::mirroring, Flow::recordMp4,
                                         Flow::recordMkv,  Flow::pushFile,  Flow::pullFile,
                                         Flow::clipboard};
    return flows;
}

std::string faultName(Fault fault) {
    switch (fault) {
        case Fault::unplug:
            return "unplug";
        case Fault::adbKillServer:
            return "adb-kill-server";
        case Fault::phoneServer:
            return "phone-server-killed";
        case Fault::adbServerKill9:
            return "adb-server-sigkill";
        case Fault::stall:
            return "stall-3s";
    }
    return "?";
}

std::string flowName(Flow flow) {
    switch (flow) {
        case Flow::connecting:
            return "connecting";
        case Flow::mirroring:
            return "mirroring";
        case Flow::recordMp4:
            return "record-mp4";
        case Flow::recordMkv:
            return "record-mkv";
        case Flow::pushFile:
            return "push-file";
        case Flow::pullFile:
            return "pull-file";
        case Flow::clipboard:
            return "clipboard";
    }
    return "?";
}

std::optional<Fault> faultNamed(const std::string& name) {
    for (Fault f : allFaults())
        if (faultName(f) == name)
            return f;
    return std::nullopt;
}

std::optional<Flow> flowNamed(const std::string& name) {
    for (Flow f : allFlows())
        if (flowName(f) == name)
            return f;
    return std::nullopt;
}

uint64_t runSeed(uint64_t campaignSeed, Fault fault, Flow flow, int index) {
    // splitmix64 over the run's place: neighbouring runs get unrelated seeds.
    uint64_t z = campaignSeed ^ (static_cast<uint64_t>(fault) << 48) ^
                 (static_cast<uint64_t>(flow) << 40) ^ static_cast<uint64_t>(index);
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

QJsonObject RunOutcome::toJson() const {
    return {{"index", index},
            {"crashed", crashed},
            {"hung", hung},
            {"badRecordings", badRecordings},
            {"partialFiles", partialFiles},
            {"leftForwards", leftForwards},
            {"leftPhoneFiles", leftPhoneFiles},
            {"leftServers", leftServers},
            {"leftAdbChildren", leftAdbChildren},
            {"flowBroken", flowBroken},
            {"recoveryMs", recoveryMs},
            {"note", QString::fromStdString(note)},
            {"detail", QString::fromStdString(detail)}};
}

RunOutcome RunOutcome::fromJson(const QJsonObject& json) {
    RunOutcome o;
    o.index = json["index"].toInt();
    o.crashed = json["crashed"].toBool();
    o.hung = json["hung"].toBool();
    o.badRecordings = json["badRecordings"].toInt();
    o.partialFiles = json["partialFiles"].toInt();
    o.leftForwards = json["leftForwards"].toInt();
    o.leftPhoneFiles = json["leftPhoneFiles"].toInt();
    o.leftServers = json["leftServers"].toInt();
    o.leftAdbChildren = json["leftAdbChildren"].toInt();
    o.flowBroken = json["flowBroken"].toBool();
    o.recoveryMs = json["recoveryMs"].toDouble(-1);
    o.note = json["note"].toString().toStdString();
    o.detail = json["detail"].toString().toStdString();
    return o;
}

bool RunOutcome::faulty() const {
    return crashed || hung || badRecordings || partialFiles || leftForwards || leftPhoneFiles ||
           leftServers || leftAdbChildren || flowBroken || recoveryMs < 0;
}

namespace {

using bench::percentile;

constexpr double kRecoveryGoalMs = 2000;

struct Arguments {
    int runs = 10;
    uint64_t seed = 1;
    int first = 0;
    std::vector<Fault> faults = allFaults();
    std::vector<Flow> flows = allFlows();
    bool check = false;
    bool cell = false;    // this process runs one cell's runs (the child)
    int soakMinutes = 0;  // the soak instead of the campaign
};

std::optional<Arguments> parse(int argc, char** argv) {
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        const bool hasValue = i + 1 < argc;
        if (flag == "--check") {
            a.check = true;
        } else if (flag == "--cell") {
            a.cell = true;
        } else if (!hasValue) {
            return std::nullopt;
        } else if (flag == "--soak") {
            a.soakMinutes = std::atoi(argv[++i]);
            if (a.soakMinutes < 1)
                return std::nullopt;
        } else if (flag == "--runs") {
            a.runs = std::atoi(argv[++i]);
        } else if (flag == "--seed") {
            a.seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (flag == "--first") {
            a.first = std::atoi(argv[++i]);
        } else if (flag == "--fault") {
            const auto f = faultNamed(argv[++i]);
            if (!f)
                return std::nullopt;
            a.faults = {*f};
        } else if (flag == "--flow") {
            const auto f = flowNamed(argv[++i]);
            if (!f)
                return std::nullopt;
            a.flows = {*f};
        } else {
            return std::nullopt;
        }
    }
    if (a.runs < 1 || a.first < 0)
        return std::nullopt;
    return a;
}

void usage() {
    std::string faults, flows;
    for (Fault f : allFaults())
        faults += " " + faultName(f);
    for (Flow f : allFlows())
        flows += " " + flowName(f);
    std::fprintf(stderr,
                 "usage: fault_campaign [--runs N] [--seed S] [--fault F] [--flow W] [--first K] "
                 "[--check]\n       fault_campaign --soak MINUTES\n  faults:%s\n  flows:%s\n",
                 faults.c_str(), flows.c_str());
}

// Runs one cell's runs in children, starting again after a run that killed
// its child. A child that cannot set itself up ends the cell: its runs count
// as broken flows.
std::vector<RunOutcome> runCellInChildren(const std::string& self, Fault fault, Flow flow,
                                          const Arguments& args) {
    std::vector<RunOutcome> outcomes;
    int next = args.first;
    const int end = args.first + args.runs;
    while (next < end) {
        const auto result =
            test::runCommand({self, "--cell", "--fault", faultName(fault), "--flow", flowName(flow),
                              "--seed", std::to_string(args.seed), "--first", std::to_string(next),
                              "--runs", std::to_string(end - next)});
        std::istringstream lines(result.output);
        bool hung = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("RUN\t", 0) == 0) {
                outcomes.push_back(RunOutcome::fromJson(
                    QJsonDocument::fromJson(QByteArray::fromStdString(line.substr(4))).object()));
                const RunOutcome& o = outcomes.back();
                std::fprintf(stderr, "  run %d: recovery %.0f ms %s%s%s\n", o.index, o.recoveryMs,
                             o.detail.c_str(), o.note.empty() ? "" : " | ", o.note.c_str());
                next = o.index + 1;
            } else if (line.rfind("HANG\t", 0) == 0) {
                hung = true;
            }
        }
        if (result.exitCode == 0 && next >= end)
            break;
        RunOutcome lost;
        lost.index = next;
        if (result.exitCode == 2 && !hung) {
            // The rig could not start: nothing ran.
            lost.flowBroken = true;
            lost.note = "the cell's rig did not start";
            for (; next < end; ++next) {
                lost.index = next;
                outcomes.push_back(lost);
            }
            std::fprintf(stderr, "%s\n", result.output.c_str());
            break;
        }
        lost.hung = hung;
        lost.crashed = !hung;
        lost.note = "child ended with status " + std::to_string(result.exitCode);
        outcomes.push_back(lost);
        std::fprintf(stderr, "%s / %s run %d: %s\n%s\n", faultName(fault).c_str(),
                     flowName(flow).c_str(), next, lost.note.c_str(), result.output.c_str());
        ++next;
    }
    return outcomes;
}

struct CellSummary {
    Fault fault = Fault::unplug;
    Flow flow = Flow::mirroring;
    int runs = 0, crashes = 0, hangs = 0, badRecordings = 0, partials = 0, forwards = 0,
        phoneFiles = 0, servers = 0, adbChildren = 0, broken = 0, noPicture = 0;
    std::vector<double> recovery;
    std::vector<std::string> faultyRuns;  // "run 3 (seed 123): note"
};

CellSummary summarise(Fault fault, Flow flow, const std::vector<RunOutcome>& outcomes,
                      uint64_t seed) {
    CellSummary s;
    s.fault = fault;
    s.flow = flow;
    for (const RunOutcome& o : outcomes) {
        ++s.runs;
        s.crashes += o.crashed;
        s.hangs += o.hung;
        s.badRecordings += o.badRecordings;
        s.partials += o.partialFiles;
        s.forwards += o.leftForwards;
        s.phoneFiles += o.leftPhoneFiles;
        s.servers += o.leftServers;
        s.adbChildren += o.leftAdbChildren;
        s.broken += o.flowBroken;
        if (o.recoveryMs >= 0)
            s.recovery.push_back(o.recoveryMs);
        else if (!o.crashed && !o.hung)
            ++s.noPicture;
        if (o.faulty())
            s.faultyRuns.push_back("run " + std::to_string(o.index) + " (--seed " +
                                   std::to_string(seed) + " --first " + std::to_string(o.index) +
                                   " --runs 1): " + o.note);
    }
    return s;
}

bool countsClean(const CellSummary& s) {
    return s.crashes + s.hangs + s.badRecordings + s.partials + s.forwards + s.phoneFiles +
               s.servers + s.adbChildren + s.broken + s.noPicture ==
           0;
}

void printTable(const std::vector<CellSummary>& cells) {
    std::printf("\n%-20s %-11s %4s %5s %5s %5s %6s %5s %5s %5s %5s %5s %6s %7s %7s %7s\n", "fault",
                "flow", "runs", "crash", "hang", "recs", "partial", "fwd", "tmp", "srv", "adb",
                "flow", "nopic", "p50 ms", "p95 ms", "max ms");
    for (const CellSummary& s : cells) {
        const double max =
            s.recovery.empty() ? -1 : *std::max_element(s.recovery.begin(), s.recovery.end());
        std::printf("%-20s %-11s %4d %5d %5d %5d %6d %5d %5d %5d %5d %5d %6d %7.0f %7.0f %7.0f\n",
                    faultName(s.fault).c_str(), flowName(s.flow).c_str(), s.runs, s.crashes,
                    s.hangs, s.badRecordings, s.partials, s.forwards, s.phoneFiles, s.servers,
                    s.adbChildren, s.broken, s.noPicture, percentile(s.recovery, 0.5),
                    percentile(s.recovery, 0.95), max);
    }
    std::printf(
        "\ncrash: the program died; hang: no channel answer for 5 s or no close in 15 s;\n"
        "recs: recordings ffprobe cannot read or short by more than 2.5 s;\n"
        "partial: files shorter than their source after a transfer;\n"
        "fwd/tmp/srv/adb: our forwards, /data/local/tmp files, phone-side servers and adb "
        "children\n  beyond one attempt's while the mirror is open, or any after it closed;\n"
        "flow: the flow did not end or did not work again;\n"
        "nopic: the picture did not move again within 25 s;\n"
        "p50/p95/max: from the fault's end to the first frame shown after it.\n");
    std::fflush(stdout);
}

int runCampaign(const std::string& self, const Arguments& args) {
    std::vector<CellSummary> cells;
    for (Fault fault : args.faults) {
        for (Flow flow : args.flows) {
            std::fprintf(stderr, "cell %s / %s: %d runs\n", faultName(fault).c_str(),
                         flowName(flow).c_str(), args.runs);
            cells.push_back(
                summarise(fault, flow, runCellInChildren(self, fault, flow, args), args.seed));
        }
    }
    printTable(cells);
    bool clean = true;
    for (const CellSummary& s : cells) {
        for (const std::string& run : s.faultyRuns)
            std::printf("FAULTY\t%s / %s %s\n", faultName(s.fault).c_str(),
                        flowName(s.flow).c_str(), run.c_str());
        const double p95 = percentile(s.recovery, 0.95);
        bench::Figure figure;
        figure.name = "recovery p95 " + faultName(s.fault) + " / " + flowName(s.flow);
        figure.value = std::to_string(static_cast<long>(std::lround(p95))) + " ms";
        figure.reference = "-";
        figure.ratio = p95;
        figure.goal = "<= 2000 ms";
        figure.met = p95 >= 0 && p95 <= kRecoveryGoalMs;
        bench::printFigure(figure);
        clean = clean && countsClean(s);
    }
    if (!args.check)
        return 0;
    return clean ? 0 : 1;
}

}  // namespace
}  // namespace zelvo::hardening

int main(int argc, char** argv) {
    using namespace zelvo::hardening;
    const auto args = parse(argc, argv);
    if (!args || (args->cell && (args->faults.size() != 1 || args->flows.size() != 1))) {
        usage();
        return 64;
    }
    if (args->soakMinutes > 0) {
        QApplication application(argc, argv);
        return runSoak(args->soakMinutes);
    }
    if (!args->cell) {
        const std::string self = zelvo::platform::programDirectory() + "/fault_campaign";
        return runCampaign(self, *args);
    }
    QApplication application(argc, argv);
    CellOptions cell;
    cell.fault = args->faults.front();
    cell.flow = args->flows.front();
    cell.seed = args->seed;
    cell.first = args->first;
    cell.runs = args->runs;
    return runCell(cell);
}
