// The core against the real adb server (isolated port) with simulated phones
// started as --demo starts them.
#include <dirent.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <iterator>
#include <set>

#include "host/demo_phone.h"
#include "tests/core/plugin/plugin_fixture.h"
#include "tests/support/isolated_adb_server.h"

namespace zelvo::test {
namespace {

// The ids of this process's threads.
std::set<int> threadIds() {
    std::set<int> ids;
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        ids.insert(task.toInt());
    return ids;
}

// Child processes of this process whose program is adb.
int adbChildren() {
    int count = 0;
    const QDir proc("/proc");
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/" + pid + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString line = QString::fromLatin1(stat.readAll());
        const int close = line.lastIndexOf(')');
        const QStringList rest = line.mid(close + 2).split(' ');
        if (rest.size() > 1 && rest[1].toInt() == ::getpid() && line.contains("(adb)"))
            ++count;
    }
    return count;
}

// The forwards the isolated adb server holds, one per line.
std::string forwardList() {
    return QString::fromStdString(runCommand({"adb", "forward", "--list"}).output)
        .trimmed()
        .toStdString();
}

// "serial=state " for each listed phone of `mine`, only those in `onlyState`
// when given. A fresh adb server also lists whatever else listens on the
// emulator ports it scans (a developer's emulator or demo), so a test looks
// only at the phones it started.
std::string listedSerials(const EncodableValue& event, const std::set<std::string>& mine,
                          const std::string& onlyState = {}) {
    std::string serials;
    const EncodableValue list = field(event, "lista");
    for (const EncodableValue& entry : std::get<EncodableList>(list)) {
        const std::string serial = std::get<std::string>(field(entry, "serial"));
        const EncodableValue state = field(entry, "estado");
        if (mine.contains(serial) && (onlyState.empty() || state == EncodableValue(onlyState)))
            serials += serial + "=" + std::get<std::string>(state) + " ";
    }
    return serials;
}

class CoreWithPhonesTest : public PluginFixture {
  protected:
    void SetUp() override {
        start(true);
        listen();
    }

    std::unique_ptr<host::DemoPhone> startPhone() {
        auto phone = std::make_unique<host::DemoPhone>(storage.filePath(QString::number(next++)));
        EXPECT_TRUE(phone->start());
        mine.insert(phone->serial().toStdString());
        return phone;
    }

    bool waitForList(const std::string& serials) {
        return waitForEvent(
                   [&](const EncodableValue& e) {
                       return field(e, "tipo") == EncodableValue("dispositivos") &&
                              listedSerials(e, mine) == serials;
                   },
                   0, 20000)
            .has_value();
    }

    std::optional<EncodableValue> waitForState(const std::string& serial, const std::string& state,
                                               std::size_t from = 0) {
        return waitForEvent(
            [&](const EncodableValue& e) {
                return field(e, "tipo") == EncodableValue("sesion") &&
                       field(e, "serial") == EncodableValue(serial) &&
                       field(e, "estado") == EncodableValue(state);
            },
            from, 30000);
    }

    QTemporaryDir storage;
    int next = 0;
    std::set<std::string> mine;  // the serials of the phones this test started
};

TEST_F(CoreWithPhonesTest, DeviceListsReachTheUiInOrderAndSessionsLearnPresence) {
    ASSERT_TRUE(waitForList(""));  // the first listen: none of ours attached yet
    auto first = startPhone();
    const std::string a = first->serial().toStdString();
    ASSERT_TRUE(waitForList(a + "=device "));

    callOk("abrir", EncodableMap{{"serial", a}});
    ASSERT_TRUE(waitForState(a, "conectado"));

    auto second = startPhone();
    const std::string b = second->serial().toStdString();
    ASSERT_TRUE(waitForList(a + "=device " + b + "=device "));

    // The phone goes: the list says so and the mirror drops its connection
    // at once, then waits silently for the phone to come back.
    const std::size_t beforeUnplug = received.size();
    first.reset();
    ASSERT_TRUE(waitForList(b + "=device "));
    ASSERT_TRUE(waitForState(a, "reconectando", beforeUnplug));
    flushEvents();
    const std::size_t settled = eventsOfType("sesion").size();
    spinUntil([] { return false; }, 2500);
    const auto sessions = eventsOfType("sesion");
    std::string seen;  // said when the check fails: which events came
    for (const EncodableValue& e : sessions) {
        for (const char* key : {"serial", "estado", "detalle"}) {
            const EncodableValue value = field(e, key);
            const std::string* text = value.getIf<std::string>();
            seen += text ? *text + " " : std::string("- ");
        }
        seen += "| ";
    }
    EXPECT_EQ(sessions.size(), settled) << seen;
    EXPECT_EQ(plugin->sessionCount(), 1U);

    // The lists arrived in the order adb sent them (each phone is briefly
    // "offline" while adb attaches it; those steps are left out here).
    std::vector<std::string> lists;
    for (const EncodableValue& event : eventsOfType("dispositivos")) {
        std::string ready = listedSerials(event, mine, "device");
        if (lists.empty() || lists.back() != ready)
            lists.push_back(std::move(ready));
    }
    const std::vector<std::string> expected = {"", a + "=device ", a + "=device " + b + "=device ",
                                               b + "=device "};
    EXPECT_EQ(lists, expected);
}

TEST_F(CoreWithPhonesTest, EndingWithTwoOpenMirrorsJoinsEverythingAndLeavesNothingBehind) {
    // One at a time: each takes the first free port once the last one listens.
    auto first = startPhone();
    const std::string a = first->serial().toStdString();
    ASSERT_TRUE(waitForList(a + "=device "));
    auto second = startPhone();
    const std::string b = second->serial().toStdString();
    ASSERT_TRUE(waitForList(a + "=device " + b + "=device "));
    // One mirror opened and closed first: the graphics driver keeps worker
    // threads for the whole process once a first video output existed.
    callOk("abrir", EncodableMap{{"serial", a}});
    ASSERT_TRUE(waitForState(a, "conectado"));
    callOk("cerrar", EncodableMap{{"serial", a}});
    ASSERT_TRUE(waitForState(a, "cerrado"));
    const std::set<int> before = threadIds();

    callOk("bandeja", EncodableMap{{"activo", true}});
    for (const std::string& serial : {a, b}) {
        const std::size_t from = received.size();
        callOk("abrir", EncodableMap{{"serial", serial}});
        ASSERT_TRUE(waitForState(serial, "conectado", from));
    }
    EXPECT_TRUE(plugin->trayShown());
    EXPECT_GT(threadIds().size(), before.size());

    registrar.reset();  // the core ends as at program exit

    std::vector<int> left;
    std::ranges::set_difference(threadIds(), before, std::back_inserter(left));
    EXPECT_TRUE(left.empty()) << left.size() << " threads left";
    EXPECT_EQ(adbChildren(), 0);
    EXPECT_EQ(forwardList(), "");
}

TEST_F(CoreWithPhonesTest, ScreenshotTouchesAndLatencyReachTheChannel) {
    QTemporaryDir config;
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QFile dirs(config.filePath("user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_PICTURES_DIR=\"" + config.filePath("Imagenes").toUtf8() + "\"\n");
    dirs.close();
    auto phone = startPhone();
    const std::string serial = phone->serial().toStdString();
    ASSERT_TRUE(waitForList(serial + "=device "));
    callOk("abrir", EncodableMap{{"serial", serial}});
    ASSERT_TRUE(waitForState(serial, "conectado"));
    const auto ofType = [&](const char* tipo) {
        return [&, tipo](const EncodableValue& e) {
            return field(e, "tipo") == EncodableValue(tipo) &&
                   field(e, "serial") == EncodableValue(serial);
        };
    };

    EXPECT_TRUE(callOk("capturar", EncodableMap{{"serial", serial}}).isNull());
    const auto shot = waitForEvent(ofType("captura"));
    ASSERT_TRUE(shot);
    const QString path = QString::fromStdString(std::get<std::string>(field(*shot, "detalle")));
    EXPECT_TRUE(path.startsWith(config.filePath("Imagenes/Zelvo Mirror/Captura ")))
        << path.toStdString();
    EXPECT_EQ(QImage(path).size(), QSize(1080, 2400));

    ASSERT_EQ(hosts.size(), 1U);
    hosts[0]->runToolbarAction(ToolbarAction::ToggleTouches);
    const auto touches = waitForEvent(ofType("toques"));
    ASSERT_TRUE(touches);
    EXPECT_EQ(field(*touches, "detalle"), EncodableValue("0"));  // shown by default: now hidden

    const auto latency = waitForEvent(ofType("lat"));
    ASSERT_TRUE(latency);
    EXPECT_GT(std::get<double>(field(*latency, "valor")), 0.0);
    callOk("cerrar", EncodableMap{{"serial", serial}});
    ASSERT_TRUE(waitForState(serial, "cerrado"));
    qputenv("XDG_CONFIG_HOME", previous);
}

}  // namespace
}  // namespace zelvo::test
