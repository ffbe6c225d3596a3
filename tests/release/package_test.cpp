// The Debian package, built from this build tree the way scripts/package
// builds it from the release tree: what it holds, what Debian's checks say
// of it, and the program started from an unpacked copy.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <QDir>
#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include "core/platform/process.h"
#include "core/platform/program_directory.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"
#include "tests/support/private_home.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The package is made once for every test here.
class PackageTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new QTemporaryDir;
        const std::string out = folder_->path().toStdString();
        const auto made = test::runCommand({"cpack", "-G", "DEB", "-B", out, "--config",
                                            std::string(ZELVO_BUILD_DIR) + "/CPackConfig.cmake"});
        for (const auto& entry : fs::directory_iterator(out)) {
            if (entry.path().extension() == ".deb")
                package_ = entry.path().string();
        }
        if (package_.empty())
            std::fprintf(stderr, "cpack said:\n%s\n", made.output.c_str());
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override { ASSERT_FALSE(package_.empty()) << "cpack made no package"; }

    static std::string field(const std::string& name) {
        return test::runCommand({"dpkg-deb", "-f", package_, name}).output;
    }

    static inline QTemporaryDir* folder_ = nullptr;
    static inline std::string package_;
};

TEST_F(PackageTest, IsNamedAndVersionedFromTheProjectAndDependsOnWhatItLinksAndAdb) {
    EXPECT_EQ(fs::path(package_).filename(), "zelvo-mirror_1.0.0_amd64.deb");
    EXPECT_EQ(field("Version"), "1.0.0\n");
    const std::string depends = field("Depends");
    for (const char* dependency :
         {"adb", "qt6-qpa-plugins", "libqt6widgets6", "libavcodec59", "libc6"})
        EXPECT_TRUE(contains(depends, dependency)) << dependency << " missing in: " << depends;
}

TEST_F(PackageTest, HoldsTheProgramItsFilesAndItsDesktopIntegration) {
    const std::string listing = test::runCommand({"dpkg-deb", "-c", package_}).output;
    for (const char* path :
         {"./usr/bin/zelvo_mirror -> ../lib/zelvo-mirror/zelvo_mirror",
          "./usr/lib/zelvo-mirror/zelvo_mirror",
          "./usr/lib/zelvo-mirror/lib/libzelvo_core_plugin.so",
          "./usr/lib/zelvo-mirror/adb -> ../../bin/adb",
          "./usr/lib/zelvo-mirror/zelvo-phone-sim-server.zip",
          "./usr/lib/zelvo-mirror/zelvo-reloj.dex", "./usr/lib/zelvo-mirror/zelvo-phone-sim",
          "./usr/share/applications/zelvo-mirror.desktop",
          "./usr/share/icons/hicolor/scalable/apps/zelvo-mirror.svg",
          "./usr/share/icons/hicolor/48x48/apps/zelvo-mirror.png",
          "./usr/share/icons/hicolor/256x256/apps/zelvo-mirror.png",
          "./usr/share/man/man1/zelvo_mirror.1.gz", "./usr/share/doc/zelvo-mirror/copyright",
          "./usr/share/doc/zelvo-mirror/changelog.gz"}) {
        EXPECT_TRUE(contains(listing, path)) << path;
    }
    // The phone-side server is the user's to supply: nothing under its name.
    EXPECT_FALSE(contains(listing, "scrcpy-server")) << listing;
}

TEST_F(PackageTest, LintianFindsNoErrorAndTheDesktopEntryIsValid) {
    const auto lintian = test::runCommand({"lintian", "--tag-display-limit", "0", package_});
    std::printf("lintian:\n%s\n", lintian.output.c_str());
    EXPECT_FALSE(contains(lintian.output, "E: ")) << lintian.output;
    const auto entry =
        test::runCommand({"desktop-file-validate",
                          std::string(ZELVO_SOURCE_DIR) + "/packaging/zelvo-mirror.desktop"});
    EXPECT_EQ(entry.exitCode, 0) << entry.output;
    EXPECT_EQ(entry.output, "");
}

TEST_F(PackageTest, TheUnpackedProgramStartsShowsItsWindowAndOpensATestPhone) {
    QTemporaryDir root;
    ASSERT_EQ(test::runCommand({"dpkg-deb", "-x", package_, root.path().toStdString()}).exitCode,
              0);
    // adb is a dependency, installed beside the package as the system's own.
    fs::create_symlink(fs::read_symlink(platform::programDirectory() + "/adb"),
                       root.path().toStdString() + "/usr/bin/adb");
    test::PrivateHome home;
    test::IsolatedAdbServer adb;
    test::PhoneSim::Options options;
    options.screen = "360x800";
    test::PhoneSim phone(adb, options);
    ASSERT_TRUE(phone.start());

    auto program = platform::spawnProcess(
        {{root.path().toStdString() + "/usr/bin/zelvo_mirror"}, false, false, false});
    ASSERT_TRUE(program);
    EXPECT_TRUE(test::waitUntil(
        [] {
            return contains(test::runCommand({"xwininfo", "-root", "-tree"}).output,
                            "\"Zelvo Mirror\"");
        },
        30s));
    // The phone is listed and, as the settings ask by default, its mirror
    // opens: its forward to the phone's video server appears.
    EXPECT_TRUE(test::waitUntil(
        [&] { return contains(adb.adb("forward --list").output, phone.serial() + " tcp:"); }, 30s));

    ::kill(program->pid(), SIGTERM);
    ASSERT_TRUE(program->waitFor(20s));
    EXPECT_EQ(program->exitCode(), 0);
}

TEST(ProgramInformation, VersionAndHelpAnswerWithoutADisplay) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    const std::string program = platform::programDirectory() + "/zelvo_mirror";
    const auto version = test::runCommand({program, "--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, "Zelvo Mirror 1.0.0\n");
    const auto help = test::runCommand({program, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"--demo", "--bandeja", "--version", "--help", "Uso: zelvo_mirror"})
        EXPECT_TRUE(contains(help.output, option)) << option;
}

}  // namespace
}  // namespace zelvo
