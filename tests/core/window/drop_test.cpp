// Files dragged onto the phone window, delivered to its native window as the
// window system's drag and drop does (enter, move, leave, drop), and the send
// button's dialog.
#include <gtest/gtest.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>
#include <algorithm>

#include "core/window/drop_overlay.h"
#include "core/window/phone_window.h"
#include "tests/core/window/window_test_support.h"

namespace zelvo::test {
namespace {

class DropTest : public PhoneWindowFixture {
  protected:
    QString file(const QString& name, qint64 size) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(size));
        return path;
    }
    QString folder(const QString& name) {
        QDir(dir.path()).mkpath(name);
        return dir.filePath(name);
    }
    // The drag's data: the paths as local-file URLs (text/uri-list).
    std::unique_ptr<QMimeData> uris(const QStringList& paths) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls.append(QUrl::fromLocalFile(p));
        data->setUrls(urls);
        return data;
    }
    QPoint overVideo() const {
        const Box& v = window->chromeLayout().videoArea;
        const double s = window->devicePixelRatioF();
        return {static_cast<int>((v.left + v.width() / 2) / s),
                static_cast<int>((v.top + v.height() / 2) / s)};
    }
    // Enter and move, as the window system delivers them; whether the window
    // accepted the drag.
    bool dragIn(const QMimeData& data) {
        QDragEnterEvent enter(overVideo(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(window->windowHandle(), &enter);
        QDragMoveEvent move(overVideo() + QPoint(3, 3), Qt::CopyAction | Qt::MoveAction, &data,
                            Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window->windowHandle(), &move);
        QCoreApplication::processEvents();
        return enter.isAccepted() && move.isAccepted() && move.dropAction() == Qt::CopyAction;
    }
    void dragOut() {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window->windowHandle(), &leave);
        QCoreApplication::processEvents();
    }
    bool drop(const QMimeData& data) {
        QDropEvent dropped(QPointF(overVideo()), Qt::CopyAction | Qt::MoveAction, &data,
                           Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window->windowHandle(), &dropped);
        QCoreApplication::processEvents();
        return dropped.isAccepted();
    }
    bool overlayShown() const {
        return window->dropOverlay() != nullptr && window->dropOverlay()->isVisible();
    }
    QString summary() const { return window->dropOverlay()->summary(); }

    QTemporaryDir dir;
};

TEST(DropSummary, CountsFilesAndTheirSizeButNotFolders) {
    QTemporaryDir dir;
    const auto make = [&](const QString& name, qint64 size) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(size));
        return f.fileName();
    };
    EXPECT_EQ(dropSummary({make("a.txt", 500)}), "1 archivo · 0 KB");
    EXPECT_EQ(dropSummary({make("b.bin", 1 << 20), make("c.bin", 1 << 20)}), "2 archivos · 2 MB");
    EXPECT_EQ(dropSummary({make("d.bin", (1 << 20) - 1)}), "1 archivo · 1023 KB");
    QDir(dir.path()).mkpath("carpeta");
    EXPECT_EQ(dropSummary({dir.filePath("carpeta"), make("e.txt", 10)}), "2 archivos");
    EXPECT_EQ(dropSummary({dir.filePath("no-existe")}), "1 archivo · 0 KB");
}

TEST_F(DropTest, TheOverlayAnnouncesTheDragAndTheDropReportsThePaths) {
    const QString small = file("nota.txt", 500);
    const auto one = uris({small});
    ASSERT_TRUE(dragIn(*one));
    ASSERT_TRUE(overlayShown());
    EXPECT_EQ(summary(), "1 archivo · 0 KB");
    // The overlay covers the video exactly.
    const Box& v = window->chromeLayout().videoArea;
    const double s = window->devicePixelRatioF();
    EXPECT_EQ(window->dropOverlay()->geometry(),
              QRect(roundPx(v.left / s), roundPx(v.top / s), roundPx(v.width() / s),
                    roundPx(v.height() / s)));
    const_cast<DropOverlay*>(window->dropOverlay())
        ->grab()
        .save(screenshotPath("drop_overlay_one_file.png"));

    dragOut();
    EXPECT_FALSE(overlayShown());
    EXPECT_TRUE(host.chosen.empty());
    ASSERT_TRUE(dragIn(*one));  // back in: the same summary again
    EXPECT_EQ(summary(), "1 archivo · 0 KB");
    EXPECT_TRUE(drop(*one));
    EXPECT_FALSE(overlayShown());
    ASSERT_EQ(host.chosen.size(), 1u);
    EXPECT_EQ(host.chosen[0], std::vector<std::string>{small.toStdString()});
}

TEST_F(DropTest, TwoFilesAndAFolderWithAFile) {
    const auto two = uris({file("a.bin", 1 << 20), file("b.bin", 1 << 20)});
    ASSERT_TRUE(dragIn(*two));
    EXPECT_EQ(summary(), "2 archivos · 2 MB");
    const QImage shot = window->grab().toImage();
    shot.save(screenshotPath("drop_overlay_two_files.png"));
    dragOut();

    const QString tree = folder("fotos");
    const QString inside = file("fotos/uno.jpg", 10);
    const auto mixed = uris({tree, inside});
    ASSERT_TRUE(dragIn(*mixed));
    EXPECT_EQ(summary(), "2 archivos");
    ASSERT_TRUE(drop(*mixed));
    ASSERT_EQ(host.chosen.size(), 1u);
    EXPECT_EQ(host.chosen[0], (std::vector<std::string>{tree.toStdString(), inside.toStdString()}));
}

TEST_F(DropTest, AReconnectingPhoneRefusesTheDragAndShowsNothing) {
    host.takesFiles = false;
    const auto one = uris({file("a.txt", 10)});
    EXPECT_FALSE(dragIn(*one));
    EXPECT_FALSE(overlayShown());
    EXPECT_FALSE(drop(*one));
    EXPECT_TRUE(host.chosen.empty());
}

TEST_F(DropTest, DataWithoutLocalFilesIsRefused) {
    QMimeData text;
    text.setText("hola");
    EXPECT_FALSE(dragIn(text));
    QMimeData remote;
    remote.setUrls({QUrl("https://example.org/a.jpg")});
    EXPECT_FALSE(dragIn(remote));
    EXPECT_FALSE(overlayShown());
}

// The dialog sits inside the window (modal to it, one at a time); what is
// picked is reported, a cancel reports nothing.
TEST_F(DropTest, TheSendButtonsDialogReportsThePickedFiles) {
    const QString a = file("a.pdf", 3), b = file("b.jpg", 4);
    window->pickFilesToSend();
    auto* dialog = window->findChild<QFileDialog*>("sendFilesDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Enviar archivos al teléfono");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    window->pickFilesToSend();  // already open: nothing more
    EXPECT_EQ(window->findChildren<QFileDialog*>().size(), 1);
    dialog->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.chosen.empty());
    EXPECT_TRUE(window->findChildren<QFileDialog*>().isEmpty());

    window->pickFilesToSend();
    QCoreApplication::processEvents();
    dialog = window->findChild<QFileDialog*>("sendFilesDialog");
    ASSERT_NE(dialog, nullptr);
    dialog->setDirectory(dir.path());
    QTest::qWait(300);  // the dialog lists the folder
    // Both names typed in the name field, as a user picks two files.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText("\"a.pdf\" \"b.jpg\"");
    static_cast<QDialog*>(dialog)->accept();  // as the dialog's "Open" button does
    QCoreApplication::processEvents();
    ASSERT_EQ(host.chosen.size(), 1u);
    std::vector<std::string> got = host.chosen[0];
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{a.toStdString(), b.toStdString()}));
}

}  // namespace
}  // namespace zelvo::test
