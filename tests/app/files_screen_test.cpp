// The Files screen in the whole program, over the fake native core, against
// the real adb server and phone simulators whose storage holds real files:
// both panes list, the chips and up buttons move, the arrows and dragged rows
// copy both ways through the transfer service, the panes list again after a
// batch keeping the selections, and the placeholders.
#include "app/screens/files_screen.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonValue>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <filesystem>
#include <fstream>

#include "app/services/phone_text.h"
#include "app/services/phones_service.h"
#include "app/shared/outside_text.h"
#include "tests/app/screen_fixture.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace zelvo::app {
namespace {

using test::waitFor;

void writeFile(const QString& path, qsizetype size, char fill) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray bytes(size, fill);
    for (qsizetype i = 0; i < size; i += 97) {
        bytes[i] = static_cast<char>(i / 97);  // not one byte repeated
    }
    f.write(bytes);
}

QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QStringList names(FilePane* pane) {
    QStringList out;
    for (const FolderEntry& e : pane->model().entries()) {
        out << e.name;
    }
    return out;
}

QStringList selectedNames(FilePane* pane) {
    QStringList out;
    for (const FolderEntry& e : pane->model().selectedEntries()) {
        out << e.name;
    }
    return out;
}

// The text of the pane's body when it shows a placeholder, "" otherwise.
QString placeholder(FilePane* pane) {
    auto* l = pane->findChild<QLabel*>("aviso");
    return l && l->isVisibleTo(pane) ? l->text() : QString();
}

// What a tooltip or label text shows a person: rich text as the toolkit
// renders it, anything else as it is.
QString shownText(const QString& text) {
    if (!Qt::mightBeRichText(text)) {
        return text;
    }
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// Whether `text` shows literally what it holds: plain text, or the escaped
// paragraph of plainToolTip. A name like "<img src=...>" taken as markup
// fails this.
bool showsLiterally(const QString& text) {
    return !Qt::mightBeRichText(text) || plainToolTip(shownText(text)) == text;
}

QString location(FilePane* pane) {
    return shownText(pane->findChild<QLabel*>("ubicacion")->toolTip());
}

bool listed(FilePane* pane, const QStringList& expected) {
    return pane->list()->isVisibleTo(pane) && names(pane) == expected;
}

int rowOf(FilePane* pane, const QString& name) {
    return static_cast<int>(names(pane).indexOf(name));
}

// A click on a row as the user makes it: in its selection box, or on its name.
void clickRow(FilePane* pane, const QString& name, bool inBox) {
    const int row = rowOf(pane, name);
    ASSERT_GE(row, 0) << name.toStdString();
    EntryList* list = pane->list();
    const QModelIndex index = pane->model().index(row);
    list->scrollTo(index);
    const QRect r = list->visualRect(index);
    const QPoint at(inBox ? EntryList::kBoxArea / 2 : r.center().x(), r.center().y());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Delivers a drag of `entries` from one pane onto `target`, as the window
// system does inside one window: enter, move, then drop or leave. Returns
// whether the target accepted it (and turned its border green meanwhile).
bool dragOnto(FilePane* target, PaneSide from, const QList<FolderEntry>& entries, bool drop) {
    std::unique_ptr<QMimeData> mime(entriesMime(from, entries));
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    const bool green = target->dropHighlighted();
    if (drop) {
        QDropEvent dropEvent(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropEvent);
    } else {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(target, &leave);
    }
    return green && move.isAccepted() && !target->dropHighlighted();
}

// How many folder listings the phone ran.
int phoneListings(zelvo::test::PhoneSim& sim) {
    int n = 0;
    for (const QJsonValue& e : sim.events()) {
        n += e["type"] == "service" && e["service"].toString().contains("find -L . -mindepth");
    }
    return n;
}

class FilesScreenTest : public test::ScreensTest {
  protected:
    void SetUp() override {
        ScreensTest::SetUp();
        core.followAdb();
        core.downloadsFolder = pc.path();
    }
    FilesScreen* files() { return screen<FilesScreen>(); }
    bool transfersIdle() {
        return waitFor([&] { return !root->phones().transfers().hasActive(); },
                       std::chrono::seconds(60));
    }
    QString onPhone(const zelvo::test::PhoneSim& sim, const QString& path) {
        return QString::fromStdString(sim.storage().string()) + "/" + path;
    }

    zelvo::test::IsolatedAdbServer adb;
    QTemporaryDir pc;
};

TEST_F(FilesScreenTest, BothPanesListAndCopyBothWays) {
    zelvo::test::PhoneSim::Options o;
    o.screen = "360x800";
    zelvo::test::PhoneSim sim(adb, o);
    const QString storage = QString::fromStdString(sim.storage().string());
    writeFile(storage + "/Download/informe.pdf", 6000, 'p');
    writeFile(storage + "/Download/notas.txt", 12, 'n');
    writeFile(storage + "/Download/foto.jpg", 250000, 'j');
    writeFile(storage + "/Download/Viaje/dia 1.txt", 300, '1');
    writeFile(storage + "/Download/Viaje/fotos/it's.jpg", 4000, '2');
    writeFile(storage + "/Download/.oculto", 5, 'o');
    writeFile(storage + "/DCIM/Camera/IMG_0001.jpg", 70000, 'c');
    QDir().mkpath(storage + "/Music");
    ASSERT_TRUE(sim.start());
    const QString serial = QString::fromStdString(sim.serial());
    core.onlySerials = {serial};
    writeFile(pc.filePath("a.txt"), 1500, 'a');
    writeFile(pc.filePath("b.bin"), 70000, 'b');
    writeFile(pc.filePath("carpeta/x.txt"), 10, 'x');
    writeFile(pc.filePath("carpeta/y.txt"), 20, 'y');

    launch({1280, 800}, R"({"abrirAlConectar": false})");
    ASSERT_TRUE(waitFor([&] {
        const PhonePtr t = root->phones().find(serial);
        return t && t->connected() && t->name;
    }));
    root->goToSection(ZelvoMirrorApp::kFilesSection);
    FilesScreen* s = files();
    ASSERT_TRUE(s);
    FilePane* pcPane = s->pcPane();
    FilePane* phonePane = s->phonePane();

    // The PC pane opens the downloads folder, the phone pane the phone's
    // Download folder, both with their sizes; the storage figures as df says.
    ASSERT_TRUE(waitFor([&] { return listed(pcPane, {"carpeta", "a.txt", "b.bin"}); }));
    EXPECT_EQ(location(pcPane), pc.path());
    EXPECT_EQ(pcPane->model().entries()[1].size, 1500);
    ASSERT_TRUE(waitFor([&] {
        return listed(phonePane, {"Viaje", "foto.jpg", "informe.pdf", "notas.txt"});
    }));
    EXPECT_EQ(phonePane->model().entries()[2],
              (FolderEntry{"/sdcard/Download/informe.pdf", "informe.pdf", false, 6000}));
    EXPECT_EQ(location(phonePane), "Almacenamiento interno › Download");
    EXPECT_TRUE(test::showsText(s, "Este PC"));
    EXPECT_TRUE(test::showsText(s, "Pixel Sim"));
    const auto df = readDiskFree(QString::fromStdString(sim.shell("df -k /sdcard").output));
    ASSERT_TRUE(df);
    ASSERT_TRUE(waitFor([&] { return test::showsText(s, storageText("Pixel Sim", *df)); }));
    EXPECT_FALSE(test::button(s, "Enviar seleccionados al teléfono")->isEnabled());
    EXPECT_FALSE(test::button(s, "Copiar seleccionados al PC")->isEnabled());
    EXPECT_TRUE(test::showsText(s, "Aún no has copiado nada"));
    takeScreenshot("archivos-1280x800");

    // Chips, the up button and opening a folder row.
    ASSERT_TRUE(test::press(s, "Cámara"));
    ASSERT_TRUE(waitFor([&] { return listed(phonePane, {"IMG_0001.jpg"}); }));
    EXPECT_EQ(location(phonePane), "Almacenamiento interno › DCIM › Camera");
    EXPECT_TRUE(test::button(s, "Cámara")->isChecked());
    EXPECT_FALSE(test::button(s, "Descargas")->isChecked());
    ASSERT_TRUE(test::press(phonePane, "Subir una carpeta"));
    ASSERT_TRUE(waitFor([&] { return listed(phonePane, {"Camera"}); }));
    EXPECT_EQ(root->phones().phoneFolder(serial), "/sdcard/DCIM");
    ASSERT_TRUE(test::press(s, "Música"));
    ASSERT_TRUE(waitFor([&] { return placeholder(phonePane) == "Carpeta vacía"; }));
    ASSERT_TRUE(test::press(s, "Todo"));
    ASSERT_TRUE(waitFor([&] { return rowOf(phonePane, "Download") >= 0; }));
    EXPECT_FALSE(test::button(phonePane, "Subir una carpeta")->isEnabled());
    clickRow(phonePane, "Download", false);
    ASSERT_TRUE(waitFor([&] { return rowOf(phonePane, "informe.pdf") >= 0; }));
    EXPECT_TRUE(test::button(s, "Descargas")->isChecked());

    // PC -> phone with the right arrow: a file and a folder, byte-exact.
    clickRow(pcPane, "a.txt", false);   // a file toggles wherever it is clicked
    clickRow(pcPane, "carpeta", true);  // a folder through its box
    EXPECT_EQ(selectedNames(pcPane), (QStringList{"carpeta", "a.txt"}));
    clickRow(phonePane, "notas.txt", true);  // kept across the refresh below
    const int listingsBefore = phoneListings(sim);
    ASSERT_TRUE(test::press(s, "Enviar seleccionados al teléfono"));
    EXPECT_TRUE(selectedNames(pcPane).isEmpty());
    EXPECT_FALSE(test::button(s, "Enviar seleccionados al teléfono")->isEnabled());
    ASSERT_TRUE(transfersIdle());
    for (const TransferPtr& t : root->phones().transfers().list()) {
        EXPECT_EQ(t->state, TransferState::done) << t->error.toStdString();
    }
    EXPECT_EQ(digest(onPhone(sim, "Download/a.txt")), digest(pc.filePath("a.txt")));
    EXPECT_EQ(digest(onPhone(sim, "Download/carpeta/y.txt")), digest(pc.filePath("carpeta/y.txt")));
    // Both panes list again after the batch; the phone's selection survives.
    ASSERT_TRUE(waitFor([&] {
        return listed(phonePane,
                      {"carpeta", "Viaje", "a.txt", "foto.jpg", "informe.pdf", "notas.txt"});
    }));
    EXPECT_EQ(selectedNames(phonePane), QStringList{"notas.txt"});
    EXPECT_TRUE(test::showsText(s, "Listo"));
    // Once for the batch of three, after the last one ended.
    test::rotate(std::chrono::milliseconds(1000));
    EXPECT_EQ(phoneListings(sim) - listingsBefore, 1);

    // Phone -> PC with the left arrow: a file and a folder (a folder copy).
    clickRow(phonePane, "notas.txt", true);
    clickRow(phonePane, "informe.pdf", false);
    clickRow(phonePane, "Viaje", true);
    clickRow(pcPane, "b.bin", true);  // kept across the refresh below
    ASSERT_TRUE(test::press(s, "Copiar seleccionados al PC"));
    EXPECT_TRUE(selectedNames(phonePane).isEmpty());
    ASSERT_TRUE(waitFor([&] { return root->phones().transfers().list().size() >= 6; }));
    ASSERT_TRUE(transfersIdle());
    EXPECT_EQ(digest(pc.filePath("informe.pdf")), digest(onPhone(sim, "Download/informe.pdf")));
    EXPECT_EQ(digest(pc.filePath("Viaje/fotos/it's.jpg")),
              digest(onPhone(sim, "Download/Viaje/fotos/it's.jpg")));
    EXPECT_EQ(digest(pc.filePath("Viaje/dia 1.txt")),
              digest(onPhone(sim, "Download/Viaje/dia 1.txt")));
    ASSERT_TRUE(waitFor([&] {
        return listed(pcPane, {"carpeta", "Viaje", "a.txt", "b.bin", "informe.pdf"});
    }));
    EXPECT_EQ(selectedNames(pcPane), QStringList{"b.bin"});
    clickRow(pcPane, "b.bin", true);

    // Dragging rows: a selected row carries the selection, another only itself.
    clickRow(phonePane, "foto.jpg", true);
    clickRow(phonePane, "notas.txt", true);
    const QList<FolderEntry> both = phonePane->list()->dragPayload(rowOf(phonePane, "notas.txt"));
    EXPECT_EQ(both.size(), 2);
    EXPECT_EQ(EntryList::dragLabel(both), "2 elementos");
    const QList<FolderEntry> one = phonePane->list()->dragPayload(rowOf(phonePane, "a.txt"));
    EXPECT_EQ(EntryList::dragLabel(one), "a.txt");
    // Rows of a pane are refused by that same pane; the other pane takes them.
    EXPECT_FALSE(dragOnto(phonePane, PaneSide::phone, both, false));
    EXPECT_FALSE(phonePane->dropHighlighted());
    EXPECT_TRUE(dragOnto(pcPane, PaneSide::phone, both, true));
    ASSERT_TRUE(transfersIdle());
    EXPECT_EQ(digest(pc.filePath("foto.jpg")), digest(onPhone(sim, "Download/foto.jpg")));
    EXPECT_TRUE(QFile::exists(pc.filePath("notas.txt")));
    const FolderEntry bBin = pcPane->model().entries()[rowOf(pcPane, "b.bin")];
    EXPECT_TRUE(dragOnto(phonePane, PaneSide::pc, {bBin}, true));
    ASSERT_TRUE(transfersIdle());
    EXPECT_EQ(digest(onPhone(sim, "Download/b.bin")), digest(pc.filePath("b.bin")));
    ASSERT_TRUE(waitFor([&] { return rowOf(phonePane, "b.bin") >= 0; }));

    // The PC's up button walks to the places; there nothing copies to the PC.
    ASSERT_TRUE(test::press(pcPane, "Subir una carpeta"));
    const QString above = QFileInfo(pc.path()).path();
    ASSERT_TRUE(waitFor([&] { return root->phones().pcFolder() == above; }));
    while (!root->phones().pcFolder().isEmpty()) {
        ASSERT_TRUE(test::button(pcPane, "Subir una carpeta")->isEnabled());
        ASSERT_TRUE(test::press(pcPane, "Subir una carpeta"));
    }
    ASSERT_TRUE(waitFor([&] { return rowOf(pcPane, "/") == 0; }));
    EXPECT_FALSE(test::button(pcPane, "Subir una carpeta")->isEnabled());
    clickRow(phonePane, "a.txt", true);
    EXPECT_FALSE(test::button(s, "Copiar seleccionados al PC")->isEnabled());
    EXPECT_FALSE(dragOnto(pcPane, PaneSide::phone, one, false));
    // Nor is a place sent to the phone: it would copy a whole disk.
    clickRow(pcPane, "/", true);
    EXPECT_FALSE(test::button(s, "Enviar seleccionados al teléfono")->isEnabled());
    const FolderEntry rootPlace = pcPane->model().entries()[rowOf(pcPane, "/")];
    EXPECT_FALSE(dragOnto(phonePane, PaneSide::pc, {rootPlace}, false));

    // The places survive leaving the section.
    root->goToSection(0);
    root->goToSection(ZelvoMirrorApp::kFilesSection);
    ASSERT_TRUE(waitFor([&] { return files() && rowOf(files()->pcPane(), "/") == 0; }));
    ASSERT_TRUE(waitFor([&] { return rowOf(files()->phonePane(), "a.txt") >= 0; }));
    EXPECT_EQ(location(files()->phonePane()), "Almacenamiento interno › Download");
    window->resize(960, 600);
    clickRow(files()->pcPane(), QDir::homePath(), false);
    ASSERT_TRUE(waitFor([&] { return location(files()->pcPane()) == QDir::homePath(); }));
    takeScreenshot("archivos-960x600");
}

TEST_F(FilesScreenTest, PlaceholdersAndPhoneChanges) {
    core.foldersFail = true;
    zelvo::test::PhoneSim::Options o;
    o.screen = "360x800";
    o.unauthorized = true;
    zelvo::test::PhoneSim sim(adb, o);
    QDir().mkpath(QString::fromStdString(sim.storage().string()) + "/Download");
    ASSERT_TRUE(sim.start());
    const QString serial = QString::fromStdString(sim.serial());
    core.onlySerials = {serial};
    launch({1280, 800}, R"({"abrirAlConectar": false})");
    ASSERT_TRUE(waitFor([&] {
        const PhonePtr t = root->phones().find(serial);
        return t && t->state == "unauthorized";
    }));
    root->goToSection(ZelvoMirrorApp::kFilesSection);
    FilesScreen* s = files();
    ASSERT_TRUE(s);
    // No downloads folder from the desktop: the places. A phone waiting for
    // permission counts as none.
    ASSERT_TRUE(waitFor([&] { return rowOf(s->pcPane(), "/") == 0; }));
    EXPECT_EQ(root->phones().pcFolder(), "");
    EXPECT_EQ(placeholder(s->phonePane()), "Conecta el teléfono para ver sus archivos");
    EXPECT_TRUE(test::showsText(s, "Teléfono"));
    EXPECT_FALSE(test::button(s->phonePane(), "Subir una carpeta")->isEnabled());
    EXPECT_FALSE(test::button(s, "Cámara")->isEnabled());
    EXPECT_FALSE(s->findChild<QLabel*>("espacio")->isVisibleTo(s));
    clickRow(s->pcPane(), "/", true);
    EXPECT_FALSE(test::button(s, "Enviar seleccionados al teléfono")->isEnabled());
    EXPECT_FALSE(dragOnto(s->phonePane(), PaneSide::pc, s->pcPane()->model().entries(), false));
    takeScreenshot("archivos-sin-telefono");

    // Its last folder cannot be read: the pane says so, the chips still work.
    root->phones().setPhoneFolder(serial, "/sdcard/No existe");
    ASSERT_TRUE(sim.command("approve"));
    ASSERT_TRUE(waitFor([&] { return s->shownSerial() == serial; }));
    ASSERT_TRUE(
        waitFor([&] { return placeholder(s->phonePane()) == "No se puede abrir esta carpeta"; }));
    EXPECT_TRUE(test::button(s->phonePane(), "Subir una carpeta")->isEnabled());
    takeScreenshot("archivos-carpeta-ilegible");
    ASSERT_TRUE(test::press(s, "Todo"));
    ASSERT_TRUE(waitFor([&] { return listed(s->phonePane(), {"Download"}); }));

    // A second phone: the selector appears; choosing it resets the phone pane
    // and opens that phone's own last folder, then back to the first one's.
    zelvo::test::PhoneSim::Options o2;
    o2.screen = "360x800";
    o2.serial = "ZSIM0002";
    o2.model = "Moto_Sim";
    o2.extraArgs = {"--marketname", "Moto Sim"};
    zelvo::test::PhoneSim second(adb, o2);
    writeFile(QString::fromStdString(second.storage().string()) + "/Download/del-segundo.txt", 3,
              's');
    ASSERT_TRUE(second.start());
    const QString serial2 = QString::fromStdString(second.serial());
    core.onlySerials = {serial, serial2};
    ASSERT_TRUE(waitFor([&] {
        const PhonePtr t = root->phones().find(serial2);
        return t && t->connected() && t->name;
    }));
    clickRow(s->phonePane(), "Download", true);
    ASSERT_TRUE(test::press(s, "Moto Sim"));
    ASSERT_TRUE(waitFor([&] { return s->shownSerial() == serial2; }));
    EXPECT_TRUE(s->phonePane()->model().selectedEntries().isEmpty());
    ASSERT_TRUE(waitFor([&] { return listed(s->phonePane(), {"del-segundo.txt"}); }));
    ASSERT_TRUE(test::press(s, "Pixel Sim"));
    ASSERT_TRUE(waitFor([&] { return s->shownSerial() == serial; }));
    ASSERT_TRUE(waitFor([&] { return rowOf(s->phonePane(), "Download") >= 0; }));
    EXPECT_EQ(root->phones().phoneFolder(serial), "/sdcard");
}

// A hostile phone's names: markup, a byte that is not UTF-8, a line feed and
// a right-to-left override. Every tooltip, label and row of the screen, the
// transfer panel after a copy included, shows them as text, readable and
// without the override; the copy lands under a name without it.
TEST_F(FilesScreenTest, HostileNamesAreShownAsTextEverywhere) {
    zelvo::test::PhoneSim::Options o;
    o.screen = "360x800";
    zelvo::test::PhoneSim sim(adb, o);
    const std::filesystem::path folder = sim.storage() / "Download" / "<b>carpeta<i>";
    std::filesystem::create_directories(folder);
    const std::string names[] = {"<img src=%2Fdev%2Fzero>.txt", "caf\xE9.txt",
                                 "dos\nl\xC3\xADneas.txt", "v\xE2\x80\xAEgpj.desktop"};
    for (const std::string& name : names) {
        std::ofstream(folder / name) << "contenido";
    }
    ASSERT_TRUE(sim.start());
    const QString serial = QString::fromStdString(sim.serial());
    core.onlySerials = {serial};
    launch({1280, 800}, R"({"abrirAlConectar": false})");
    ASSERT_TRUE(waitFor([&] {
        const PhonePtr t = root->phones().find(serial);
        return t && t->connected() && t->name;
    }));
    root->phones().setPhoneFolder(serial, "/sdcard/Download/<b>carpeta<i>");
    root->goToSection(ZelvoMirrorApp::kFilesSection);
    FilesScreen* s = files();
    ASSERT_TRUE(s);
    FilePane* phonePane = s->phonePane();
    ASSERT_TRUE(waitFor([&] { return phonePane->model().entries().size() == 4; }));
    QStringList rows;
    for (int row = 0; row < 4; ++row) {
        rows << phonePane->model().index(row).data(Qt::DisplayRole).toString();
    }
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"<img src=%2Fdev%2Fzero>.txt", u"caf\uFFFD.txt"_qs,
                                 u"dos\u240Alíneas.txt"_qs, u"v\uFFFDgpj.desktop"_qs}));

    // A copy of every file: the transfer panel shows the names too.
    QList<Transfers::PhoneFile> all;
    for (const FolderEntry& e : phonePane->model().entries()) {
        all.append({e.size, e.path});
    }
    root->phones().transfers().fetch(serial, all, pc.path());
    ASSERT_TRUE(transfersIdle());
    for (const TransferPtr& t : root->phones().transfers().list()) {
        EXPECT_EQ(t->state, TransferState::done) << t->error.toStdString();
    }
    EXPECT_TRUE(QFile::exists(pc.filePath("vgpj.desktop")));
    EXPECT_TRUE(QFile::exists(pc.filePath(u"caf\uFFFD.txt"_qs)));
    EXPECT_TRUE(QFile::exists(pc.filePath("dos_líneas.txt")));
    QCoreApplication::processEvents();

    // Tooltips and labels are read as markup when they look like some; rows
    // are painted as text, so only the override is looked for there.
    int texts = 0;
    const auto check = [&](const QString& text, const QString& where, bool markupRead = true) {
        if (text.isEmpty()) {
            return;
        }
        ++texts;
        if (markupRead) {
            EXPECT_TRUE(showsLiterally(text)) << where.toStdString() << ": " << text.toStdString();
        }
        EXPECT_FALSE(shownText(text).contains(QChar(0x202E))) << where.toStdString();
    };
    for (QWidget* w : root->window()->findChildren<QWidget*>()) {
        check(w->toolTip(), "tooltip of " + w->objectName());
        if (auto* label = qobject_cast<QLabel*>(w); label && label->textFormat() != Qt::PlainText) {
            check(label->text(), "label " + label->objectName());
        }
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model()) {
            for (int row = 0; row < view->model()->rowCount(); ++row) {
                const QModelIndex index = view->model()->index(row, 0);
                check(index.data(Qt::ToolTipRole).toString(), "row tooltip");
                check(index.data(Qt::DisplayRole).toString(), "row", false);
            }
        }
    }
    EXPECT_GT(texts, 8);  // the walk reached the rows and the panel
    EXPECT_EQ(shownText(phonePane->model().index(0).data(Qt::ToolTipRole).toString())
                  .startsWith("/sdcard/Download/<b>carpeta<i>/"),
              true);
    takeScreenshot("archivos-nombres-hostiles");
}

}  // namespace
}  // namespace zelvo::app
