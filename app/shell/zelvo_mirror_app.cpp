#include "app/shell/zelvo_mirror_app.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/screens/authorize_screen.h"
#include "app/screens/clipboard_screen.h"
#include "app/screens/connected_screen.h"
#include "app/screens/files_screen.h"
#include "app/screens/home_screen.h"
#include "app/screens/photos_screen.h"
#include "app/screens/recordings_screen.h"
#include "app/screens/settings_screen.h"
#include "app/screens/tools_dialogs.h"
#include "app/screens/tools_screen.h"
#include "app/screens/update_notice.h"
#include "app/shared/app_frame.h"
#include "app/shared/controls.h"
#include "app/shell/keyboard_navigation.h"
#include "app/shell/window_edges.h"
#include "app/theme/theme.h"

namespace zelvo::app {

QSize initialSize(QSize logical) {
    return {std::clamp(logical.width() - 40, 960, 1280),
            std::clamp(logical.height() - 110, 600, 800)};
}

bool startsHidden(const QStringList& arguments, const Settings& settings) {
    return arguments.contains("--bandeja") && settings.startAtLogin;
}

ZelvoMirrorApp::ZelvoMirrorApp(QWidget& window, std::unique_ptr<Settings> settings,
                               engine::BinaryMessenger& messenger)
    : QWidget(&window),
      window_(window),
      settings_(std::move(settings)),
      core_(std::make_unique<ZelvoCore>(messenger)),
      phones_(std::make_unique<PhonesService>(*settings_, *core_)) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme::background);
    setPalette(pal);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new TitleBar(&window_, this));
    body_ = new QHBoxLayout;
    body_->setSpacing(0);
    column->addLayout(body_, 1);

    phones_->onShowApp = [this] { showWindow(); };
    phones_->onOpenSettings = [this] {
        goToSection(kSettingsSection);
        showWindow();
    };
    connect(phones_.get(), &PhonesService::changed, this, &ZelvoMirrorApp::rebuildKeepingFocus);
    // The recordings screen follows the library itself; the connected
    // screen's recent recordings are read when it refreshes.
    connect(&phones_->recordings(), &RecordingsLibrary::changed, this, [this] {
        if (auto* c = dynamic_cast<ConnectedScreen*>(screen_.data())) {
            c->refresh();
        }
    });
    rebuild();
    addWindowShortcuts();
    phones_->start();
}

// Ctrl+Q quits as the tray's exit does; F1 shows the typing shortcuts.
void ZelvoMirrorApp::addWindowShortcuts() {
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), &window_);
    connect(quit, &QShortcut::activated, this, [this] { core_->quit(); });
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), &window_);
    connect(help, &QShortcut::activated, this, [this] { showShortcutsHelp(&window_); });
}

ZelvoMirrorApp::~ZelvoMirrorApp() {
    // Screens refer to the service: they go first.
    delete screen_;
    delete menu_;
}

void ZelvoMirrorApp::enableUpdates(UpdateSource source) {
    phones_->enableUpdates(std::move(source));
    connect(phones_->updater(), &Updater::changed, this, &ZelvoMirrorApp::offerUpdate);
}

// On every change of the updates service: a new version opens the notice,
// unless it is open already. After "Más tarde" the next change that still
// offers a version opens it again.
void ZelvoMirrorApp::offerUpdate() {
    Updater* updater = phones_->updater();
    if (updateNotice_ || !updater || updater->state() != Updater::State::available)
        return;
    PhonesService* phones = phones_.get();
    ZelvoCore* core = core_.get();
    auto* notice = new UpdateNotice(
        *updater, [phones] { return phones->busy(); }, [core] { core->quit(); }, &window_);
    // Closed ("Más tarde"), it is gone for the next change to open a new one.
    connect(notice, &QDialog::finished, this, [this, notice] {
        updateNotice_ = nullptr;
        notice->deleteLater();
    });
    connect(phones, &PhonesService::changed, notice, &UpdateNotice::refresh);
    connect(&phones->transfers(), &Transfers::changed, notice, &UpdateNotice::refresh);
    updateNotice_ = notice;
    notice->open();
}

void ZelvoMirrorApp::showWindow() {
    window_.show();
    window_.raise();
    window_.activateWindow();
}

void ZelvoMirrorApp::goToSection(int section) {
    section_ = section;
    rebuildKeepingFocus();
}

void ZelvoMirrorApp::rebuildKeepingFocus() {
    const FocusPlace inMenu = focusPlaceIn(menu_);
    const FocusPlace inScreen = focusPlaceIn(screen_);
    const QPointer<QWidget> focused = QApplication::focusWidget();
    const QPointer<QWidget> shownScreen = screen_;
    rebuild();
    if (inMenu.index >= 0) {
        restoreFocusPlace(menu_, inMenu);
    } else if (inScreen.index >= 0) {
        if (focused && screen_ == shownScreen && focused->isVisible()) {
            if (!focused->hasFocus())
                focused->setFocus(Qt::OtherFocusReason);
        } else if (!restoreFocusPlace(screen_, inScreen)) {
            // A new screen with nothing to focus: the section's own row.
            restoreFocusPlace(menu_, {section_, {}});
        }
    }
}

template <typename Screen>
QWidget* ZelvoMirrorApp::keptScreen() {
    // The screen shown stays while its section does (it keeps its scroll
    // position and the dialogs it opened); it shows the service's state again.
    if (auto* kept = dynamic_cast<Screen*>(screen_.data())) {
        kept->refresh();
        return kept;
    }
    return new Screen(*phones_);
}

QWidget* ZelvoMirrorApp::deviceScreen() {
    const PhonePtr actual = phones_->actual();
    const bool anyConnected = !phones_->connectedPhones().empty();
    // The screen already shown stays (it keeps its own state) when it is
    // still the right one; it only refreshes.
    if (actual && !anyConnected && actual->state == "unauthorized") {
        if (auto* a = qobject_cast<QWidget*>(screen_.data());
            a && dynamic_cast<AuthorizeScreen*>(a) &&
            dynamic_cast<AuthorizeScreen*>(a)->phone() == actual) {
            return a;
        }
        return new AuthorizeScreen(*phones_, actual);
    }
    if (actual && anyConnected) {
        if (auto* c = dynamic_cast<ConnectedScreen*>(screen_.data())) {
            c->refresh();
            return c;
        }
        return new ConnectedScreen(*phones_, [this] { goToSection(kRecordingsSection); });
    }
    if (auto* i = dynamic_cast<HomeScreen*>(screen_.data())) {
        i->refresh();
        return i;
    }
    return new HomeScreen(*phones_);
}

void ZelvoMirrorApp::rebuild() {
    if (menu_) {
        menu_->hide();
        menu_->deleteLater();
    }
    menu_ = new SideMenu(
        *phones_, section_, [this](int s) { goToSection(s); }, this);
    body_->insertWidget(0, menu_);
    menu_->show();  // at once, not on the layout's later pass

    QWidget* added = nullptr;
    if (section_ == 0) {
        added = deviceScreen();
    } else if (section_ == kFilesSection) {
        added = keptScreen<FilesScreen>();
    } else if (section_ == kClipboardSection) {
        added = new ClipboardScreen(*phones_);  // holds no state: rebuilt on every change
    } else if (section_ == kRecordingsSection) {
        // Kept while the section stays: it keeps its search.
        added = dynamic_cast<RecordingsScreen*>(screen_.data());
        if (!added) {
            added = new RecordingsScreen(phones_->recordings());
        }
    } else if (section_ == kPhotosSection) {
        added = keptScreen<PhotosScreen>();
    } else if (section_ == kToolsSection) {
        added = keptScreen<ToolsScreen>();
    } else if (section_ == kSettingsSection) {
        added = keptScreen<SettingsScreen>();
    } else {
        // The other sections are separate screens not built into this shell yet.
        added = new QWidget;
        auto* v = new QVBoxLayout(added);
        v->setContentsMargins(32, 28, 32, 32);
        v->addWidget(label(sections()[static_cast<size_t>(section_)].label,
                           theme::font(24, QFont::Bold), theme::text));
        v->addStretch();
    }
    if (added != screen_) {
        if (screen_) {
            body_->removeWidget(screen_);
            screen_->hide();
            screen_->deleteLater();
        }
        screen_ = added;
        body_->addWidget(screen_, 1);
        screen_->show();
    }
}

std::unique_ptr<ZelvoMirrorApp> ZelvoMirrorApp::launch(QWidget& window,
                                                       engine::BinaryMessenger& messenger,
                                                       const QStringList& arguments) {
    theme::loadFonts();
    QApplication::setWindowIcon(theme::appIcon());
    KeyboardNavigation::install();
    qApp->setStyleSheet(theme::styleSheetText());
    QFont base = theme::font(14);
    QApplication::setFont(base);

    auto settings = std::make_unique<Settings>();
    settings->load(Settings::defaultFile());
    const bool hidden = startsHidden(arguments, *settings);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = initialSize(screen->size());
        window.resize(size);
        const QRect area = screen->geometry();
        window.move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    window.setMinimumSize(960, 600);
    window.setWindowTitle("Zelvo Mirror");
    window.setWindowFlag(Qt::FramelessWindowHint, true);
    new WindowEdges(window);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, theme::background);
    window.setPalette(pal);

    auto root = std::make_unique<ZelvoMirrorApp>(window, std::move(settings), messenger);
    if (!window.layout()) {
        auto* shell = new QVBoxLayout(&window);
        shell->setContentsMargins(0, 0, 0, 0);
        shell->addWidget(root.get());
    }
    if (!hidden) {
        window.show();
    }
    return root;
}

}  // namespace zelvo::app
