// One cell of the fault campaign in this process: the rig (a private home, an
// isolated adb server, a simulated phone, the plug-in with real phone windows
// whose frames are counted, the UI side of the channel and the transfer
// service), the flows, the faults and the checks after each run.
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "app/services/transfers.h"
#include "app/services/zelvo_core.h"
#include "bench/support/bench_report.h"
#include "contract/events.h"
#include "contract/value_reading.h"
#include "contract/wire_names.h"
#include "core/platform/program_directory.h"
#include "core/platform/socket.h"
#include "core/plugin/zelvo_core_plugin.h"
#include "core/window/phone_session_window.h"
#include "engine/plugin_registrar.h"
#include "tests/app/app_test_support.h"
#include "tests/hardening/fault_campaign.h"
#include "tests/support/clipboard_peer.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/observed_window.h"
#include "tests/support/phone_sim.h"

namespace zelvo::hardening {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using app::test::rotate;
using app::test::waitFor;

namespace fs = std::filesystem;

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// ---------------------------------------------------------------------------
// Frames shown, seen from outside the session: every phone window the plug-in
// makes is the real one, wrapped so that each presented frame and each end of
// a connection attempt (the window told "not connected") is stamped.

class PictureLog {
  public:
    void framePresented() { stamp(frames_); }
    void attemptEnded() { stamp(attemptEnds_); }
    void clear() {
        std::lock_guard lock(mutex_);
        frames_.clear();
        attemptEnds_.clear();
    }
    std::vector<Clock::time_point> frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    std::optional<Clock::time_point> lastAttemptEnd() const {
        std::lock_guard lock(mutex_);
        if (attemptEnds_.empty())
            return std::nullopt;
        return attemptEnds_.back();
    }

  private:
    void stamp(std::vector<Clock::time_point>& into) {
        std::lock_guard lock(mutex_);
        into.push_back(Clock::now());
    }

    mutable std::mutex mutex_;
    std::vector<Clock::time_point> frames_;
    std::vector<Clock::time_point> attemptEnds_;
};

// ---------------------------------------------------------------------------
// A hang is the channel not answering for 5 s. The GUI thread asks every
// 250 ms; a thread of its own looks at the last answer. Time the driver
// itself spends blocked (adb commands, ffprobe) is not counted.

class HangWatch {
  public:
    explicit HangWatch(app::ZelvoCore& core) : core_(core) {
        touch();
        thread_ = std::thread([this] { watch(); });
        QObject::connect(&timer_, &QTimer::timeout, [this] { ask(); });
        timer_.start(250);
    }
    ~HangWatch() {
        stop_ = true;
        thread_.join();
    }
    void setRun(int index) { run_ = index; }

    // While one lives, the driver blocks the GUI thread on purpose.
    class Blocking {
      public:
        explicit Blocking(HangWatch& watch) : watch_(watch) { ++watch_.blocking_; }
        ~Blocking() {
            watch_.touch();
            --watch_.blocking_;
        }

      private:
        HangWatch& watch_;
    };

  private:
    QCoro::Task<> askOnce() {
        asking_ = true;
        auto answer = co_await core_.videosFolder();
        (void)answer;
        asking_ = false;
        touch();
    }
    void ask() {
        if (!asking_)
            askOnce();
    }
    void touch() { lastAnswer_ = Clock::now().time_since_epoch().count(); }
    void watch() {
        while (!stop_) {
            std::this_thread::sleep_for(100ms);
            if (blocking_ > 0) {
                touch();
                continue;
            }
            const auto last = Clock::time_point(Clock::duration(lastAnswer_.load()));
            if (Clock::now() - last > 5s) {
                std::printf("HANG\t%d\n", run_.load());
                std::fflush(stdout);
                ::_exit(kHungExit);
            }
        }
    }

    app::ZelvoCore& core_;
    QTimer timer_;
    bool asking_ = false;
    std::atomic<Clock::rep> lastAnswer_{0};
    std::atomic<int> blocking_{0};
    std::atomic<int> run_{-1};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

template <class T>
QCoro::Task<> keepResult(QCoro::Task<T> task, std::optional<T>& out) {
    out = co_await std::move(task);
}

// ---------------------------------------------------------------------------

struct EventRecord {
    Clock::time_point at;
    engine::EncodableValue value;
};

// Processes of ours: direct children that run adb (the servers of the
// mirrors, the sync commands). The adb server itself detaches from whoever
// started it.
std::vector<std::string> adbChildren() {
    std::vector<std::string> found;
    const std::string self = std::to_string(::getpid());
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit))
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        const auto open = line.find('(');
        if (close == std::string::npos || open == std::string::npos)
            continue;
        const std::string comm = line.substr(open + 1, close - open - 1);
        std::istringstream rest(line.substr(close + 2));
        std::string state, parent;
        rest >> state >> parent;
        if (parent == self && comm == "adb" && state != "Z") {
            std::ifstream file(entry.path() / "cmdline", std::ios::binary);
            std::string cmdline((std::istreambuf_iterator<char>(file)), {});
            std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
            found.push_back(cmdline);
        }
    }
    return found;
}

// The adb server listening on `port`, from the processes' command lines.
pid_t adbServerPid(uint16_t port) {
    const std::string listen = "tcp:" + std::to_string(port);
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream file(entry.path() / "cmdline", std::ios::binary);
        std::string cmdline((std::istreambuf_iterator<char>(file)), {});
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        if (cmdline.find("fork-server") != std::string::npos &&
            cmdline.find(listen + " ") != std::string::npos)
            return static_cast<pid_t>(std::stol(entry.path().filename().string()));
    }
    return -1;
}

// A recording's length in seconds as ffprobe reads it; nothing when it
// cannot read the file.
std::optional<double> probedSeconds(const QString& path) {
    const auto result =
        test::runCommand({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                          "default=noprint_wrappers=1:nokey=1", path.toStdString()});
    if (result.exitCode != 0)
        return std::nullopt;
    try {
        return std::stod(result.output);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

constexpr qint64 kTransferBytes = 4 << 20;
constexpr qint64 kSyncBytesPerSecond = 2 << 20;  // a transfer lasts about 2 s

class Rig {
  public:
    explicit Rig(const CellOptions& options, bool withClipboardPeer = false)
        : options_(options), withClipboardPeer_(withClipboardPeer) {}

    bool start();
    RunOutcome run(int index);
    bool soak(int minutes);

  private:
    // The steps of a run.
    bool openMirror(bool waitForPicture);
    void startFlow(int index);
    void duringFlow(std::mt19937_64& random, Clock::time_point until);
    void injectFault();
    void finishFlow(RunOutcome& outcome);
    void measureRecovery(RunOutcome& outcome);
    void checkRecordings(RunOutcome& outcome);
    void checkTransfer(RunOutcome& outcome);
    void checkClipboardWorks(RunOutcome& outcome, int index);
    void closeMirror(RunOutcome& outcome);
    struct Leftovers {
        int forwards = 0, phoneFiles = 0, servers = 0, adbChildren = 0;
        std::string adbCommands;
    };
    Leftovers countLeftovers();
    void checkLeftovers(RunOutcome& outcome, bool mirrorOpen);
    bool phoneBackOnAdb();
    bool pcCopies(const QString& text);
    void reannouncePhone();

    bool breaksConnection() const { return options_.fault != Fault::stall; }
    bool recording() const {
        return options_.flow == Flow::recordMp4 || options_.flow == Flow::recordMkv;
    }
    bool transferring() const {
        return options_.flow == Flow::pushFile || options_.flow == Flow::pullFile;
    }
    QString serial() const { return QString::fromStdString(phone_->serial()); }

    // Events of this run, of one kind and phone, with the time they arrived.
    template <class Event>
    std::vector<std::pair<Clock::time_point, Event>> events(std::size_t from = 0) const {
        std::vector<std::pair<Clock::time_point, Event>> out;
        for (std::size_t i = from; i < events_.size(); ++i) {
            auto parsed = Event::fromValue(events_[i].value);
            if (parsed && parsed->serial == phone_->serial())
                out.emplace_back(events_[i].at, *parsed);
        }
        return out;
    }
    bool sessionReached(contract::SessionState state, std::size_t from) const;
    // The core's last device list holds the phone, ready.
    bool coreSeesPhone() const;
    bool recordingReached(contract::RecordingState state, std::size_t from) const;
    void note(RunOutcome& outcome, const std::string& text) const;
    std::string historyAroundFault() const;

    const CellOptions options_;
    const bool withClipboardPeer_;
    QTemporaryDir home_;
    std::unique_ptr<test::IsolatedAdbServer> adb_;
    std::unique_ptr<test::PhoneSim> phone_;
    std::unique_ptr<test::ClipboardPeer> peer_;
    QWidget mainWindow_;
    engine::MessengerHub hub_;
    PictureLog pictures_;
    std::unique_ptr<engine::PluginRegistrar> registrar_;
    std::unique_ptr<app::ZelvoCore> core_;
    std::unique_ptr<HangWatch> watch_;
    app::Transfers transfers_;
    std::vector<EventRecord> events_;

    // The run in progress.
    std::size_t runEvents_ = 0;
    Clock::time_point faultStart_, faultEnd_, recordingFrom_, stopAskedAt_;
    bool stopAsked_ = false;
    bool mirrorOpen_ = false;
    bool faultMissed_ = false;  // the fault could not be made: the run proves nothing
    std::string rigNotes_;      // what the rig had to do again, for the run's log
    QString recordings_, pcFolder_, phoneName_;
    app::TransferPtr transfer_;
};

bool Rig::start() {
    if (!home_.isValid())
        return false;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = home_.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ::setenv(name, path.toLocal8Bit().constData(), 1);
    }
    recordings_ = home_.filePath("grabaciones");
    pcFolder_ = home_.filePath("pc");
    QDir().mkpath(pcFolder_);
    adb_ = std::make_unique<test::IsolatedAdbServer>();
    test::PhoneSim::Options small;
    small.screen = "360x800";
    phone_ = std::make_unique<test::PhoneSim>(*adb_, small);
    if (!phone_->start(20s)) {
        std::fprintf(stderr, "fault_campaign: the simulated phone did not start\n");
        return false;
    }
    if (options_.flow == Flow::clipboard || withClipboardPeer_) {
        peer_ = std::make_unique<test::ClipboardPeer>();
        if (!peer_->started())
            return false;
    }
    registrar_ = std::make_unique<engine::PluginRegistrar>(hub_.nativeSide(), &mainWindow_);
    PluginSetup setup;
    setup.makeWindow = [this, real = phoneWindowFactory()](PhoneWindowHost& host) {
        return std::unique_ptr<SessionWindow>(std::make_unique<test::ObservedWindow>(
            real(host), test::WindowObserver{[this] { pictures_.framePresented(); },
                                             [this] { pictures_.attemptEnded(); }}));
    };
    registrar_->addPlugin(std::make_unique<ZelvoCorePlugin>(*registrar_, std::move(setup)));
    core_ = std::make_unique<app::ZelvoCore>(hub_.uiSide());
    QObject::connect(core_.get(), &app::ZelvoCore::eventArrived,
                     [this](const engine::EncodableValue& event) {
                         events_.push_back({Clock::now(), event});
                     });
    core_->listen();
    std::optional<app::AppResult<QString>> folder;
    keepResult(core_->settings(recordings_, options_.flow == Flow::recordMkv, {}), folder);
    if (!waitFor([&] { return folder.has_value(); }, 10s) || !folder->ok())
        return false;
    watch_ = std::make_unique<HangWatch>(*core_);
    return true;
}

bool Rig::sessionReached(contract::SessionState state, std::size_t from) const {
    for (const auto& [at, event] : events<contract::SessionEvent>(from))
        if (event.state == state)
            return true;
    return false;
}

bool Rig::coreSeesPhone() const {
    for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
        auto list = contract::DeviceListEvent::fromValue(it->value);
        if (!list)
            continue;
        return std::any_of(list->devices.begin(), list->devices.end(), [&](const auto& d) {
            return d.serial == phone_->serial() && d.state == "device";
        });
    }
    return false;
}

bool Rig::recordingReached(contract::RecordingState state, std::size_t from) const {
    for (const auto& [at, event] : events<contract::RecordingEvent>(from))
        if (event.state == state)
            return true;
    return false;
}

void Rig::note(RunOutcome& outcome, const std::string& text) const {
    if (!outcome.note.empty())
        outcome.note += "; ";
    outcome.note += text;
}

bool Rig::phoneBackOnAdb() {
    HangWatch::Blocking blocking(*watch_);
    return phone_->adbState() == "device";
}

// A phone on a cable is found again by a new adb server at once (its USB
// scan); the simulated one is on a port the server does not scan, so it is
// plugged in again to announce itself. When the server does not list it
// within 3 s (an announcement lost on a server still starting), it is plugged
// in again, up to three times: that time is the rig's, not the program's, so
// the fault's end moves by it, and the run's log says so.
void Rig::reannouncePhone() {
    Clock::time_point firstPlug;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        waitFor([&] { return static_cast<bool>(platform::connectLoopback(adb_->port())); }, 15s);
        const auto plugged = Clock::now();
        if (attempt == 1)
            firstPlug = plugged;
        bool announced = false;
        {
            HangWatch::Blocking blocking(*watch_);
            (void)phone_->command("unplug");
            announced = phone_->command("plug");
        }
        const bool listed = waitFor([&] { return phoneBackOnAdb(); }, 3s);
        if (attempt > 1 || !listed) {
            rigNotes_ += (rigNotes_.empty() ? "" : "; ") + ("plug " + std::to_string(attempt) +
                                                            (announced ? " announced" : " failed") +
                                                            (listed ? ", listed" : ", not listed"));
        }
        if (listed) {
            faultEnd_ += plugged - firstPlug;
            return;
        }
    }
}

// Another program copies `text` on the PC. The X server ignores a claim of the
// clipboard stamped earlier than the last one, and the peer's idea of the
// time can lag behind a text the phone window just put there: the copy is
// made again until it holds.
bool Rig::pcCopies(const QString& text) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (peer_->set(text) && peer_->get() == text)
            return true;
        rotate(100ms);
    }
    return false;
}

bool Rig::openMirror(bool waitForPicture) {
    contract::OpenMirrorRequest request;
    request.serial = phone_->serial();
    request.maxSize = 800;
    request.fps = 30;
    request.bitrate = 2000000;
    std::optional<app::AppResult<void>> opened;
    keepResult(core_->open(request), opened);
    if (!waitFor([&] { return opened.has_value(); }, 5s) || !opened->ok())
        return false;
    mirrorOpen_ = true;
    if (!waitForPicture)
        return true;
    return waitFor([&] { return sessionReached(contract::SessionState::connected, runEvents_); },
                   20s) &&
           waitFor([&] { return pictures_.frames().size() >= 5; }, 10s);
}

void Rig::startFlow(int index) {
    const QString name = QStringLiteral("campana-%1.bin").arg(index);
    phoneName_ = name;
    switch (options_.flow) {
        case Flow::recordMp4:
        case Flow::recordMkv: {
            const std::size_t from = events_.size();
            core_->record(serial(), true);
            waitFor(
                [&] {
                    return recordingReached(contract::RecordingState::recording, from) ||
                           recordingReached(contract::RecordingState::recordingWithoutAudio, from);
                },
                15s);
            recordingFrom_ = Clock::now();
            break;
        }
        case Flow::pushFile: {
            const QString path = pcFolder_ + "/" + name;
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(kTransferBytes, 'z'));
            file.close();
            transfers_.send(serial(), {path}, QStringLiteral("/sdcard/Download"));
            transfer_ = transfers_.list().front();
            break;
        }
        case Flow::pullFile: {
            const fs::path onPhone = phone_->storage() / "Download" / name.toStdString();
            fs::create_directories(onPhone.parent_path());
            std::ofstream(onPhone, std::ios::binary) << std::string(kTransferBytes, 'p');
            transfers_.fetch(serial(), {{kTransferBytes, "/sdcard/Download/" + name}},
                             pcFolder_ + "/recibidos");
            transfer_ = transfers_.list().front();
            break;
        }
        default:
            break;
    }
}

// Until the fault: the clipboard flow copies on both sides in turn.
void Rig::duringFlow(std::mt19937_64& random, Clock::time_point until) {
    int copy = 0;
    while (Clock::now() < until) {
        if (options_.flow == Flow::clipboard) {
            HangWatch::Blocking blocking(*watch_);
            const QString text = QStringLiteral("copia-%1-%2").arg(random() % 100000).arg(copy++);
            if (copy % 2 == 0)
                (void)phone_->command("copy", {{"text", text}});
            else
                (void)pcCopies(text);
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        rotate(std::clamp(left, 0ms, 300ms));
    }
}

void Rig::injectFault() {
    faultStart_ = Clock::now();
    switch (options_.fault) {
        case Fault::unplug: {
            {
                HangWatch::Blocking blocking(*watch_);
                (void)phone_->command("unplug");
            }
            rotate(1s);
            HangWatch::Blocking blocking(*watch_);
            (void)phone_->command("plug");
            faultEnd_ = Clock::now();
            break;
        }
        case Fault::adbKillServer: {
            {
                HangWatch::Blocking blocking(*watch_);
                adb_->kill();
            }
            faultEnd_ = Clock::now();
            // The program starts the server again; the phone is then found.
            reannouncePhone();
            break;
        }
        case Fault::phoneServer: {
            HangWatch::Blocking blocking(*watch_);
            (void)phone_->command("kill-server");
            faultEnd_ = Clock::now();
            break;
        }
        case Fault::adbServerKill9: {
            {
                HangWatch::Blocking blocking(*watch_);
                const pid_t pid = adbServerPid(adb_->port());
                if (pid <= 0 || ::kill(pid, SIGKILL) != 0)
                    faultMissed_ = true;
                test::waitUntil([&] { return !platform::connectLoopback(adb_->port()); }, 5s);
                // The user's next adb command starts a server again.
                (void)adb_->adb("devices");
            }
            faultEnd_ = Clock::now();
            reannouncePhone();
            break;
        }
        case Fault::stall: {
            {
                HangWatch::Blocking blocking(*watch_);
                (void)phone_->command("stall", {{"ms", 3000}});
            }
            faultEnd_ = faultStart_ + 3s;
            rotate(std::chrono::duration_cast<std::chrono::milliseconds>(faultEnd_ - Clock::now()));
            break;
        }
    }
}

// The picture moves again: at least five frames shown after the fault's end
// and after the last attempt that ended, and none ending for 500 ms after.
void Rig::measureRecovery(RunOutcome& outcome) {
    const auto limit = faultEnd_ + 25s;
    while (Clock::now() < limit) {
        rotate(50ms);
        Clock::time_point from = faultEnd_;
        if (const auto end = pictures_.lastAttemptEnd(); end && *end > from)
            from = *end;
        std::vector<Clock::time_point> after;
        for (const auto at : pictures_.frames())
            if (at > from)
                after.push_back(at);
        // A fault that breaks the connection is seen a moment later; give it
        // that moment before taking frames of the old connection as recovery.
        const bool settled = !breaksConnection() || pictures_.lastAttemptEnd() > faultStart_ ||
                             Clock::now() - faultEnd_ > 3s;
        if (settled && after.size() >= 5 && Clock::now() - after[4] > 500ms) {
            outcome.recoveryMs = msBetween(faultEnd_, after.front());
            return;
        }
    }
    note(outcome, "the picture did not move again within 25 s (" + historyAroundFault() + ")");
}

// What the core said around the fault (from 5 s before it), for a run found
// wanting: the session's and the recording's state words with their details
// and the phone's state in each device list, in ms from the fault's start.
std::string Rig::historyAroundFault() const {
    std::string out;
    auto add = [&](Clock::time_point at, const std::string& text) {
        if (at < faultStart_ - std::chrono::seconds(5))
            return;
        out += (out.empty() ? "" : ", ") + std::to_string(std::lround(msBetween(faultStart_, at))) +
               " " + text;
    };
    // The wire words as they came ("reconectando", "archivo"...), details after them.
    auto stateOf = [](const engine::EncodableValue& value) {
        const std::string detail = contract::readTextOr(value, contract::key::kDetail);
        return contract::readTextOr(value, contract::key::kState) +
               (detail.empty() ? "" : "(" + detail + ")");
    };
    for (std::size_t i = runEvents_; i < events_.size(); ++i) {
        const EventRecord& record = events_[i];
        if (auto session = contract::SessionEvent::fromValue(record.value);
            session && session->serial == phone_->serial()) {
            add(record.at, stateOf(record.value));
        } else if (auto rec = contract::RecordingEvent::fromValue(record.value);
                   rec && rec->serial == phone_->serial()) {
            add(record.at, "rec:" + stateOf(record.value));
        } else if (auto list = contract::DeviceListEvent::fromValue(record.value)) {
            std::string state = "absent";
            for (const contract::Device& device : list->devices)
                if (device.serial == phone_->serial())
                    state = device.state;
            add(record.at, "list:" + state);
        }
    }
    return out.empty() ? "nothing said" : out;
}

void Rig::finishFlow(RunOutcome& outcome) {
    if (recording()) {
        if (!recordingReached(contract::RecordingState::finished, runEvents_)) {
            stopAsked_ = true;
            stopAskedAt_ = Clock::now();
            core_->record(serial(), false);
        }
        if (!waitFor(
                [&] { return recordingReached(contract::RecordingState::finished, runEvents_); },
                20s)) {
            outcome.flowBroken = true;
            note(outcome, "the recording did not end");
        }
    }
    if (transferring() && transfer_) {
        if (!waitFor([&] { return transfer_->ended(); }, 60s)) {
            outcome.flowBroken = true;
            note(outcome, "the transfer did not end");
        }
    }
}

void Rig::checkRecordings(RunOutcome& outcome) {
    if (!recording())
        return;
    HangWatch::Blocking blocking(*watch_);
    const bool started =
        recordingReached(contract::RecordingState::recording, runEvents_) ||
        recordingReached(contract::RecordingState::recordingWithoutAudio, runEvents_);
    const int badBefore = outcome.badRecordings;
    double seconds = 0;
    QStringList files;
    QDirIterator it(recordings_, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        files << path;
        const auto length = probedSeconds(path);
        if (!length) {
            ++outcome.badRecordings;
            note(outcome, "ffprobe cannot read " + path.toStdString());
        } else {
            seconds += *length;
        }
    }
    if (started) {
        // The recording ended at the fault when it ended by itself, else at the stop.
        const auto end = stopAsked_ ? stopAskedAt_ : faultStart_;
        // A file begins on the first key frame after the start. When the
        // phone's stream stalled before any frame came, that frame came after
        // the stall: the phone sent nothing to record until then.
        const auto frames = pictures_.frames();
        const bool stalledFirst = options_.fault == Fault::stall &&
                                  std::none_of(frames.begin(), frames.end(), [&](auto at) {
                                      return at > recordingFrom_ && at < faultStart_;
                                  });
        const auto begin = stalledFirst ? faultEnd_ : recordingFrom_;
        const double expected = msBetween(begin, end) / 1000.0;
        outcome.detail = "recorded " + std::to_string(seconds) + " s of " +
                         std::to_string(expected) + " s in " + std::to_string(files.size()) +
                         " file(s)";
        // Lost: more than the last 2.5 s. A fault in the first moments of a
        // recording, before the phone's first key frame, leaves no file at all.
        if (expected - seconds > 2.5) {
            ++outcome.badRecordings;
            note(outcome, (files.isEmpty() ? "no recording file"
                                           : "recording short by " +
                                                 std::to_string(expected - seconds) + " s") +
                              " (" + historyAroundFault() + ")");
        }
    }
    // A recording found wanting is kept for a look; the others go.
    const QString kept = QDir::temp().filePath("zelvo-campaign-kept");
    for (const QString& path : files) {
        if (outcome.badRecordings == badBefore || !QDir().mkpath(kept)) {
            QFile::remove(path);
            continue;
        }
        const QString to = kept + "/" +
                           QStringLiteral("%1-%2-run%3-")
                               .arg(QString::fromStdString(faultName(options_.fault)),
                                    QString::fromStdString(flowName(options_.flow)))
                               .arg(outcome.index) +
                           QFileInfo(path).fileName();
        QFile::remove(to);
        if (QFile::rename(path, to) || QFile::copy(path, to))
            note(outcome, "kept as " + to.toStdString());
        QFile::remove(path);
    }
}

void Rig::checkTransfer(RunOutcome& outcome) {
    if (!transferring() || !transfer_)
        return;
    const bool done = transfer_->state == app::TransferState::done;
    outcome.detail =
        std::string(done ? "transfer done" : "transfer failed: ") + transfer_->error.toStdString();
    const QString prefix = phoneName_.chopped(4);  // numbered names too: "campana-3 (2).bin"
    auto partialIn = [&](const QString& folder) {
        int count = 0;
        QDirIterator it(folder, QDir::Files);
        while (it.hasNext()) {
            const QFileInfo file(it.next());
            if (!file.fileName().startsWith(prefix))
                continue;
            // A whole copy is no partial file: the phone took everything and
            // the answer was lost with the connection, so the send that
            // failed could not remove it either. Logged, not counted.
            if (file.size() == kTransferBytes) {
                if (!done)
                    outcome.detail += "; a whole copy stayed on the phone";
                continue;
            }
            ++count;
            note(outcome, file.fileName().toStdString() + " holds " + std::to_string(file.size()) +
                              " bytes");
        }
        return count;
    };
    if (options_.flow == Flow::pushFile) {
        outcome.partialFiles +=
            partialIn(QString::fromStdString((phone_->storage() / "Download").string()));
    } else {
        outcome.partialFiles += partialIn(pcFolder_ + "/recibidos");
    }
    if (outcome.partialFiles > 0)
        note(outcome, "partial file after a " + std::string(done ? "finished" : "failed") +
                          " transfer: " + transfer_->error.toStdString());
    // The next run starts clean.
    QDir(pcFolder_).removeRecursively();
    QDir().mkpath(pcFolder_);
    fs::remove_all(phone_->storage() / "Download");
}

void Rig::checkClipboardWorks(RunOutcome& outcome, int index) {
    if (options_.flow != Flow::clipboard)
        return;
    const QString fromPhone = QStringLiteral("telefono-final-%1").arg(index);
    const QString fromPc = QStringLiteral("pc-final-%1").arg(index);
    const std::size_t from = events_.size();
    int64_t clipboardEventsFrom = 0;
    {
        HangWatch::Blocking blocking(*watch_);
        clipboardEventsFrom =
            phone_->control({{"cmd", "events"}, {"since", 0}})["last"].toInteger();
        (void)phone_->command("copy", {{"text", fromPhone}});
    }
    const bool phoneToPc = waitFor(
        [&] {
            for (const auto& [at, e] : events<contract::ClipboardEvent>(from))
                if (e.origin == contract::ClipboardOrigin::phone &&
                    e.text == fromPhone.toStdString())
                    return true;
            return false;
        },
        5s);
    if (!pcCopies(fromPc))
        note(outcome, "the PC copy did not take");
    const bool pcToPhone = waitFor(
        [&] {
            HangWatch::Blocking blocking(*watch_);
            return phone_->state()["clipboard"].toString() == fromPc;
        },
        5s);
    if (!phoneToPc || !pcToPhone) {
        HangWatch::Blocking blocking(*watch_);
        QStringList sent;
        for (const auto& value : phone_->events(clipboardEventsFrom)) {
            const QJsonObject e = value.toObject();
            if (e["msg"] == "set_clipboard")
                sent << e["text"].toString();
        }
        note(outcome, "the phone was given: " + sent.join(", ").toStdString() + "; it holds " +
                          phone_->state()["clipboard"].toString().toStdString() +
                          "; the PC holds " + peer_->get().value_or("nothing").toStdString());
        outcome.flowBroken = true;
        note(outcome, std::string("clipboard after recovery:") +
                          (phoneToPc ? "" : " phone->PC lost") +
                          (pcToPhone ? "" : " PC->phone lost"));
    }
}

void Rig::closeMirror(RunOutcome& outcome) {
    if (!mirrorOpen_)
        return;
    mirrorOpen_ = false;
    const std::size_t from = events_.size();
    core_->close(serial());
    if (!waitFor([&] { return sessionReached(contract::SessionState::closed, from); }, 15s)) {
        outcome.hung = true;
        note(outcome, "the mirror did not close within 15 s");
    }
}

Rig::Leftovers Rig::countLeftovers() {
    HangWatch::Blocking blocking(*watch_);
    Leftovers found;
    std::istringstream list(adb_->adb("forward --list").output);
    for (std::string line; std::getline(list, line);)
        if (line.find("localabstract:scrcpy_") != std::string::npos)
            ++found.forwards;
    std::istringstream tmp(phone_->shell("find /data/local/tmp -type f").output);
    for (std::string line; std::getline(tmp, line);)
        if (line.find("/zelvo-mirror-") != std::string::npos)
            ++found.phoneFiles;
    found.servers = phone_->control({{"cmd", "screen"}})["servers"].toInt();
    const auto children = adbChildren();
    found.adbChildren = static_cast<int>(children.size());
    for (const auto& c : children)
        found.adbCommands += "[" + c + "]";
    return found;
}

// With the mirror still open, one attempt's worth may stay: its forward, its
// pushed server and the clock helper, the video server, and the two adb
// children running the server and the helper. After the close, nothing. What
// an attempt cleans up takes a moment (the server is given 2 s to end), so
// the count is taken again until it settles.
void Rig::checkLeftovers(RunOutcome& outcome, bool mirrorOpen) {
    const Leftovers allowed = mirrorOpen ? Leftovers{1, 2, 1, 2, {}} : Leftovers{};
    Leftovers found;
    const bool settled = waitFor(
        [&] {
            found = countLeftovers();
            return found.forwards <= allowed.forwards && found.phoneFiles <= allowed.phoneFiles &&
                   found.servers <= allowed.servers && found.adbChildren <= allowed.adbChildren;
        },
        8s);
    outcome.leftForwards += std::max(0, found.forwards - allowed.forwards);
    outcome.leftPhoneFiles += std::max(0, found.phoneFiles - allowed.phoneFiles);
    outcome.leftServers += std::max(0, found.servers - allowed.servers);
    outcome.leftAdbChildren += std::max(0, found.adbChildren - allowed.adbChildren);
    const std::string counts = std::to_string(found.forwards) + " forwards, " +
                               std::to_string(found.phoneFiles) + " phone files, " +
                               std::to_string(found.servers) + " servers, " +
                               std::to_string(found.adbChildren) + " adb children";
    if (!settled)
        note(outcome, (mirrorOpen ? "left behind by earlier attempts: " : "left behind: ") +
                          counts + " " + found.adbCommands);
    if (mirrorOpen)
        outcome.detail += (outcome.detail.empty() ? "" : "; ") + ("mirror open: " + counts);
}

RunOutcome Rig::run(int index) {
    RunOutcome outcome;
    outcome.index = index;
    watch_->setRun(index);
    std::mt19937_64 random(runSeed(options_.seed, options_.fault, options_.flow, index));
    pictures_.clear();
    runEvents_ = events_.size();
    stopAsked_ = false;
    transfer_.reset();

    if (!waitFor([&] { return phoneBackOnAdb(); }, 20s))
        reannouncePhone();
    if (!waitFor([&] { return coreSeesPhone(); }, 20s)) {
        outcome.flowBroken = true;
        note(outcome, "the core's device list does not hold the phone");
        return outcome;
    }
    const bool connecting = options_.flow == Flow::connecting;
    if (!openMirror(!connecting)) {
        outcome.flowBroken = true;
        note(outcome, "the mirror did not open before the fault");
        closeMirror(outcome);
        checkLeftovers(outcome, false);
        return outcome;
    }
    startFlow(index);
    if (transferring())
        (void)phone_->command("slow-sync", {{"bytesPerSecond", kSyncBytesPerSecond}});
    // The fault's moment: within the first 1.5 s of opening, within the 2 s
    // of a transfer, else within 2.5 s of the flow running.
    const int windowMs = connecting ? 1500 : transferring() ? 2000 : 2500;
    const auto at = Clock::now() + std::chrono::milliseconds(random() % windowMs);
    duringFlow(random, at);
    faultMissed_ = false;
    rigNotes_.clear();
    injectFault();
    if (faultMissed_) {
        outcome.flowBroken = true;
        note(outcome, "the fault could not be made");
    }
    if (transferring())
        (void)phone_->command("slow-sync", {{"bytesPerSecond", 0}});
    measureRecovery(outcome);
    finishFlow(outcome);
    checkRecordings(outcome);
    checkTransfer(outcome);
    checkClipboardWorks(outcome, index);
    if (mirrorOpen_)
        checkLeftovers(outcome, true);
    closeMirror(outcome);
    checkLeftovers(outcome, false);
    if (!rigNotes_.empty())
        outcome.detail += (outcome.detail.empty() ? "" : "; ") + ("rig: " + rigNotes_);
    return outcome;
}

// ---------------------------------------------------------------------------
// The soak.

struct SoakSample {
    double minute = 0;
    long residentKiB = 0;
    int threads = 0;
    int descriptors = 0;
    double framesPerSecond = 0;
};

int entriesIn(const char* folder) {
    std::error_code ignored;
    int count = 0;
    for (auto it = fs::directory_iterator(folder, ignored); it != fs::directory_iterator(); ++it)
        ++count;
    return count;
}

// Least-squares slope of memory over time, KiB per minute.
double residentSlope(const std::vector<SoakSample>& samples) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const SoakSample& s : samples) {
        n += 1;
        sx += s.minute;
        sy += static_cast<double>(s.residentKiB);
        sxx += s.minute * s.minute;
        sxy += s.minute * static_cast<double>(s.residentKiB);
    }
    const double spread = n * sxx - sx * sx;
    return spread > 0 ? (n * sxy - sx * sy) / spread : 0;
}

double meanResidentMiB(const std::vector<SoakSample>& samples, double fromMinute, double toMinute) {
    double sum = 0;
    int count = 0;
    for (const SoakSample& s : samples) {
        if (s.minute >= fromMinute && s.minute <= toMinute) {
            sum += static_cast<double>(s.residentKiB) / 1024.0;
            ++count;
        }
    }
    return count > 0 ? sum / count : 0;
}

bool Rig::soak(int minutes) {
    if (!waitFor([&] { return coreSeesPhone(); }, 20s) || !openMirror(true)) {
        std::fprintf(stderr, "soak: the mirror did not open\n");
        return false;
    }
    runEvents_ = events_.size();
    startFlow(0);  // the recording
    const bool recordingStarted =
        recordingReached(contract::RecordingState::recording, runEvents_) ||
        recordingReached(contract::RecordingState::recordingWithoutAudio, runEvents_);
    const auto start = Clock::now();
    const auto end = start + std::chrono::minutes(minutes);
    auto nextCopy = start + 2s, nextPush = start + 30s, nextSample = start;
    int copies = 0, pushes = 0, failedCopies = 0;
    std::vector<SoakSample> samples;
    pictures_.clear();
    auto sampledFrom = Clock::now();
    std::printf("minute\tRSS MiB\tthreads\tfds\tfps\n");
    while (Clock::now() < end) {
        const auto now = Clock::now();
        if (now >= nextCopy) {
            HangWatch::Blocking blocking(*watch_);
            const QString text = QStringLiteral("soak-%1").arg(copies++);
            const bool copied =
                copies % 2 == 0 ? phone_->command("copy", {{"text", text}}) : pcCopies(text);
            failedCopies += copied ? 0 : 1;
            nextCopy += 2s;
        }
        if (now >= nextPush) {
            const QString path = pcFolder_ + QStringLiteral("/soak-%1.bin").arg(pushes++);
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(kTransferBytes, 's'));
            file.close();
            transfers_.send(serial(), {path}, QStringLiteral("/sdcard/Download"));
            nextPush += 30s;
        }
        if (now >= nextSample) {
            SoakSample sample;
            sample.minute = msBetween(start, now) / 60000.0;
            sample.residentKiB = bench::residentKiB();
            sample.threads = entriesIn("/proc/self/task");
            sample.descriptors = entriesIn("/proc/self/fd");
            const double seconds = msBetween(sampledFrom, now) / 1000.0;
            sample.framesPerSecond =
                seconds > 0 ? static_cast<double>(pictures_.frames().size()) / seconds : 0;
            pictures_.clear();
            sampledFrom = now;
            // The harness's own log of events would grow with the run.
            events_.clear();
            runEvents_ = 0;
            std::printf("%.2f\t%.1f\t%d\t%d\t%.1f\n", sample.minute,
                        static_cast<double>(sample.residentKiB) / 1024.0, sample.threads,
                        sample.descriptors, sample.framesPerSecond);
            std::fflush(stdout);
            samples.push_back(sample);
            nextSample += 10s;
        }
        rotate(50ms);
    }
    RunOutcome outcome;
    const auto stoppedAt = Clock::now();
    finishFlow(outcome);
    double recorded = 0;
    int files = 0;
    bool readable = true;
    {
        HangWatch::Blocking blocking(*watch_);
        QDirIterator it(recordings_, QDir::Files);
        while (it.hasNext()) {
            ++files;
            const auto length = probedSeconds(it.next());
            readable = readable && length.has_value();
            recorded += length.value_or(0);
        }
    }
    const double expected = msBetween(recordingFrom_, stoppedAt) / 1000.0;
    const bool recordingKept =
        recordingStarted && readable && files > 0 && expected - recorded <= 2.5;
    closeMirror(outcome);

    // Samples of the first minute (start-up) are left out of the trend.
    std::vector<SoakSample> steady;
    std::copy_if(samples.begin(), samples.end(), std::back_inserter(steady),
                 [](const SoakSample& s) { return s.minute >= 1.0; });
    const double slope = residentSlope(steady);
    const double length = samples.empty() ? 0 : samples.back().minute;
    const double first5 = meanResidentMiB(samples, 0, 5);
    const double last5 = meanResidentMiB(samples, length - 5, length);
    double fpsMin = 1e9, fpsSum = 0;
    for (const SoakSample& s : steady) {
        fpsMin = std::min(fpsMin, s.framesPerSecond);
        fpsSum += s.framesPerSecond;
    }
    const double fpsMean = steady.empty() ? 0 : fpsSum / static_cast<double>(steady.size());
    // Threads and descriptors come and go with each copy and push: the least
    // of the first and of the last five minutes is compared (a leak raises
    // the least).
    const auto least = [&](double from, double to) {
        SoakSample low{0, 0, 1 << 30, 1 << 30, 0};
        for (const SoakSample& s : steady) {
            if (s.minute >= from && s.minute <= to) {
                low.threads = std::min(low.threads, s.threads);
                low.descriptors = std::min(low.descriptors, s.descriptors);
            }
        }
        return low;
    };
    const SoakSample firstSteady = least(1, 6);
    const SoakSample last = least(length - 5, length);
    std::printf("\nsoak of %d min: %d copies (%d not confirmed), %d pushes\n", minutes, copies,
                failedCopies, pushes);
    std::printf(
        "RSS mean: first 5 min %.1f MiB, last 5 min %.1f MiB; slope after minute 1: "
        "%.1f KiB/min\n",
        first5, last5, slope);
    std::printf(
        "frames per second after minute 1: mean %.1f, lowest 10 s %.1f (phone asked "
        "for 30)\n",
        fpsMean, steady.empty() ? 0.0 : fpsMin);
    std::printf("threads %d -> %d, descriptors %d -> %d (least of minutes 1-6 -> of the last 5)\n",
                firstSteady.threads, last.threads, firstSteady.descriptors, last.descriptors);
    std::printf("recording: %.1f s of %.1f s in %d file(s), %s\n", recorded, expected, files,
                readable ? "every file readable by ffprobe" : "a file ffprobe cannot read");
    char value[64];
    std::snprintf(value, sizeof value, "%.1f KiB/min", slope);
    char reference[64];
    std::snprintf(reference, sizeof reference, "first 5 min %.1f MiB, last 5 min %.1f MiB", first5,
                  last5);
    bench::printFigure({"soak: resident memory slope", value, reference, slope, "flat (~0)",
                        std::abs(slope) < 64});
    std::snprintf(value, sizeof value, "%d -> %d threads, %d -> %d fds", firstSteady.threads,
                  last.threads, firstSteady.descriptors, last.descriptors);
    bench::printFigure(
        {"soak: threads and descriptors", value, "least of minutes 1-6",
         static_cast<double>(last.threads - firstSteady.threads), "no growth",
         last.threads <= firstSteady.threads && last.descriptors <= firstSteady.descriptors});
    if (!outcome.note.empty())
        std::printf("problems: %s\n", outcome.note.c_str());
    return recordingKept && !outcome.flowBroken && !outcome.hung;
}

}  // namespace

int runSoak(int minutes) {
    CellOptions options;
    options.flow = Flow::recordMp4;
    Rig rig(options, true);
    if (!rig.start())
        return 2;
    return rig.soak(minutes) ? 0 : 1;
}

int runCell(const CellOptions& options) {
    Rig rig(options);
    if (!rig.start())
        return 2;
    for (int i = options.first; i < options.first + options.runs; ++i) {
        const RunOutcome outcome = rig.run(i);
        std::printf("RUN\t%s\n",
                    QJsonDocument(outcome.toJson()).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace zelvo::hardening
