#include "tools/phone-sim/sync_service.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tools/phone-sim/phone_state.h"
#include "tools/phone-sim/vfs.h"

namespace zelvo::sim {

namespace fs = std::filesystem;

namespace {

// Largest DATA block either side may send: "DATA" 00000100 + 65536 bytes.
constexpr uint32_t kMaxData = 64 * 1024;
// Longest path a request may carry.
constexpr uint32_t kMaxPath = 1024;

std::string word(uint32_t value) {
    std::string out;
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    return out;
}

uint32_t toWord(std::string_view bytes) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes[static_cast<std::size_t>(i)]);
    return value;
}

std::string header(std::string_view id, uint32_t value) {
    return std::string(id) + word(value);
}

struct Request {
    std::string id;
    uint32_t value;
};

// Throttles transfers to the slow-sync rate, if any.
class Pacer {
  public:
    explicit Pacer(int64_t bytesPerSecond)
        : rate_(bytesPerSecond), start_(std::chrono::steady_clock::now()) {}
    void account(std::size_t bytes) {
        if (rate_ <= 0)
            return;
        done_ += bytes;
        const auto due = start_ + std::chrono::microseconds(done_ * 1'000'000 / rate_);
        std::this_thread::sleep_until(due);
    }

  private:
    int64_t rate_;
    std::chrono::steady_clock::time_point start_;
    int64_t done_ = 0;
};

class SyncSession {
  public:
    SyncSession(Stream& stream, const Vfs& vfs, const PhoneState& state)
        : reader_(stream), writer_(stream), vfs_(vfs), state_(state) {}

    void run() {
        while (auto request = readRequest()) {
            bool keepGoing = false;
            if (request->id == "QUIT")
                return;
            if (request->id == "STAT" || request->id == "LIST" || request->id == "SEND" ||
                request->id == "RECV") {
                if (request->value > kMaxPath)
                    return fail("path too long");
                const auto path = reader_.read(request->value);
                if (!path)
                    return;
                if (request->id == "STAT")
                    keepGoing = stat(*path);
                else if (request->id == "LIST")
                    keepGoing = list(*path);
                else if (request->id == "SEND")
                    keepGoing = send(*path);
                else
                    keepGoing = recv(*path);
            } else {
                fail("unknown command");
            }
            if (!keepGoing || !writer_.flush())
                return;
        }
    }

  private:
    std::optional<Request> readRequest() {
        const auto bytes = reader_.read(8);
        if (!bytes)
            return std::nullopt;
        return Request{bytes->substr(0, 4), toWord(std::string_view(*bytes).substr(4))};
    }

    void fail(const std::string& message) {
        writer_.write(header("FAIL", static_cast<uint32_t>(message.size())) + message);
        writer_.flush();
    }

    static std::string statRecord(std::string_view id, const fs::path& host) {
        struct stat st {};
        if (::stat(host.c_str(), &st) != 0)
            return header(id, 0) + word(0) + word(0);
        return header(id, st.st_mode) + word(static_cast<uint32_t>(st.st_size)) +
               word(static_cast<uint32_t>(st.st_mtime));
    }

    bool stat(const std::string& path) {
        return writer_.write(statRecord("STAT", vfs_.hostPath(path)));
    }

    bool list(const std::string& path) {
        std::error_code ec;
        const fs::path dir = vfs_.hostPath(path);
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            const std::string name = entry.path().filename().string();
            if (!writer_.write(statRecord("DENT", entry.path()) +
                               word(static_cast<uint32_t>(name.size())) + name))
                return false;
        }
        return writer_.write(header("DONE", 0) + word(0) + word(0) + word(0));
    }

    // Reads DATA blocks until DONE into out (nothing written when out is
    // null). The DONE's value, or nothing when the stream breaks the protocol.
    std::optional<uint32_t> receiveData(std::ofstream* out, std::optional<std::string>& error,
                                        const std::string& path) {
        Pacer pacer(state_.slowSyncRate());
        uint64_t total = 0;
        while (auto request = readRequest()) {
            if (request->id == "DONE")
                return request->value;
            if (request->id != "DATA" || request->value > kMaxData)
                return std::nullopt;
            const auto data = reader_.read(request->value);
            if (!data)
                return std::nullopt;
            pacer.account(data->size());
            total += data->size();
            if (!error)
                error = vfs_.writeError(path, total);
            if (!error && out)
                out->write(data->data(), static_cast<std::streamsize>(data->size()));
        }
        return std::nullopt;
    }

    bool send(const std::string& spec) {
        const auto comma = spec.rfind(',');
        const std::string path = spec.substr(0, comma);
        std::optional<std::string> error = vfs_.writeError(path);
        const fs::path host = vfs_.hostPath(path);
        std::error_code ec;
        if (!error) {
            fs::create_directories(host.parent_path(), ec);
            if (fs::is_directory(host, ec))
                error = "Is a directory";
        }
        std::ofstream out;
        if (!error) {
            out.open(host, std::ios::binary | std::ios::trunc);
            if (!out)
                error = "No such file or directory";
        }
        if (error) {
            // Tell the host at once, then drain its data up to DONE.
            fail("couldn't create file: " + *error);
            receiveData(nullptr, error, path);
            return false;
        }
        const auto mtime = receiveData(&out, error, path);
        out.close();
        if (!mtime || error) {
            fs::remove(host, ec);
            if (error)
                fail("write failed: " + *error);
            return false;
        }
        const auto when = std::chrono::system_clock::from_time_t(static_cast<time_t>(*mtime));
        fs::last_write_time(host, std::chrono::file_clock::from_sys(when), ec);
        return writer_.write(header("OKAY", 0));
    }

    bool recv(const std::string& path) {
        std::error_code ec;
        const fs::path host = vfs_.hostPath(path);
        if (!fs::exists(host, ec)) {
            fail("open failed: No such file or directory");
            return false;
        }
        std::ifstream in(host, std::ios::binary);
        if (fs::is_directory(host, ec) || !in) {
            fail("read failed: Is a directory");
            return false;
        }
        Pacer pacer(state_.slowSyncRate());
        std::string block(kMaxData, '\0');
        while (in) {
            in.read(block.data(), kMaxData);
            const auto n = static_cast<std::size_t>(in.gcount());
            if (n == 0)
                break;
            pacer.account(n);
            if (!writer_.write(header("DATA", static_cast<uint32_t>(n))) ||
                !writer_.write(std::string_view(block.data(), n)))
                return false;
        }
        return writer_.write(header("DONE", 0));
    }

    StreamReader reader_;
    StreamWriter writer_;
    const Vfs& vfs_;
    const PhoneState& state_;
};

}  // namespace

void runSyncService(Stream& stream, const Vfs& vfs, const PhoneState& state) {
    SyncSession(stream, vfs, state).run();
}

}  // namespace zelvo::sim
