// The plug-in tests run in a home of their own: the user's folders, autostart
// entries, runtime socket and adb server are never the real ones.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

#include "tests/support/isolated_adb_server.h"
#include "tests/support/log_guard.h"

namespace {

class AdbEnvironment : public testing::Environment {
  public:
    void SetUp() override { adb_ = std::make_unique<zelvo::test::IsolatedAdbServer>(); }
    void TearDown() override { adb_.reset(); }

  private:
    std::unique_ptr<zelvo::test::IsolatedAdbServer> adb_;
};

void useFolder(const QTemporaryDir& root, const char* variable, const char* name) {
    const QString path = root.filePath(QString::fromLatin1(name));
    QDir().mkpath(path);
    ::chmod(path.toLocal8Bit().constData(), 0700);
    setenv(variable, path.toLocal8Bit().constData(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    zelvo::test::failOnWarnings();
    // Listing the tests (at build time, without a display) needs no window.
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    QTemporaryDir home;
    useFolder(home, "HOME", "home");
    useFolder(home, "XDG_CONFIG_HOME", "config");
    useFolder(home, "XDG_CACHE_HOME", "cache");
    useFolder(home, "XDG_RUNTIME_DIR", "runtime");
    unsetenv("XDG_DATA_HOME");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    testing::AddGlobalTestEnvironment(new AdbEnvironment);
    return RUN_ALL_TESTS();
}
