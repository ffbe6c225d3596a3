// The fault-injection campaign: faults at seeded random moments of the
// program's flows, against the plug-in with real sessions and phone windows,
// the transfer service, a real adb server on a port of its own and the phone
// simulator. One run = one flow, one fault, then the checks; a cell = every
// run of one (fault, flow) pair.
#pragma once

#include <QJsonObject>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvo::hardening {

enum class Fault {
    unplug,          // the cable goes (simulator "unplug"), comes back 1 s later ("plug")
    adbKillServer,   // `adb kill-server`
    phoneServer,     // the phone-side video server dies (simulator "kill-server")
    adbServerKill9,  // the adb server process SIGKILLed, then the next adb command starts it
    stall,           // the phone's video server writes nothing for 3 s (simulator "stall 3000")
};

enum class Flow {
    connecting,  // the fault hits while the mirror opens
    mirroring,   // a mirror shows the phone
    recordMp4,   // a mirror records to MP4
    recordMkv,   // a mirror records to MKV
    pushFile,    // a file goes from the PC to the phone (the transfer service)
    pullFile,    // a file comes from the phone to the PC (the transfer service)
    clipboard,   // texts copied on either side while the mirror runs
};

const std::vector<Fault>& allFaults();
const std::vector<Flow>& allFlows();
std::string faultName(Fault fault);  // "unplug", "adb-kill-server", ...
std::string flowName(Flow flow);     // "connecting", "mirroring", ...
std::optional<Fault> faultNamed(const std::string& name);
std::optional<Flow> flowNamed(const std::string& name);

// The seed of one run, from the campaign's seed and the run's place, so that
// any run can be replayed alone.
uint64_t runSeed(uint64_t campaignSeed, Fault fault, Flow flow, int index);

// What one run found. Every count must be 0.
struct RunOutcome {
    int index = 0;
    bool crashed = false;     // the process died (signal, abort)
    bool hung = false;        // no answer on the channel for 5 s, or the mirror never closed
    int badRecordings = 0;    // unreadable by ffprobe, or short by more than 2.5 s
    int partialFiles = 0;     // on the PC or the phone, after a failed transfer
    int leftForwards = 0;     // ours in `adb forward --list` after the mirror closed
    int leftPhoneFiles = 0;   // ours in /data/local/tmp after the mirror closed
    int leftServers = 0;      // video servers still running on the phone
    int leftAdbChildren = 0;  // adb processes of ours still running
    bool flowBroken = false;  // the flow did not end, or did not work again after the fault
    // From the fault's end to the first frame shown after it; -1 when the
    // picture never moved again within the limit.
    double recoveryMs = -1;
    std::string note;    // what went wrong, for the log
    std::string detail;  // what was measured (recording length, transfer end), for the log

    QJsonObject toJson() const;
    static RunOutcome fromJson(const QJsonObject& json);
    // Whether any count that must be 0 is not.
    bool faulty() const;
};

struct CellOptions {
    Fault fault = Fault::unplug;
    Flow flow = Flow::mirroring;
    uint64_t seed = 1;
    int first = 0;  // index of the first run
    int runs = 1;
};

// Runs the runs of one cell in this process (a QApplication must exist),
// printing one "RUN\t<json>" line per run on stdout as it ends. Exits the
// process with kHungExit when the channel stops answering.
int runCell(const CellOptions& options);

inline constexpr int kHungExit = 86;

// The soak: one mirror recording to MP4 for `minutes`, a clipboard copy every
// 2 s (the phone and the PC in turn), a 4 MiB push every 30 s; every 10 s the
// process's resident memory, threads, open descriptors and the frames shown
// are sampled and printed. At the end: first and last 5 minutes' mean memory,
// its slope, the frame rate, the growth of threads and descriptors, and the
// recording read back. Returns 1 when the recording is unreadable or a flow
// broke (the figures themselves are reported, not judged).
int runSoak(int minutes);

}  // namespace zelvo::hardening
