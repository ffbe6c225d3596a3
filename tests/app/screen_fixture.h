#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

#include "app/shell/zelvo_mirror_app.h"
#include "engine/binary_messenger.h"
#include "tests/app/app_test_support.h"
#include "tests/app/fake_core.h"

namespace zelvo::app::test {

inline bool showsText(QWidget* root, const QString& text) {
    for (QLabel* l : root->findChildren<QLabel*>()) {
        if (l->isVisibleTo(root) && l->text() == text) {
            return true;
        }
    }
    return false;
}

template <typename T = QAbstractButton>
T* button(QWidget* root, const QString& name) {
    for (T* b : root->findChildren<T*>()) {
        if (b->accessibleName() == name && b->isVisibleTo(root)) {
            return b;
        }
    }
    return nullptr;
}

// Waits for the visible button of that name and clicks it.
inline bool press(QWidget* root, const QString& name) {
    QAbstractButton* b = nullptr;
    waitFor([&] { return (b = button(root, name)) != nullptr; });
    if (b) {
        b->click();
        QCoreApplication::processEvents();
    }
    return b != nullptr;
}

// What a modal dialog showed: its title, its texts and its buttons.
struct DialogHandle {
    QString title;
    QStringList texts;
    QStringList buttons;
    QImage image;
};

// Clicks the button `opener`, which shows a modal dialog; reads the dialog once
// it is on screen and closes it with its button `closer`. Empty when no dialog
// came up.
inline std::optional<DialogHandle> openDialog(QWidget* root, const QString& opener,
                                              const QString& closer) {
    std::optional<DialogHandle> seen;
    QTimer ticker;
    ticker.setInterval(20);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) {
            return;
        }
        ticker.stop();
        DialogHandle readValue{d->windowTitle(), {}, {}, d->grab().toImage()};
        for (const QLabel* l : d->findChildren<QLabel*>()) {
            readValue.texts << l->text();
        }
        for (const QAbstractButton* b : d->findChildren<QAbstractButton*>()) {
            readValue.buttons << b->accessibleName();
        }
        seen = readValue;
        QAbstractButton* button = nullptr;
        for (QAbstractButton* b : d->findChildren<QAbstractButton*>()) {
            button = b->accessibleName() == closer ? b : button;
        }
        button ? button->click() : d->reject();
    });
    ticker.start();
    if (!press(root, opener)) {
        return std::nullopt;
    }
    // The dialog opens without blocking: wait until it was read and closed.
    waitFor([&] { return seen.has_value() && QApplication::activeModalWidget() == nullptr; });
    return seen;
}

// The whole program's UI on a main window, over a fake native core; the
// settings live in a temporary XDG config folder. Screenshots go to
// build/.../screenshots for people to look at.
class ScreensTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        window = std::make_unique<QWidget>();
    }
    void TearDown() override {
        root.reset();
        window.reset();
    }
    void launch(QSize size = {1280, 800}, const QByteArray& settings = {}) {
        if (!settings.isEmpty()) {
            QDir().mkpath(config.filePath("Zelvo Mirror"));
            QFile f(config.filePath("Zelvo Mirror/ajustes.json"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(settings);
        }
        root = ZelvoMirrorApp::launch(*window, hub.uiSide(), {});
        window->resize(size);
        ASSERT_TRUE(waitFor([&] { return core.listening(); }));
    }
    void takeScreenshot(const QString& name) {
        // A resize is confirmed by the window system later, and every layout
        // pass may ask for another: wait until no text is cut.
        waitFor([&] { return clippedTexts().isEmpty(); }, std::chrono::seconds(2));
        EXPECT_EQ(clippedTexts(), QStringList{}) << name.toStdString();
        // Widgets added since the last pass of the event loop get their places first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QString folder = QCoreApplication::applicationDirPath() + "/capturas";
        QDir().mkpath(folder);
        ASSERT_TRUE(window->grab().save(folder + "/" + name + ".png"));
    }
    // Texts on screen squeezed below the height they need at their width.
    QStringList clippedTexts() const {
        QStringList clipped;
        for (const QLabel* l : window->findChildren<QLabel*>()) {
            if (l->isVisibleTo(window.get()) && !l->text().isEmpty()) {
                const int needs =
                    l->wordWrap() ? l->heightForWidth(l->width()) : l->minimumSizeHint().height();
                if (l->height() < needs) {
                    clipped << l->text();
                }
            }
        }
        return clipped;
    }
    template <typename T>
    T* screen() {
        return dynamic_cast<T*>(root->screen());
    }
    // The status line of the menu on screen (a rebuilt menu shows itself on a
    // later pass of the event loop).
    QString state() {
        QString text;
        waitFor(
            [&] {
                for (QLabel* l : root->findChildren<QLabel*>("estadoConexion")) {
                    if (l->isVisibleTo(root.get())) {
                        text = l->text();
                        return true;
                    }
                }
                return false;
            },
            std::chrono::seconds(2));
        return text;
    }

    QTemporaryDir config;
    engine::MessengerHub hub;
    FakeCore core{hub.nativeSide()};
    std::unique_ptr<QWidget> window;
    std::unique_ptr<ZelvoMirrorApp> root;
};

}  // namespace zelvo::app::test
