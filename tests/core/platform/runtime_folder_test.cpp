#include "core/platform/runtime_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace zelvo::platform {
namespace {

// Sets an environment variable for one scope, then puts the old value back.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedVariable() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

  private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

QString makeFolder(const QString& path, mode_t mode) {
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

// Where the lock and the socket go when the runtime folder cannot be trusted:
// never a relative path, never a folder another user could have planted.
TEST(RuntimeFolder, OnlyAPrivateFolderIsUsed) {
    QTemporaryDir dir;
    const QString cache = dir.filePath("cache");
    const ScopedVariable cacheHome("XDG_CACHE_HOME", QFile::encodeName(cache));
    const QString fallback = cache + "/zelvo-mirror-run";
    const QString shared = makeFolder(dir.filePath("shared"), 0777);
    const QString own = makeFolder(dir.filePath("own"), 0700);
    QFile::link(own, dir.filePath("link"));

    const std::pair<QByteArray, QString> cases[] = {
        {QByteArray(), fallback},                             // unset
        {"relative/run", fallback},                           // not absolute
        {QFile::encodeName(shared), fallback},                // others may write there
        {QFile::encodeName(dir.filePath("link")), fallback},  // a link to a folder
        {QFile::encodeName(own), own},
    };
    for (const auto& [runtime, expected] : cases) {
        const ScopedVariable variable("XDG_RUNTIME_DIR", runtime);
        EXPECT_EQ(privateRuntimeFolder(), expected) << runtime.constData();
    }
    EXPECT_TRUE(isPrivateFolder(fallback)) << "created 0700";

    // A fallback that someone else made open to others is not used either.
    ::chmod(QFile::encodeName(fallback).constData(), 0777);
    const ScopedVariable unset("XDG_RUNTIME_DIR", QByteArray());
    EXPECT_EQ(privateRuntimeFolder(), QString());
}

TEST(RuntimeFolder, AFolderOfAnotherUserIsNotPrivate) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a folder of another user needs root";
    QTemporaryDir dir;
    const QString theirs = makeFolder(dir.filePath("theirs"), 0700);
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
    EXPECT_FALSE(isPrivateFolder(theirs));
}

}  // namespace
}  // namespace zelvo::platform
