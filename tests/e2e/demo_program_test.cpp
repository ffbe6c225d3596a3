// `zelvo_mirror --demo`: the program starts a simulated phone, the UI lists
// it and, as the settings ask by default, opens its mirror; ending the
// program stops the phone and leaves nothing behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <QDir>
#include <QTemporaryDir>

#include "core/platform/process.h"
#include "core/platform/program_directory.h"
#include "tests/support/isolated_adb_server.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

// The program's own folders, so the user's settings and lock are never touched.
class PrivateHome {
  public:
    PrivateHome() {
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "HOME"}) {
            const QString path = dir_.filePath(QString::fromLatin1(name));
            QDir().mkpath(path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            ::setenv(name, path.toLocal8Bit().constData(), 1);
        }
    }

  private:
    QTemporaryDir dir_;
};

std::string emulatorIn(const std::string& devices) {
    const auto at = devices.find("emulator-");
    return at == std::string::npos ? "" : devices.substr(at, devices.find_first_of(" \t", at) - at);
}

TEST(DemoProgram, StartsAPhoneOpensItsMirrorAndCleansUpAtExit) {
    PrivateHome home;
    test::IsolatedAdbServer adb;
    auto program = platform::spawnProcess(
        {{platform::programDirectory() + "/zelvo_mirror", "--demo"}, false, false, false});
    ASSERT_TRUE(program);

    std::string serial;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const std::string devices = adb.adb("devices").output;
            serial = emulatorIn(devices);
            return !serial.empty() && devices.find(serial + "\tdevice") != std::string::npos;
        },
        30s));
    // The mirror opens by itself: its forward to the phone's video server appears.
    EXPECT_TRUE(test::waitUntil(
        [&] { return adb.adb("forward --list").output.find("scrcpy_7c3e") != std::string::npos; },
        30s));

    ::kill(program->pid(), SIGTERM);
    ASSERT_TRUE(program->waitFor(20s));
    EXPECT_EQ(program->exitCode(), 0);
    EXPECT_EQ(adb.adb("forward --list").output.find("scrcpy_7c3e"), std::string::npos);
    EXPECT_TRUE(test::waitUntil([&] { return emulatorIn(adb.adb("devices").output).empty(); }));
}

}  // namespace
}  // namespace zelvo
