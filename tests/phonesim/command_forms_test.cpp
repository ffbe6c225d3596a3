// Every adb command line the program sends to a phone, through the real adb
// client, against one simulated phone: each answer must have the shape the
// program parses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "core/platform/program_directory.h"
#include "tests/support/phone_sim.h"

namespace zelvo::test {
namespace {

namespace fs = std::filesystem;

struct Form {
    std::vector<std::string> args;  // after "adb -s SERIAL"
    std::string shape;              // ECMAScript regex over stdout+stderr, whole output
    int status;
};

const char* kInfoScript =
    "getprop ro.product.marketname; echo @; getprop ro.product.model; echo @; getprop "
    "ro.build.version.release; echo @; wm size; echo @; dumpsys battery; echo @; getprop "
    "ro.product.manufacturer; getprop persist.security.adbinput; echo @; getprop ro.serialno";
const char* kDetailsScript =
    "dumpsys battery; echo @@; df -k /data | tail -1; echo @@; getprop "
    "ro.build.version.security_patch; echo @@; pm list packages -3 | wc -l; echo @@; grep MemTotal "
    "/proc/meminfo; echo @@; getprop ro.product.model; echo @@; getprop ro.product.manufacturer; "
    "echo "
    "@@; cat /proc/uptime";
const char* kListScript =
    "cd '/sdcard/Download' && find -L . -mindepth 1 -maxdepth 1 ! -name \".*\" -exec stat -L -c "
    "\"%F|%s|%n\" {} + 2>/dev/null; echo \"fin|$?\"";
const char* kMediaQuery =
    "content query --uri content://media/external/file --projection "
    "_id:media_type:_size:datetaken:date_added:duration:_data --where \"media_type=1 OR "
    "media_type=3\"";
const char* kThumbnailFiles =
    "f(){ if [ -s \"$2\" ]; then echo \"$1 $(stat -c %s \"$2\")\"; cat \"$2\"; fi; }; f 1000 "
    "/sdcard/Pictures/.thumbnails/1000.jpg; f 1001 /sdcard/Movies/.thumbnails/1001.jpg; ";

TEST(PhoneSimCommandForms, EveryFormGetsAPhoneLikeAnswer) {
    IsolatedAdbServer adb;
    PhoneSim::Options options;
    options.wifi = true;
    PhoneSim phone(adb, options);
    ASSERT_TRUE(phone.start());
    const fs::path storage = phone.storage();
    auto put = [&](const std::string& relative, const std::string& content) {
        fs::create_directories((storage / relative).parent_path());
        std::ofstream(storage / relative, std::ios::binary) << content;
    };
    put("DCIM/Camera/IMG_1.jpg", "\xff\xd8jpg");
    put("Movies/clip.mp4", "mp4data");
    put("Download/a|b.txt", "abc");
    put("Download/.hidden", "h");
    put("Download/sub/inner.txt", "");
    put("Pictures/.thumbnails/1000.jpg", "\xff\xd8" + std::string(148, 't'));
    const fs::path pc = storage.parent_path() / "pc";
    fs::create_directories(pc);
    // The simulator's test server archive: its app_process runs only a zip
    // archive holding a dex.
    const fs::path server = fs::path(platform::programDirectory()) / "zelvo-phone-sim-server.zip";
    std::ofstream(pc / "zelvo-reloj.dex") << "dex";
    std::ofstream(pc / "app.apk") << "apk";
    // What a phone's app_process cannot load: a text file, a zip archive
    // without classes.dex, and one whose classes.dex is no dex.
    std::ofstream(pc / "notas.txt") << "no soy un servidor";
    std::ofstream(pc / "classes.dex") << "dex\n035";
    ASSERT_EQ(
        runCommand({"zip", "-q", "-j", (pc / "otro.zip").string(), (pc / "notas.txt").string()})
            .exitCode,
        0);
    ASSERT_EQ(
        runCommand({"zip", "-q", "-j", (pc / "roto.jar").string(), (pc / "classes.dex").string()})
            .exitCode,
        0);
    const std::string wifi = phone.wifiIp();

    const Form forms[] = {
        // Session start and end
        {{"shell", "rm -f /data/local/tmp/zelvo-mirror-7c3e*.jar"}, "", 0},
        {{"push", server.string(), "/data/local/tmp/zelvo-mirror-7c3e0001.jar"},
         ".*1 file pushed.*\\n",
         0},
        {{"forward", "tcp:0", "localabstract:scrcpy_7c3e0001"}, "\\d+\\n", 0},
        {{"shell",
          "CLASSPATH=/data/local/tmp/zelvo-mirror-7c3e0001.jar app_process / "
          "com.genymobile.scrcpy.Server 4.9 scid=7c3e0001 log_level=warn"},
         "ERROR: .*5\\.0\\.1.*\"4\\.9\"\\n",
         1},
        {{"shell",
          "CLASSPATH=/data/local/tmp/zelvo-mirror-7c3e9999.jar app_process / "
          "com.genymobile.scrcpy.Server 5.0.1 scid=7c3e9999 log_level=warn"},
         "Exception in thread \"main\" java\\.lang\\.ClassNotFoundException: .*\\n",
         1},
        {{"shell", "rm -f /data/local/tmp/zelvo-mirror-7c3e0001.jar"}, "", 0},
        // Files a phone cannot run as the server: an error line, exit status 1.
        {{"push", (pc / "notas.txt").string(), "/data/local/tmp/zelvo-mirror-7c3e0002.jar"},
         ".*1 file pushed.*\\n",
         0},
        {{"shell",
          "CLASSPATH=/data/local/tmp/zelvo-mirror-7c3e0002.jar app_process / "
          "com.genymobile.scrcpy.Server 5.0.1 scid=7c3e0002 log_level=warn"},
         "Exception in thread \"main\" java\\.lang\\.ClassNotFoundException: .*\\n.*because: it "
         "is not a zip archive\\n",
         1},
        {{"push", (pc / "otro.zip").string(), "/data/local/tmp/zelvo-mirror-7c3e0003.jar"},
         ".*1 file pushed.*\\n",
         0},
        {{"shell",
          "CLASSPATH=/data/local/tmp/zelvo-mirror-7c3e0003.jar app_process / "
          "com.genymobile.scrcpy.Server 5.0.1 scid=7c3e0003 log_level=warn"},
         "Exception in thread .*\\n.*because: the archive holds no classes\\.dex\\n",
         1},
        {{"push", (pc / "roto.jar").string(), "/data/local/tmp/zelvo-mirror-7c3e0004.jar"},
         ".*1 file pushed.*\\n",
         0},
        {{"shell",
          "CLASSPATH=/data/local/tmp/zelvo-mirror-7c3e0004.jar app_process / "
          "com.genymobile.scrcpy.Server 5.0.1 scid=7c3e0004 log_level=warn"},
         "Exception in thread .*\\n.*because: classes\\.dex: .*\\n",
         1},
        // Recording, tweaks
        {{"shell", "getprop ro.build.version.sdk; settings get system show_touches"},
         "34\\n0\\n",
         0},
        {{"shell", "settings put system show_touches 1"}, "", 0},
        {{"shell", "settings put system show_touches 0"}, "", 0},
        {{"shell", "wm user-rotation"}, "free\\n", 0},
        {{"shell", "wm user-rotation lock 1"}, "", 0},
        {{"shell", "wm user-rotation"}, "lock 1\\n", 0},
        {{"shell", "wm user-rotation lock 0"}, "", 0},
        {{"shell", "wm user-rotation free"}, "", 0},
        {{"shell", "getprop ro.serialno"}, "ZSIM0001\\n", 0},
        {{"shell", "settings get global stay_on_while_plugged_in"}, "0\\n", 0},
        {{"shell", "settings put global stay_on_while_plugged_in 3"}, "", 0},
        {{"shell", "settings get global no_such_setting"}, "null\\n", 0},
        // Clock helper
        {{"push", (pc / "zelvo-reloj.dex").string(), "/data/local/tmp/zelvo-mirror-reloj.dex"},
         ".*1 file pushed.*\\n",
         0},
        {{"shell", "-T", "CLASSPATH=/data/local/tmp/absent.dex app_process / Reloj"},
         "Exception in thread \"main\" java\\.lang\\.ClassNotFoundException: .*Reloj.*\\n",
         1},
        {{"shell", "rm -f /data/local/tmp/zelvo-mirror-reloj.dex"}, "", 0},
        // Phones service
        {{"shell", kInfoScript},
         "Pixel Sim\\n@\\nPixel_Sim\\n@\\n14\\n@\\nPhysical size: 1080x2400\\n@\\n"
         "Current Battery Service state:\\n[^@]*  level: 85\\n[^@]*@\\nGoogle\\n\\n@\\nZSIM0001\\n",
         0},
        {{"shell", "ip -f inet addr show wlan0"},
         "\\d+: wlan0: <[^>]+>.*\\n    inet " + std::regex_replace(wifi, std::regex("\\."), "\\.") +
             "/24 brd [\\d.]+ scope global wlan0\\n.*\\n",
         0},
        {{"shell", kDetailsScript},
         "Current Battery Service state:\\n[^@]*  status: 2\\n[^@]*  temperature: 315\\n[^@]*@@\\n"
         "/dev/\\S+ +\\d+ +\\d+ +\\d+ +\\d+% /data\\n@@\\n\\d{4}-\\d\\d-\\d\\d\\n@@\\n0\\n@@\\n"
         "MemTotal: +\\d+ kB\\n@@\\nPixel_Sim\\n@@\\nGoogle\\n@@\\n\\d+\\.\\d\\d \\d+\\.\\d\\d\\n",
         0},
        // Phone content
        {{"shell", kListScript},
         "regular file\\|3\\|\\./a\\|b\\.txt\\ndirectory\\|\\d+\\|\\./sub\\nfin\\|0\\n",
         0},
        {{"shell", "[ -r '/sdcard/Download' ] && echo si"}, "si\\n", 0},
        {{"shell", "df -k /sdcard"},
         "Filesystem +1K-blocks +Used +Available +Use% +Mounted on\\n/dev/fuse +\\d+ +\\d+ +\\d+ "
         "+\\d+% "
         "/storage/emulated\\n",
         0},
        {{"shell", kMediaQuery},
         "Row: 0 _id=1000, media_type=1, _size=5, datetaken=\\d+000, date_added=\\d+, "
         "duration=NULL, "
         "_data=/storage/emulated/0/DCIM/Camera/IMG_1\\.jpg\\n"
         "Row: 1 _id=1001, media_type=3, _size=7, datetaken=\\d+, date_added=\\d+, duration=NULL, "
         "_data=/storage/emulated/0/Movies/clip\\.mp4\\n",
         0},
        {{"exec-out", kThumbnailFiles}, "1000 150\\n\\xff\\xd8t{148}", 0},
        {{"exec-out",
          "content read --uri content://media/external/images/media/1000/thumbnail 2>/dev/null"},
         "\\xff\\xd8t{148}",  // the thumbnail file the phone keeps
         0},
        {{"exec-out",
          "content read --uri content://media/external/video/media/1000/thumbnail 2>/dev/null"},
         "",
         1},
        // Transfers
        {{"shell", "[ -e '/sdcard/Download/a|b.txt' ] && echo si || echo no"}, "si\\n", 0},
        {{"shell", "[ -e '/sdcard/Download/a|b (2).txt' ] && echo si || echo no"}, "no\\n", 0},
        {{"shell",
          "content call --uri content://media --method scan_file --arg "
          "'/sdcard/Download/a|b.txt' >/dev/null 2>&1"},
         "",
         0},
        {{"shell", "find '/sdcard/Download' -type f -exec stat -c \"%s|%n\" {} +"},
         "1\\|/sdcard/Download/\\.hidden\\n3\\|/sdcard/Download/a\\|b\\.txt\\n"
         "0\\|/sdcard/Download/sub/inner\\.txt\\n",
         0},
        {{"install", "-r", (pc / "app.apk").string()},
         "Performing Streamed Install\\nSuccess\\n",
         0},
        // Wi-Fi switching
        {{"tcpip", "5555"}, "restarting in TCP mode port: 5555\\n", 0},
        {{"usb"}, "restarting in USB mode\\n", 0},
    };
    for (const auto& form : forms) {
        const auto r = phone.adbArgs(form.args);
        const std::string where = form.args.front() + " " + form.args.back();
        EXPECT_TRUE(std::regex_match(r.output, std::regex(form.shape))) << where << "\n--- got:\n"
                                                                        << r.output;
        if (form.args.front() == "shell" || form.args.front() == "install") {
            EXPECT_EQ(r.exitCode, form.status) << where;
        }
    }
    // What the commands changed.
    const auto state = phone.state();
    EXPECT_EQ(
        state.value("settings").toObject().value("global/stay_on_while_plugged_in").toString(),
        "3");
    EXPECT_EQ(state.value("userRotation").toString(), "free");
    EXPECT_FALSE(fs::exists(storage.parent_path() / "nothing"));
    // None of the refused servers ever listened.
    EXPECT_TRUE(state.value("servers").toArray().isEmpty());
}

}  // namespace
}  // namespace zelvo::test
