#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/phonesim/video/stream_client.h"
#include "tools/phone-sim/video/in_process_environment.h"
#include "tools/phone-sim/video/phone_media.h"
#include "tools/phone-sim/video/video_server.h"

namespace zelvo::sim::test {

using namespace std::chrono_literals;

// A video server on its own thread over socket pairs, with a 1080x2400 phone.
// Tests connect as the PC does and read what the phone sends.
class ServerFixture : public ::testing::Test {
  protected:
    static constexpr const char* kSocket = "scrcpy_7c3e0001";

    ~ServerFixture() override { stopServer(); }

    // Starts a server with "5.0.1 scid=7c3e0001 tunnel_forward=true" plus args.
    void startServer(std::vector<std::string> args) {
        args.insert(args.begin(), {"5.0.1", "scid=7c3e0001", "tunnel_forward=true"});
        auto options = parseServerOptions(args);
        ASSERT_TRUE(options.ok()) << options.error();
        server_ = std::make_unique<VideoServer>(options.value(), env, phone);
        thread_ = std::thread([this] { exitCode_ = server_->run(-1); });
    }

    StreamClient connect() {
        StreamClient client(env.connect(kSocket, 2s));
        EXPECT_GE(client.fd(), 0) << "nobody listens on " << kSocket;
        return client;
    }

    // The exit code once run() returned, or -1 after the timeout.
    int waitForExit(std::chrono::milliseconds timeout = 5s) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (exitCode_ == -1 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        return exitCode_;
    }

    void stopServer() {
        if (server_)
            server_->stop();
        if (thread_.joinable())
            thread_.join();
    }

    // Polls a condition on the phone until it holds or 3 s pass.
    template <class Condition>
    bool eventually(Condition condition) {
        auto deadline = std::chrono::steady_clock::now() + 3s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    InProcessEnvironment env;
    PhoneMedia phone{{1080, 2400}};

  private:
    std::unique_ptr<VideoServer> server_;
    std::thread thread_;
    std::atomic<int> exitCode_{-1};
};

// Control message bytes as the PC encodes them.
std::vector<uint8_t> touchDown(int x, int y, int width, int height);
std::vector<uint8_t> textMessage(const std::string& text);
std::vector<uint8_t> setClipboardMessage(uint64_t sequence, bool paste, const std::string& text);

}  // namespace zelvo::sim::test
