#pragma once

#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "app/services/phones_service.h"
#include "app/services/settings.h"
#include "app/services/zelvo_core.h"

class QHBoxLayout;

namespace zelvo::app {

// The main window's first size for a display of `logical` (device-independent) size.
QSize initialSize(QSize logical);

// Whether the window starts hidden in the tray.
bool startsHidden(const QStringList& arguments, const Settings& settings);

// The root of the UI: owns the settings, the bridge and the phones service,
// and fills the main window with the title bar, the menu and the screen of
// the current section, rebuilt on every change of the phones service.
class ZelvoMirrorApp : public QWidget {
  public:
    ZelvoMirrorApp(QWidget& window, std::unique_ptr<Settings> settings,
                   engine::BinaryMessenger& messenger);
    ~ZelvoMirrorApp() override;

    static constexpr int kFilesSection = 1;
    static constexpr int kPhotosSection = 2;
    static constexpr int kClipboardSection = 3;
    static constexpr int kRecordingsSection = 4;
    static constexpr int kToolsSection = 5;
    static constexpr int kSettingsSection = 6;

    PhonesService& phones() { return *phones_; }
    int section() const { return section_; }
    void goToSection(int section);
    QWidget* screen() const { return screen_; }

    // Turns on the updates service (the program's own update host); from
    // then on a new version opens the update notice.
    void enableUpdates(UpdateSource source);

    // Start-up on the host's main window: fonts, style, settings from their
    // file, window size and flags, then the root; shows the window unless it
    // starts hidden.
    static std::unique_ptr<ZelvoMirrorApp> launch(QWidget& window,
                                                  engine::BinaryMessenger& messenger,
                                                  const QStringList& arguments);

  private:
    // Rebuilds and keeps the keyboard focus where it was: on the same menu
    // row, on the same control of a kept screen, or on its successor in a
    // new one. Every rebuild goes through here.
    void rebuildKeepingFocus();
    void rebuild();
    void addWindowShortcuts();
    void offerUpdate();
    void showWindow();
    QWidget* deviceScreen();
    template <typename Screen>
    QWidget* keptScreen();

    QWidget& window_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<ZelvoCore> core_;
    std::unique_ptr<PhonesService> phones_;
    int section_ = 0;
    QHBoxLayout* body_;
    QPointer<QWidget> menu_;
    QPointer<QWidget> screen_;
    QPointer<QWidget> updateNotice_;
};

}  // namespace zelvo::app
