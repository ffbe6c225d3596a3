// The phone-side server file's check and where it is looked for, on files
// made here: no phone, no adb.
#include "core/session/phone_server_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <fstream>

namespace zelvo::server {
namespace {

class ServerFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ::setenv("XDG_DATA_HOME", path("data").c_str(), 1);
        ::unsetenv(kTestServerVariable);
    }
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

    std::string path(const char* name) const { return folder.filePath(name).toStdString(); }
    std::string write(const char* name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }
    // A zip archive (by Debian's zip) of the named files in the folder.
    std::string zip(const char* name, const QStringList& files) const {
        QStringList arguments{"-q", "-j", folder.filePath(name)};
        for (const QString& file : files)
            arguments << folder.filePath(file);
        EXPECT_EQ(QProcess::execute("zip", arguments), 0);
        return path(name);
    }

    QTemporaryDir folder;
};

TEST_F(ServerFileTest, OnlyAReadableZipArchiveHoldingClassesDexWithin16MiBPasses) {
    write("classes.dex", "dex\n035");
    write("notas.txt", "hola");
    const std::string server = zip("server.jar", {"classes.dex"});
    const std::string other = zip("other.zip", {"notas.txt"});
    QFile whole(QString::fromStdString(server));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const std::string cut = write("cut.jar", bytes.left(bytes.size() - 10).toStdString());
    // A zip archive followed by junk up to just over the limit.
    const std::string large = write("large.jar", bytes.toStdString());
    ASSERT_TRUE(QFile::resize(QString::fromStdString(large), kMaxServerFileSize + 1));
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder"));

    const struct {
        std::string file;
        std::optional<ServerFileProblem> problem;
    } cases[] = {
        {server, std::nullopt},
        {path("none"), ServerFileProblem::missing},
        {path("folder"), ServerFileProblem::notAFile},
        {write("empty", ""), ServerFileProblem::notZip},
        {path("notas.txt"), ServerFileProblem::notZip},
        {cut, ServerFileProblem::notZip},
        {other, ServerFileProblem::noDex},
        {large, ServerFileProblem::tooLarge},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checkServerFile(c.file), c.problem) << c.file;
    }
}

TEST_F(ServerFileTest, TheFirstUsableFileIsUsedAndAChosenOneIsKeptInTheDataFolder) {
    const std::string kept = path("data/zelvo-mirror/scrcpy-server");
    EXPECT_EQ(userServerFilePath(), kept);
    // Nothing anywhere: missing, and the place a chosen file will go.
    ServerFile none = findServerFile();
    EXPECT_EQ(none.path, kept);
    EXPECT_EQ(none.problem, ServerFileProblem::missing);

    // A wrong file named by the variable is the one said when no other is there.
    const std::string text = write("notas.txt", "hola");
    ::setenv(kTestServerVariable, text.c_str(), 1);
    EXPECT_EQ(findServerFile().path, text);
    EXPECT_EQ(findServerFile().problem, ServerFileProblem::notZip);
    // A wrong file is refused with its reason, and nothing is copied.
    EXPECT_EQ(installServerFile(text).error(),
              "El archivo no es un servidor del teléfono: no es un archivo zip.");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(kept)));

    // A good one is copied and then preferred over the wrong one.
    write("classes.dex", "dex\n035");
    const std::string server = zip("server.jar", {"classes.dex"});
    const auto installed = installServerFile(server);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(installed->path, kept);
    EXPECT_TRUE(installed->usable());
    QFile copy(QString::fromStdString(kept)), original(QString::fromStdString(server));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());
    EXPECT_EQ(copy.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOwner),
              QFile::ReadOther);
    ::unsetenv(kTestServerVariable);
}

}  // namespace
}  // namespace zelvo::server
