// A whole mirror natively on a Wayland compositor (a headless weston the test
// launcher starts): the phone's picture reaches the screen on both output
// paths, through resizes and full screen, and the window's input reaches the
// phone. Wayland gives no program the screen's pixels, so the compositor's
// own screenshot client reads them back.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <mutex>
#include <optional>

#include "core/session/mirror_session.h"
#include "core/session/video/letterbox.h"
#include "core/window/notice_widget.h"
#include "core/window/phone_session_window.h"
#include "core/window/phone_window.h"
#include "core/window/reconnect_veil.h"
#include "core/window/server_needed_panel.h"
#include "core/window/toolbar_buttons.h"
#include "tests/support/phone_sim.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

constexpr QColor kStatusBar(18, 18, 24);
constexpr QColor kNotesTitle(33, 110, 200);
constexpr QColor kNotesPage(236, 238, 242);
constexpr QColor kNoticePanel(25, 28, 34);
constexpr QColor kPanelButton(0x4A, 0xDE, 0x9F);

// The veil badge's outline: amber, antialiased into the dark badge.
bool amber(QColor c) {
    return c.red() > c.green() + 30 && c.green() > c.blue() + 30 && c.red() > 150;
}

bool near(QColor a, QColor b, int tolerance = 8) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The whole screen as the compositor shows it.
QImage screenshot() {
    QTemporaryDir folder;
    QProcess shooter;
    shooter.setWorkingDirectory(folder.path());
    shooter.start(QStringLiteral("weston-screenshooter"), {});
    if (!QTest::qWaitFor([&] { return shooter.state() == QProcess::NotRunning; }, 10000))
        return {};
    const QStringList shots = QDir(folder.path()).entryList({QStringLiteral("*.png")});
    return shots.size() == 1 ? QImage(folder.filePath(shots[0])) : QImage();
}

// Where the phone's 360 x 800 picture sits on the screen, found by its notes
// title bar: the first row with a long run of the bar's blue spans the
// picture's width, and the bar starts 24 phone rows down.
std::optional<PixelRect> findPicture(const QImage& screen) {
    for (int y = 0; y < screen.height(); ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < screen.width(); ++x) {
            if (!near(screen.pixelColor(x, y), kNotesTitle, 4))
                continue;
            if (first < 0)
                first = x;
            last = x;
        }
        if (first < 0 || last - first < 100)
            continue;
        const int width = last - first + 1;
        const int height = (width * 800 + 180) / 360;
        return PixelRect{first, y - (24 * height + 400) / 800, width, height};
    }
    return std::nullopt;
}

// The same check as on X11: status bar, title bar and page where the phone
// draws them.
::testing::AssertionResult showsNotesPage(const QImage& screen, const PixelRect& picture) {
    const int x = picture.left + picture.width / 2;
    const auto at = [&](int phoneY) {
        return screen.pixelColor(x, picture.top + phoneY * picture.height / 800);
    };
    if (near(at(3), kStatusBar) && near(at(48), kNotesTitle) && near(at(500), kNotesPage))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "at rows 3, 48, 500: " << at(3).name().toStdString() << " "
           << at(48).name().toStdString() << " " << at(500).name().toStdString();
}

class WaylandMirror : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
        qputenv("ZELVO_VIDEO_OUTPUT", GetParam());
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
                    connected = true;
            },
            [this](PhoneWindowHost& host) {
                auto made = std::make_unique<PhoneSessionWindow>(host);
                phoneWindow = &made->window();
                return made;
            });
        ASSERT_TRUE(waitFor([&] {
            std::lock_guard lock(mutex);
            return connected;
        }));
        ASSERT_TRUE(waitFor([&] { return session->shownFrameSize() == PictureSize{360, 800}; }));
    }

    void TearDown() override {
        session.reset();
        qunsetenv("ZELVO_VIDEO_OUTPUT");
    }

    PhoneWindow& window() { return *phoneWindow; }

    static bool waitFor(const std::function<bool()>& condition,
                        std::chrono::milliseconds timeout = 20s) {
        return QTest::qWaitFor(condition, static_cast<int>(timeout.count()));
    }

    // The picture the video area should show: the letterbox of the phone's
    // frame in the video child's current size.
    PixelRect expectedPicture() {
        const QWindow* video = window().videoWindow();
        const double dpr = video->devicePixelRatio();
        return letterbox(360, 800, static_cast<int>(video->width() * dpr),
                         static_cast<int>(video->height() * dpr));
    }

    // Waits until the screen shows the phone's page at the expected size;
    // on failure saves the screen as name.
    ::testing::AssertionResult pictureShown(const QString& name) {
        QImage screen;
        ::testing::AssertionResult last = ::testing::AssertionFailure() << "no picture found";
        const bool shown = waitFor([&] {
            screen = screenshot();
            const std::optional<PixelRect> found = findPicture(screen);
            if (!found) {
                last = ::testing::AssertionFailure() << "no picture found";
                return false;
            }
            const PixelRect wanted = expectedPicture();
            if (std::abs(found->width - wanted.width) > 2) {
                last = ::testing::AssertionFailure()
                       << "picture " << found->width << " wide, expected " << wanted.width;
                return false;
            }
            last = showsNotesPage(screen, *found);
            return static_cast<bool>(last);
        });
        screen.save(QStringLiteral(ZELVO_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
        return shown ? ::testing::AssertionSuccess() : last;
    }

    // Waits until the notice's panel shows where the window put it: the
    // window's place on the screen comes from where its picture was found.
    bool noticeShown(const QString& name) {
        const QWidget* notice = window().notice();
        const QWindow* video = window().videoWindow();
        QImage screen;
        const bool shown = notice != nullptr && waitFor([&] {
                               screen = screenshot();
                               const std::optional<PixelRect> found = findPicture(screen);
                               if (!found)
                                   return false;
                               const PixelRect wanted = expectedPicture();
                               const QPoint windowOrigin(found->left - wanted.left - video->x(),
                                                         found->top - wanted.top - video->y());
                               const QPoint at =
                                   windowOrigin +
                                   window().mapFromGlobal(notice->geometry().topLeft()) +
                                   QPoint(6, notice->height() / 2);
                               return near(screen.pixelColor(at), kNoticePanel, 10);
                           });
        screen.save(QStringLiteral(ZELVO_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
        return shown;
    }

    // The touch events the phone received, as (action, x, y).
    std::vector<std::tuple<int, int, int>> touches() {
        std::vector<std::tuple<int, int, int>> found;
        for (const auto& value : phone->events()) {
            const QJsonObject event = value.toObject();
            if (event["msg"].toString() == "touch")
                found.emplace_back(event["action"].toInt(), event["x"].toInt(), event["y"].toInt());
        }
        return found;
    }

    test::IsolatedAdbServer adb;
    std::unique_ptr<test::PhoneSim> phone;
    std::unique_ptr<MirrorSession> session;
    PhoneWindow* phoneWindow = nullptr;  // owned by the session
    std::mutex mutex;
    bool connected = false;
};

TEST_P(WaylandMirror, ThePictureFollowsResizesAndFullScreen) {
    const QString path = QString::fromLatin1(GetParam());
    EXPECT_TRUE(pictureShown(QStringLiteral("wayland_%1_opened").arg(path)));
    // A notice shows above the video.
    window().showNotice(QStringLiteral("Captura guardada en Imágenes y copiada"));
    EXPECT_TRUE(noticeShown(QStringLiteral("wayland_%1_notice").arg(path)));
    // No pin on Wayland: a window cannot keep itself above others there.
    for (const ToolbarButton& button : window().chromeLayout().buttons)
        EXPECT_NE(button.id, kButtonPin);

    // Wider than the picture: bars left and right.
    window().resize(700, 600);
    ASSERT_TRUE(waitFor([&] { return window().size() == QSize(700, 600); }));
    EXPECT_TRUE(pictureShown(QStringLiteral("wayland_%1_resized").arg(path)));

    window().showFullScreen();
    ASSERT_TRUE(waitFor([&] { return window().isFullScreen(); }));
    EXPECT_TRUE(pictureShown(QStringLiteral("wayland_%1_full_screen").arg(path)));
    window().showNormal();
    ASSERT_TRUE(waitFor([&] { return !window().isFullScreen(); }));
    EXPECT_TRUE(pictureShown(QStringLiteral("wayland_%1_normal_again").arg(path)));

    // Closing hides the window, whose surfaces Wayland then destroys, while
    // frames keep coming until the session has stopped.
    window().close();
    ASSERT_TRUE(waitFor([&] { return !window().isVisible(); }));
    QTest::qWait(500);
}

// While the phone is away the veil's badge lies at the centre of the video
// area; the veil goes and the picture comes back when the phone does.
// (Unlike an X window, the video's surface keeps no picture once the
// session lets its output go, so the area under the veil is dark.)
TEST_P(WaylandMirror, TheReconnectingVeilLiesOverTheVideoArea) {
    ASSERT_TRUE(pictureShown(QStringLiteral("wayland_%1_before_unplug").arg(GetParam())));
    const std::optional<PixelRect> before = findPicture(screenshot());
    ASSERT_TRUE(before);
    ASSERT_TRUE(phone->command("unplug"));
    ASSERT_TRUE(waitFor([&] {
        return window().reconnectVeil() != nullptr && window().reconnectVeil()->isVisible();
    }));
    QImage screen;
    // The badge's amber outline crosses the column through the centre above
    // and below the centre.
    const auto badgeShown = [&] {
        screen = screenshot();
        const int x = before->left + before->width / 2;
        const int centre = before->top + before->height / 2;
        int above = 0, below = 0;
        for (int dy = 1; dy < 40; ++dy) {
            above += amber(screen.pixelColor(x, centre - dy)) ? 1 : 0;
            below += amber(screen.pixelColor(x, centre + dy)) ? 1 : 0;
        }
        return above > 0 && below > 0;
    };
    EXPECT_TRUE(waitFor(badgeShown));
    screen.save(QStringLiteral(ZELVO_SCREENSHOT_DIR "/wayland_%1_veil.png").arg(GetParam()));

    ASSERT_TRUE(phone->command("plug"));
    EXPECT_TRUE(waitFor([&] { return !window().reconnectVeil()->isVisible(); }, 30s));
    EXPECT_TRUE(pictureShown(QStringLiteral("wayland_%1_after_plug").arg(GetParam())));
}

TEST_P(WaylandMirror, AClickOnThePictureTouchesTheMappedPoint) {
    QWindow* video = window().videoWindow();
    const double dpr = video->devicePixelRatio();
    const PixelRect picture = expectedPicture();
    const QPoint click(static_cast<int>((picture.left + picture.width / 4) / dpr),
                       static_cast<int>((picture.top + picture.height / 4) / dpr));
    QTest::mouseClick(video, Qt::LeftButton, {}, click);

    ASSERT_TRUE(waitFor([&] { return touches().size() >= 2; }));
    const auto [downAction, x, y] = touches()[0];
    EXPECT_EQ(downAction, 0);
    EXPECT_NEAR(x, 90, 2);
    EXPECT_NEAR(y, 200, 2);
}

// Without a phone server the window's panel, with its button, lies over the
// video area.
TEST(WaylandServerPanel, ShowsOverTheVideoArea) {
    test::IsolatedAdbServer adb;
    test::PhoneSim::Options options;
    options.screen = "360x800";
    options.testServer = false;  // nothing but what the program finds itself
    test::PhoneSim phone(adb, options);
    ASSERT_TRUE(phone.start());
    PhoneWindow* window = nullptr;
    MirrorSession session(
        phone.serial(), "Pixel Sim", SessionOptions{}, [](const std::string&, SessionReport) {},
        [&](PhoneWindowHost& host) {
            auto made = std::make_unique<PhoneSessionWindow>(host);
            window = &made->window();
            return made;
        });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window && window->serverPanel() && window->serverPanel()->isVisible(); },
        20000));
    // The button's green, a run as wide as a button, on the screen.
    const auto buttonShown = [](const QImage& screen) {
        for (int y = 0; y < screen.height(); ++y) {
            int run = 0;
            for (int x = 0; x < screen.width(); ++x) {
                run = near(screen.pixelColor(x, y), kPanelButton) ? run + 1 : 0;
                if (run >= 60)
                    return true;
            }
        }
        return false;
    };
    QImage screen;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            screen = screenshot();
            return buttonShown(screen);
        },
        20000));
    screen.save(QStringLiteral(ZELVO_SCREENSHOT_DIR "/wayland_server_panel.png"));
}

INSTANTIATE_TEST_SUITE_P(OutputPaths, WaylandMirror, ::testing::Values("opengl", "cpu"),
                         [](const auto& param) { return std::string(param.param); });

}  // namespace
}  // namespace zelvo
