// File transfer through the real adb client: push, pull, exec-out and install,
// and the failures a phone reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "tests/support/phone_sim.h"

namespace zelvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string randomBytes(std::size_t size) {
    std::mt19937 random(static_cast<unsigned>(size));
    std::string bytes(size, '\0');
    for (auto& b : bytes)
        b = static_cast<char>(random() & 0xFF);
    return bytes;
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class PhoneSimFiles : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(phone_.start());
        local_ = phone_.storage().parent_path() / "pc";
        fs::create_directories(local_);
    }
    fs::path writeLocal(const std::string& name, const std::string& content) {
        std::ofstream(local_ / name, std::ios::binary) << content;
        return local_ / name;
    }

    IsolatedAdbServer adb_;
    PhoneSim phone_{adb_};
    fs::path local_;
};

TEST_F(PhoneSimFiles, PushPullRoundTripsAreByteExact) {
    for (const std::size_t size : {0ul, 1ul, 65536ul, 65537ul, 20ul << 20}) {
        const std::string name = "f" + std::to_string(size);
        const std::string content = randomBytes(size);
        const auto push = phone_.adbArgs(
            {"push", writeLocal(name, content).string(), "/sdcard/Download/" + name});
        ASSERT_EQ(push.exitCode, 0) << push.output;
        EXPECT_EQ(readAll(phone_.storage() / "Download" / name), content);
        const auto back = local_ / (name + ".back");
        const auto pull = phone_.adbArgs({"pull", "/sdcard/Download/" + name, back.string()});
        ASSERT_EQ(pull.exitCode, 0) << pull.output;
        EXPECT_EQ(readAll(back), content) << size;
    }
}

TEST_F(PhoneSimFiles, FailuresUseThePhonesTexts) {
    const auto file = writeLocal("x.txt", "data").string();
    struct Case {
        std::function<void()> setUp;
        std::vector<std::string> args;
        std::string text;
    };
    const Case cases[] = {
        {[] {}, {"pull", "/sdcard/missing.txt", (local_ / "m").string()}, "does not exist"},
        {[] {}, {"push", file, "/system/x.txt"}, "Read-only file system"},
        {[&] {
             phone_.command("read-only", {{"path", "/sdcard/DCIM"}});
         },
         {"push", file, "/sdcard/DCIM/x.txt"},
         "Read-only file system"},
        {[&] {
             phone_.command("storage-full", {{"on", true}});
         },
         {"push", file, "/sdcard/Download/x.txt"},
         "No space left on device"},
    };
    for (const auto& c : cases) {
        c.setUp();
        const auto r = phone_.adbArgs(c.args);
        EXPECT_NE(r.exitCode, 0) << c.args[2];
        EXPECT_NE(r.output.find(c.text), std::string::npos) << r.output;
    }
    EXPECT_FALSE(fs::exists(phone_.storage() / "Download" / "x.txt"));
}

TEST_F(PhoneSimFiles, ExecOutIsBinaryExact) {
    std::string content = randomBytes(70000);
    content += "\r\n\n\0\r"s;
    std::ofstream(phone_.storage() / "blob.bin", std::ios::binary) << content;
    const auto r = phone_.adbArgs({"exec-out", "cat /sdcard/blob.bin"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.output == content);
}

TEST_F(PhoneSimFiles, InstallReportsSuccessOrTheChosenFailure) {
    const auto apk = writeLocal("app.apk", randomBytes(3000)).string();
    const auto ok = phone_.adbArgs({"install", "-r", apk});
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_NE(ok.output.find("Success"), std::string::npos) << ok.output;

    ASSERT_TRUE(
        phone_.command("install-result", {{"text", "Failure [INSTALL_FAILED_VERSION_DOWNGRADE]"}}));
    const auto refused = phone_.adbArgs({"install", "-r", apk});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.output.find("INSTALL_FAILED_VERSION_DOWNGRADE"), std::string::npos)
        << refused.output;
}

}  // namespace
}  // namespace zelvo::test
