// Folder listings: the phone's find/stat answer and df answer read as tables
// of cases, the PC listing on a real temporary tree, the PC pane's parent
// rule, and the Files screen's texts and badges.
#include "app/services/phone_content/folder_listing.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/screens/file_pane.h"
#include "app/screens/files_screen.h"
#include "app/theme/theme.h"

namespace zelvo::app {
namespace {

QStringList names(const QList<FolderEntry>& entries) {
    QStringList out;
    for (const FolderEntry& e : entries) {
        out << e.name;
    }
    return out;
}

TEST(PhoneListing, TheCommandQuotesTheFolder) {
    EXPECT_EQ(phoneListCommand("/sdcard/it's"),
              R"(cd '/sdcard/it'\''s' && find -L . -mindepth 1 -maxdepth 1 ! -name ".*" )"
              R"(-exec stat -L -c "%F|%s|%n" {} + 2>/dev/null; echo "fin|$?")");
}

TEST(PhoneListing, ReadsEntriesNamesWithBarsAndSortsFoldersFirst) {
    const PhoneListOutput out = readPhoneListing(
        "regular file|52133|./informe|final.pdf\r\n"
        "directory|4096|./DCIM\n"
        "regular empty file|0|./vacío.txt\n"
        "regular file|12|./b.TXT\n"
        "directory|4096|./alarms\n"
        "fin|0\n",
        "/sdcard");
    EXPECT_TRUE(out.complete);
    EXPECT_EQ(out.status, 0);
    ASSERT_EQ(out.entries.size(), 5);
    EXPECT_EQ(names(out.entries),
              (QStringList{"alarms", "DCIM", "b.TXT", "informe|final.pdf", "vacío.txt"}));
    EXPECT_EQ(out.entries[0], (FolderEntry{"/sdcard/alarms", "alarms", true, 0}));
    EXPECT_EQ(out.entries[3],
              (FolderEntry{"/sdcard/informe|final.pdf", "informe|final.pdf", false, 52133}));
}

TEST(PhoneListing, OddLinesAreSkipped) {
    struct Case {
        const char* what;
        QString output;
        QString folder;
        QList<FolderEntry> entries;
        bool complete;
        int status;
    };
    const Case cases[] = {
        {"the root lists with one slash",
         "directory|0|./sdcard\nfin|0\n",
         "/",
         {{"/sdcard", "sdcard", true, 0}},
         true,
         0},
        {"no fin line: the command did not run to its end",
         "directory|0|./a\n",
         "/x",
         {{"/x/a", "a", true, 0}},
         false,
         -1},
        {"a status that is not a number", "fin|x\n", "/x", {}, true, -1},
        {"an unreadable folder", "fin|1\n", "/x", {}, true, 1},
        {"a size that is not a number, and a negative one",
         "regular file|many|./a\nregular file|-5|./b\nfin|0",
         "/x",
         {{"/x/a", "a", false, 0}, {"/x/b", "b", false, 0}},
         true,
         0},
        {"hidden names, dot names and the tail of a name with a line feed",
         "regular file|1|./.oculto\ndirectory|1|./.\nregular file|1|./../../etc/x\n"
         "segunda línea\nregular file|3|./ok\nfin|0",
         "/x",
         {{"/x/ok", "ok", false, 3}},
         true,
         0},
        {"fewer than three parts", "regular file|3\n||\nfin|0", "/x", {}, true, 0},
    };
    for (const Case& c : cases) {
        const PhoneListOutput out = readPhoneListing(c.output, c.folder);
        EXPECT_EQ(out.entries, c.entries) << c.what;
        EXPECT_EQ(out.complete, c.complete) << c.what;
        EXPECT_EQ(out.status, c.status) << c.what;
    }
}

TEST(PhoneListing, DiskFreeIsReadFromTheLastLine) {
    struct Case {
        QString output;
        std::optional<StorageSpace> space;
    };
    const Case cases[] = {
        {"Filesystem 1K-blocks Used Available Use% Mounted on\n"
         "/dev/fuse   115249236 8130936 107118300   8% /storage/emulated\n",
         StorageSpace{107118300LL * 1024, 115249236LL * 1024}},
        {"/dev/fuse 0 0 0 0% /x", StorageSpace{0, 0}},
        {"df: /sdcard: No such file or directory\n", std::nullopt},
        {"", std::nullopt},
        {"/dev/fuse x 5 20 1% /x", std::nullopt},
        {"/dev/fuse 10 x 20 1% /x", StorageSpace{20 * 1024, 10 * 1024}},
        {"/dev/fuse 10 5", std::nullopt},
        {"/dev/fuse -10 5 20 1% /x", std::nullopt},
        {"/dev/fuse 99999999999999999999 5 20 1% /x", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readDiskFree(c.output), c.space) << c.output.toStdString();
    }
}

TEST(PcListing, ListsOneLevelWithoutHiddenNamesAndFollowsFolderLinks) {
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(QDir(root).mkpath("Fotos/dentro"));
    const auto write = [&](const QString& name, qsizetype size) {
        QFile f(root + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    };
    write("b.txt", 1500);
    write("A.pdf", 3);
    write(".oculto", 1);
    write("Desktop.INI", 1);
    ASSERT_TRUE(QFile::link(root + "/Fotos", root + "/enlace"));
    ASSERT_TRUE(QFile::link(root + "/b.txt", root + "/enlace.txt"));

    const Listing listing = listPcFolder(root);
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(names(*listing), (QStringList{"enlace", "Fotos", "A.pdf", "b.txt", "enlace.txt"}));
    EXPECT_EQ((*listing)[1], (FolderEntry{root + "/Fotos", "Fotos", true, 0}));
    EXPECT_EQ((*listing)[3], (FolderEntry{root + "/b.txt", "b.txt", false, 1500}));

    EXPECT_FALSE(listPcFolder(root + "/no-existe").has_value());
    EXPECT_FALSE(listPcFolder(root + "/b.txt").has_value());
}

TEST(PcListing, ThePlacesComeFirstAndUpStopsAtThem) {
    const Listing places = listPcFolder("");
    ASSERT_TRUE(places.has_value());
    ASSERT_GE(places->size(), 2);
    EXPECT_EQ((*places)[0], (FolderEntry{"/", "/", true, 0}));
    EXPECT_EQ((*places)[1].path, QDir::homePath());

    const QStringList roots{"/", "/home/ana", "/media/ana/USB"};
    struct Case {
        QString folder;
        std::optional<QString> parent;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"/", ""},
        {"/home/ana", ""},
        {"/media/ana/USB", ""},
        {"/media/ana/USB/Fotos", "/media/ana/USB"},
        {"/home/ana/Descargas/x", "/home/ana/Descargas"},
        {"/usr", "/"},
        {"/usr/share", "/usr"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pcParent(c.folder, roots), c.parent) << c.folder.toStdString();
    }
}

TEST(FilesTexts, LocationStorageAndParent) {
    EXPECT_EQ(phoneLocationText("/sdcard/DCIM/Camera"), "Almacenamiento interno › DCIM › Camera");
    EXPECT_EQ(phoneLocationText("/sdcard"), "Almacenamiento interno");
    EXPECT_EQ(phoneLocationText("/storage/emulated/0"), " › storage › emulated › 0");
    EXPECT_EQ(storageText("Pixel 8", {97'400'000'000, 127'600'000'000}),
              "Pixel 8: 97 GB libres de 128 GB");
    EXPECT_EQ(phoneParent("/sdcard/DCIM/Camera"), "/sdcard/DCIM");
    EXPECT_EQ(phoneParent("/sdcard"), "/");
}

TEST(FilesTexts, BadgesByExtension) {
    struct Case {
        QString name;
        bool folder;
        QString text;
        QColor colour;
    };
    const QColor grey{0x5A, 0x62, 0x70};
    const Case cases[] = {
        {"LEEME", false, "···", grey},
        {"foto.JPEG", false, "JPEG", theme::blue},
        {"copia.backup", false, "···", grey},
        {"video.mkv", false, "MKV", theme::red},
        {"informe.pdf", false, "PDF", theme::amber},
        {"juego.apk", false, "APK", theme::green},
        {"cancion.opus", false, "OPUS", theme::purple},
        {"notas.txt", false, "TXT", grey},
        {"Fotos.jpg", true, "", QColor(0x2E, 0x33, 0x3E)},
    };
    for (const Case& c : cases) {
        const Badge b = badgeOf({"/x/" + c.name, c.name, c.folder, 1});
        EXPECT_EQ(b.text, c.text) << c.name.toStdString();
        EXPECT_EQ(b.colour, c.colour) << c.name.toStdString();
    }
}

TEST(FilesDrag, PayloadRoundTripsAndForeignDataIsRefused) {
    const QList<FolderEntry> entries{{"/sdcard/a b.jpg", "a b.jpg", false, 12},
                                     {"/sdcard/DCIM", "DCIM", true, 0}};
    std::unique_ptr<QMimeData> mime(entriesMime(PaneSide::phone, entries));
    const auto read = readEntriesMime(mime.get());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->from, PaneSide::phone);
    EXPECT_EQ(read->entries, entries);

    for (const QByteArray& bad :
         {QByteArray("no json"), QByteArray(R"({"desde":"x","entradas":[{"ruta":"/a"}]})"),
          QByteArray(R"({"desde":"pc","entradas":[]})"),
          QByteArray(R"({"desde":"pc","entradas":[{"nombre":"sin ruta"}]})")}) {
        QMimeData m;
        m.setData(kEntriesMime, bad);
        EXPECT_FALSE(readEntriesMime(&m).has_value()) << bad.toStdString();
    }
    QMimeData files;
    files.setText("/home/ana/a.txt");
    EXPECT_FALSE(readEntriesMime(&files).has_value());
}

}  // namespace
}  // namespace zelvo::app
