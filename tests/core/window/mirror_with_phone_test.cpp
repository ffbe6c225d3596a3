// A whole mirror on screen: the session pushes and starts the server on a
// simulated phone, decodes its stream and draws it into the phone window,
// and the window's input reaches the phone.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <fstream>
#include <mutex>

#include "core/session/mirror_session.h"
#include "core/session/video/letterbox.h"
#include "core/window/notice_widget.h"
#include "core/window/phone_session_window.h"
#include "core/window/phone_window.h"
#include "core/window/toolbar_buttons.h"
#include "tests/support/phone_sim.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

bool near(QColor a, QColor b, int tolerance = 8) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

class MirrorWithPhone : public ::testing::Test {
  protected:
    void SetUp() override {
        test::PhoneSim::Options options;
        options.screen = "360x800";
        phone = std::make_unique<test::PhoneSim>(adb, options);
        ASSERT_TRUE(phone->start());
        session = std::make_unique<MirrorSession>(
            phone->serial(), "Pixel Sim", SessionOptions{},
            [this](const std::string&, SessionReport report) {
                const auto* state = std::get_if<SessionStateReport>(&report);
                std::lock_guard lock(mutex);
                if (state != nullptr && state->state == SessionState::connected)
                    connectedAs = state->detail;
            },
            [this](PhoneWindowHost& host) {
                auto made = std::make_unique<PhoneSessionWindow>(host);
                phoneWindow = &made->window();
                return made;
            });
        ASSERT_TRUE(waitFor([&] {
            std::lock_guard lock(mutex);
            return !connectedAs.empty();
        }));
    }

    void TearDown() override { session.reset(); }

    PhoneWindow& window() { return *phoneWindow; }

    static bool waitFor(const std::function<bool()>& condition,
                        std::chrono::milliseconds timeout = 20s) {
        return QTest::qWaitFor(condition, static_cast<int>(timeout.count()));
    }

    // What the screen shows of the video child, in device pixels.
    QImage videoPixels() {
        QWindow* video = window().videoWindow();
        const QPoint origin = video->mapToGlobal(QPoint(0, 0));
        return video->screen()
            ->grabWindow(0, origin.x(), origin.y(), video->width(), video->height())
            .toImage();
    }

    // The last touch events the phone received, as (action, x, y).
    std::vector<std::tuple<int, int, int>> touches() {
        std::vector<std::tuple<int, int, int>> found;
        for (const auto& value : phone->events()) {
            const QJsonObject event = value.toObject();
            if (event["msg"].toString() != "touch")
                continue;
            found.emplace_back(event["action"].toInt(), event["x"].toInt(), event["y"].toInt());
        }
        return found;
    }

    test::IsolatedAdbServer adb;
    std::unique_ptr<test::PhoneSim> phone;
    std::unique_ptr<MirrorSession> session;
    PhoneWindow* phoneWindow = nullptr;  // owned by the session
    std::mutex mutex;
    std::string connectedAs;
};

TEST_F(MirrorWithPhone, ShowsThePhonesPictureAndStatusInAFittedWindow) {
    EXPECT_EQ(connectedAs, "Pixel_Sim");
    // 360 x 800 with 88 x 64 of frame: the longer side capped at 850.
    EXPECT_TRUE(waitFor([&] { return window().size() == QSize(471, 914); }))
        << window().width() << "x" << window().height();
    // The frame rate, then with the latency once the phone's clock is known.
    EXPECT_TRUE(waitFor([&] {
        return QRegularExpression("^\\d+ fps · \\d+ ms$")
            .match(window().chromeState().status)
            .hasMatch();
    })) << window().chromeState().status.toStdString();

    // The simulated phone's notes page: dark status bar, blue title bar, light page.
    ASSERT_TRUE(waitFor([&] {
        const QImage image = videoPixels();
        const PixelRect picture = letterbox(360, 800, image.width(), image.height());
        const int x = picture.left + picture.width / 2;
        const auto at = [&](int phoneY) {  // a row of the 800-row phone screen
            return image.pixelColor(x, picture.top + phoneY * picture.height / 800);
        };
        return near(at(3), QColor(18, 18, 24)) && near(at(48), QColor(33, 110, 200)) &&
               near(at(500), QColor(236, 238, 242));
    })) <<
        [&] {
            const QImage image = videoPixels();
            image.save(QStringLiteral(ZELVO_SCREENSHOT_DIR "/mirror_video_failed.png"));
            const PixelRect p = letterbox(360, 800, image.width(), image.height());
            const QColor top = image.pixelColor(p.left + p.width / 2, p.top + 3);
            const QColor low = image.pixelColor(p.left + p.width / 2, p.top + p.height * 5 / 8);
            return "video " + std::to_string(image.width()) + "x" + std::to_string(image.height()) +
                   " top " + top.name().toStdString() + " low " + low.name().toStdString();
        }();
    QTest::qWait(1500);  // a later stats report, painted
    const QImage shot =
        window()
            .screen()
            ->grabWindow(0, window().x(), window().y(), window().width(), window().height())
            .toImage();
    shot.save(QStringLiteral(ZELVO_SCREENSHOT_DIR "/mirror_live.png"));
}

TEST_F(MirrorWithPhone, AClickOnThePictureTouchesTheMappedPoint) {
    QWindow* video = window().videoWindow();
    ASSERT_TRUE(waitFor([&] { return session->shownFrameSize() == PictureSize{360, 800}; }));
    ASSERT_TRUE(waitFor([&] { return window().size() == QSize(471, 914); }));
    const double dpr = video->devicePixelRatio();
    const PixelRect picture = letterbox(360, 800, static_cast<int>(video->width() * dpr),
                                        static_cast<int>(video->height() * dpr));
    // A point a quarter into the picture, in the child's logical pixels.
    const QPoint click(static_cast<int>((picture.left + picture.width / 4) / dpr),
                       static_cast<int>((picture.top + picture.height / 4) / dpr));
    QTest::mouseClick(video, Qt::LeftButton, {}, click);

    ASSERT_TRUE(waitFor([&] { return touches().size() >= 2; }));
    const auto events = touches();
    const auto [downAction, x, y] = events[0];
    EXPECT_EQ(downAction, 0);
    EXPECT_NEAR(x, 90, 2);
    EXPECT_NEAR(y, 200, 2);
    EXPECT_EQ(std::get<0>(events[1]), 1);
}

TEST_F(MirrorWithPhone, TurningThePhoneRefitsTheWindowToLandscape) {
    ASSERT_TRUE(waitFor([&] { return window().size() == QSize(471, 914); }));
    ASSERT_EQ(phone->shell("wm user-rotation lock 1").exitCode, 0);
    EXPECT_TRUE(waitFor([&] { return session->shownFrameSize() == PictureSize{800, 360}; }));
    // 800 x 360: the longer side capped at 850 again, 382.5 rounds up.
    EXPECT_TRUE(waitFor([&] { return window().size() == QSize(938, 447); }))
        << window().width() << "x" << window().height();
}

// The picture a second process reads from the X clipboard as image/png.
QImage clipboardPng() {
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
    // This process owns the clipboard: its event loop must run to answer.
    if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 10000))
        return {};
    return QImage::fromData(xclip.readAllStandardOutput(), "PNG");
}

// What the user copies on the phone is what the phone gets back after a
// character typed through its clipboard.
TEST_F(MirrorWithPhone, ThePhonesOwnCopyIsWhatComesBackAfterATypedCharacter) {
    ASSERT_TRUE(waitFor([&] { return session->shownFrameSize() == PictureSize{360, 800}; }));
    ASSERT_TRUE(phone->command("copy", {{"text", "adiós"}}));
    const auto restored = [&] {
        for (const auto& value : phone->events()) {
            const QJsonObject event = value.toObject();
            if (event["msg"] == "set_clipboard" && !event["paste"].toBool() &&
                event["text"] == QStringLiteral("adiós"))
                return true;
        }
        return false;
    };
    // The phone's report of its copy arrives on its own time: type until the
    // restore that follows a character brings the copy back.
    ASSERT_TRUE(waitFor([&] {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("¿"));
        QCoreApplication::sendEvent(&window(), &press);
        return waitFor(restored, 1500ms);
    }));
}

TEST_F(MirrorWithPhone, ScreenshotFromTheButtonAndTheShortcutGoesToAFileAndTheClipboard) {
    QTemporaryDir config;
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    std::ofstream(config.filePath("user-dirs.dirs").toStdString())
        << "XDG_PICTURES_DIR=\"" << config.filePath("Imagenes").toStdString() << "\"\n";
    const QDir folder(config.filePath("Imagenes/Zelvo Mirror"));
    const auto files = [&] { return folder.entryList(QDir::Files, QDir::Name); };
    ASSERT_TRUE(waitFor([&] { return session->shownFrameSize() == PictureSize{360, 800}; }));
    ASSERT_TRUE(waitFor([&] { return !window().chromeLayout().buttons.empty(); }));

    for (const bool shortcut : {false, true}) {
        SCOPED_TRACE(shortcut ? "Ctrl+S" : "button");
        const QStringList earlier = files();
        const qsizetype before = earlier.size();
        if (shortcut) {
            QTest::keyClick(&window(), Qt::Key_S, Qt::ControlModifier);
        } else {
            for (const ToolbarButton& b : window().chromeLayout().buttons) {
                if (b.id != kButtonScreenshot)
                    continue;
                const double s = window().chromeLayout().scale;
                QTest::mouseClick(&window(), Qt::LeftButton, {},
                                  QPoint(static_cast<int>((b.rect.left + b.rect.right) / 2 / s),
                                         static_cast<int>((b.rect.top + b.rect.bottom) / 2 / s)));
            }
        }
        ASSERT_TRUE(waitFor([&] { return files().size() == before + 1; }));
        QStringList added = files();
        for (const QString& name : earlier)
            added.removeOne(name);
        ASSERT_EQ(added.size(), 1);
        // The file shows as soon as it is opened; the notice and the
        // clipboard follow once it is written.
        QImage saved;
        ASSERT_TRUE(waitFor([&] {
            saved = QImage(folder.filePath(added[0]));
            return saved.size() == QSize(360, 800);
        }));
        EXPECT_TRUE(waitFor([&] {
            return window().notice() != nullptr &&
                   window().notice()->text() == "Captura guardada en Imágenes y copiada";
        }));
        QImage copied;
        EXPECT_TRUE(waitFor([&] {
            copied = clipboardPng().convertToFormat(QImage::Format_RGB32);
            return copied == saved.convertToFormat(QImage::Format_RGB32);
        })) << copied.width()
            << "x" << copied.height();
    }
    EXPECT_TRUE(files().first().startsWith("Captura "));
    const QImage shot =
        window()
            .screen()
            ->grabWindow(0, window().x(), window().y(), window().width(), window().height())
            .toImage();
    shot.save(QStringLiteral(ZELVO_SCREENSHOT_DIR "/mirror_screenshot_notice.png"));
    qputenv("XDG_CONFIG_HOME", previous);
}

}  // namespace
}  // namespace zelvo
