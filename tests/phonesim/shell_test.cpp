// The shell interpreter and its commands, run directly on a phone that is
// not attached to adb.
#include "tools/phone-sim/shell.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tools/dex-writer/dex_file.h"
#include "tools/phone-sim/phone.h"
#include "tools/phone-sim/vfs.h"

namespace zelvo::sim {
namespace {

namespace fs = std::filesystem;

struct Result {
    std::string out;
    std::string err;
    int status;
};

class ShellTest : public testing::Test {
  protected:
    ShellTest() : phone_(options()) {}

    static PhoneOptions options() {
        PhoneOptions o;
        o.identity.serial = "R58N12ABCDE";
        o.identity.wifiIp = "192.168.1.18";
        o.storage = fs::temp_directory_path() / ("zelvo-shell-test-" + std::to_string(::getpid()));
        fs::remove_all(o.storage);
        return o;
    }
    ~ShellTest() override { fs::remove_all(phone_.vfs().storage()); }

    void write(const std::string& relative, const std::string& content) {
        const auto path = phone_.vfs().storage() / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    Result run(const std::string& script, const std::string& input = {}) {
        Result r{{}, {}, 0};
        bool given = false;
        ShellIo io{[&](std::string_view s) {
                       r.out += s;
                       return true;
                   },
                   [&](std::string_view s) {
                       r.err += s;
                       return true;
                   },
                   [&]() -> std::optional<std::string> {
                       if (given || input.empty())
                           return std::nullopt;
                       given = true;
                       return input;
                   },
                   -1};
        Shell shell(phone_);
        r.status = shell.run(script, io);
        return r;
    }

    Phone phone_;
};

TEST_F(ShellTest, LanguageFeatures) {
    write("a b.txt", "12345");
    write("Download/x.jar", "j");
    write("Download/y.jar", "j");
    struct Case {
        std::string script;
        std::string out;
        int status;
    };
    const Case cases[] = {
        {"echo one; echo two", "one\ntwo\n", 0},
        {"false && echo no || echo yes", "yes\n", 0},
        {"true || echo no; echo $?", "0\n", 0},
        {"false; echo \"status $?\"", "status 1\n", 0},
        {"echo 'it'\\''s' \"a  b\" c\\ d", "it's a  b c d\n", 0},
        {"echo \"$(echo inner) $(echo 'x y')\"", "inner x y\n", 0},
        {"f(){ echo \"$2-$1\"; }; f a b", "b-a\n", 0},
        {"if [ -s '/sdcard/a b.txt' ]; then echo yes; else echo no; fi", "yes\n", 0},
        {"if [ -e /sdcard/none ]; then echo yes; elif true; then echo elif; fi", "elif\n", 0},
        {"[ -e '/sdcard/a b.txt' ] && echo si || echo no", "si\n", 0},
        {"[ -r /sdcard/nothing ] && echo si", "", 1},
        {"echo a; echo b; echo c | tail -1", "a\nb\nc\n", 0},
        {R"(printf '%s|caf\351\n' a)", "a|caf\xE9\n", 0},
        {"uname", "", 127},
        {"echo hidden >/dev/null 2>&1; echo shown", "shown\n", 0},
        {"nosuch 2>/dev/null; echo $?", "127\n", 0},
        {"rm -f /sdcard/Download/*.jar; ls_count=$(find /sdcard/Download -type f | wc -l); echo "
         "$ls_count",
         "0\n", 0},
        {"! true", "", 1},
        {"exit 7; echo never", "", 7},
        {"cd /sdcard && cat 'a b.txt'", "12345", 0},
        {"cd /nowhere", "", 2},
        {"echo 'unterminated", "", 2},
        {"echo a |", "", 2},
    };
    for (const auto& c : cases) {
        const auto r = run(c.script);
        EXPECT_EQ(r.out, c.out) << c.script;
        EXPECT_EQ(r.status, c.status) << c.script << "\n" << r.err;
    }
}

TEST_F(ShellTest, NotFoundNamesTheCommand) {
    const auto r = run("frobnicate --all");
    EXPECT_EQ(r.err, "sh: frobnicate: not found\n");
    EXPECT_EQ(r.status, 127);
}

TEST_F(ShellTest, WritesOnlyWhereThePhoneAllows) {
    EXPECT_EQ(run("echo hi > /sdcard/w.txt; cat /sdcard/w.txt").out, "hi\n");
    const auto system = run("rm -f /system/build.prop");
    EXPECT_EQ(system.err, "rm: /system/build.prop: Read-only file system\n");
    EXPECT_EQ(system.status, 1);
    phone_.state().addReadOnly(Vfs::canonical("/sdcard/locked"));
    write("locked/f", "x");
    EXPECT_EQ(run("rm -f /storage/emulated/0/locked/f").err,
              "rm: /storage/emulated/0/locked/f: Read-only file system\n");
}

TEST_F(ShellTest, StdinReachesInstall) {
    const auto ok = run("cmd package 'install' '-r' -S 4", "APK!");
    EXPECT_EQ(ok.out, "Success\n");
    EXPECT_EQ(ok.status, 0);
    const auto shortRead = run("cmd package install -S 10", "APK!");
    EXPECT_EQ(shortRead.status, 1);
    EXPECT_EQ(run("pm list packages -3").out, "package:com.example.app1\n");
}

// app_process loads the clock helper from a dex file only, as a phone does:
// a text stand-in, a zip or a damaged dex never runs.
TEST_F(ShellTest, ClockHelperRunsOnlyFromADexFile) {
    std::string loaded;
    phone_.registerProgram("Reloj", [&](ProgramContext& context) {
        loaded = context.loadedFile;
        return 0;
    });
    const dex::Bytes made =
        dex::writeDexFile({"LReloj;", dex::kAccPublic, "Ljava/lang/Object;", {}});
    const std::string dexFile(made.begin(), made.end());
    std::string changed = dexFile;
    changed[0x80] ^= 1;
    const struct {
        const char* what;
        std::string file;
        std::string problem;  // empty: it runs
    } cases[] = {
        {"our dex", dexFile, ""},
        {"a text stand-in", "zelvo phone simulator stand-in for zelvo-reloj.dex\n",
         "Bad file magic"},
        {"a zip", "PK\x03\x04classes.dex", "Bad file magic"},
        {"cut short", dexFile.substr(0, 100), "Bad file size (100 bytes)"},
        {"a changed byte", changed, "Bad checksum"},
    };
    for (const auto& c : cases) {
        write("reloj.dex", c.file);
        loaded.clear();
        const auto r = run("CLASSPATH=/sdcard/reloj.dex app_process / Reloj");
        if (c.problem.empty()) {
            EXPECT_EQ(r.status, 0) << c.what << "\n" << r.err;
            EXPECT_EQ(loaded, c.file) << c.what;
            continue;
        }
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(loaded, "") << c.what;
        EXPECT_THAT(r.err, ::testing::StartsWith("Exception in thread \"main\" "
                                                 "java.lang.ClassNotFoundException: "))
            << c.what;
        EXPECT_THAT(r.err, ::testing::HasSubstr("because: " + c.problem + "\n")) << c.what;
    }
}

TEST_F(ShellTest, RotationLocksTurnTheDisplayUnlessRefused) {
    EXPECT_EQ(run("wm user-rotation").out, "free\n");
    run("wm user-rotation lock 1");
    EXPECT_EQ(run("wm user-rotation").out, "lock 1\n");
    EXPECT_EQ(phone_.state().displaySize().width, 2400);
    phone_.state().setFlag("refuse-rotation", true);
    run("wm user-rotation lock 0");
    EXPECT_EQ(phone_.state().displaySize().width, 2400);
    EXPECT_EQ(run("wm user-rotation sideways").status, 255);
}

}  // namespace
}  // namespace zelvo::sim
