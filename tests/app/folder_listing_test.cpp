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
#include "app/services/adb.h"
#include "app/services/phone_text.h"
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
        QByteArray output;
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

// A phone name's bytes survive the trip through the listing and back to the
// phone, and what a person sees of it is readable and cannot reorder text.
TEST(PhoneNames, BytesRoundTripAndShowReadably) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QString text;      // fromPhoneBytes
        QString readable;  // readableName
        QString savable;   // savableName
    };
    const Case cases[] = {
        {"UTF-8", "vacío.txt", u"vacío.txt"_qs, u"vacío.txt"_qs, u"vacío.txt"_qs},
        {"a Latin-1 byte", "caf\xE9.txt", u"caf\xDCE9.txt"_qs, u"caf\uFFFD.txt"_qs,
         u"caf\uFFFD.txt"_qs},
        {"a cut sequence at the end", "a\xC3", u"a\xDCC3"_qs, u"a\uFFFD"_qs, u"a\uFFFD"_qs},
        {"an overlong slash", "\xC0\xAF", u"\xDCC0\xDCAF"_qs, u"\uFFFD\uFFFD"_qs,
         u"\uFFFD\uFFFD"_qs},
        {"an encoded surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"_qs, u"\uFFFD\uFFFD\uFFFD"_qs,
         u"\uFFFD\uFFFD\uFFFD"_qs},
        {"an emoji next to a bad byte", "\xF0\x9F\x98\x80\xFF", u"\U0001F600\xDCFF"_qs,
         u"\U0001F600\uFFFD"_qs, u"\U0001F600\uFFFD"_qs},
        {"a line feed and a tab", "dos\nl\xC3\xADneas\t", u"dos\nlíneas\t"_qs,
         u"dos\u240Alíneas\u2409"_qs, u"dos\nlíneas\t"_qs},
        {"a right-to-left override", "v\xE2\x80\xAEgpj.desktop", u"v\u202Egpj.desktop"_qs,
         u"v\uFFFDgpj.desktop"_qs, u"vgpj.desktop"_qs},
        {"an isolate and a mark",
         "a\xE2\x81\xA6"
         "b\xE2\x80\x8F",
         u"a\u2066b\u200F"_qs, u"a\uFFFDb\uFFFD"_qs, u"ab"_qs},
    };
    for (const Case& c : cases) {
        const QString text = fromPhoneBytes(c.bytes);
        EXPECT_EQ(text, c.text) << c.what;
        EXPECT_EQ(toPhoneBytes(text), c.bytes) << c.what;
        EXPECT_EQ(readableName(text), c.readable) << c.what;
        EXPECT_EQ(savableName(text), c.savable) << c.what;
    }
    // The phone's shell gets such a byte through printf, the rest quoted.
    EXPECT_EQ(Adb::q(fromPhoneBytes("it's caf\xE9")), R"x('it'\''s caf'"$(printf '\351')"'')x");
}

TEST(PhoneListing, NamesKeepTheirBytesAndLineFeedsAndTheCapSaysThereIsMore) {
    const QByteArray output =
        "regular file|3|./caf\xE9.txt\n"
        "regular file|8|./dos\n"
        "l\xC3\xADneas\n"
        "\n"
        "directory|4096|./b\n"
        "regular file|1|./c\n"
        "fin|0\n";
    const PhoneListOutput all = readPhoneListing(output, "/x");
    EXPECT_TRUE(all.complete);
    EXPECT_FALSE(all.more);
    EXPECT_EQ(names(all.entries),
              (QStringList{"b", "c", u"caf\xDCE9.txt"_qs, u"dos\nlíneas\n"_qs}));
    EXPECT_EQ(all.entries[2].path, u"/x/caf\xDCE9.txt"_qs);
    EXPECT_EQ(all.entries[3].size, 8);

    const PhoneListOutput cut = readPhoneListing(output, "/x", 2);
    EXPECT_TRUE(cut.complete);
    EXPECT_TRUE(cut.more);
    EXPECT_EQ(names(cut.entries), (QStringList{u"caf\xDCE9.txt"_qs, u"dos\nlíneas\n"_qs}));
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
    // Links are marked as links, with their target's type and size.
    EXPECT_EQ((*listing)[0], (FolderEntry{root + "/enlace", "enlace", true, 0, true}));
    EXPECT_EQ((*listing)[4], (FolderEntry{root + "/enlace.txt", "enlace.txt", false, 1500, true}));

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
