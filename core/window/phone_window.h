#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/session/session_window.h"
#include "core/session/video/video_area.h"
#include "core/window/button_tooltip.h"
#include "core/window/chrome_layout.h"
#include "core/window/chrome_painter.h"
#include "core/window/clipboard_memory.h"
#include "core/window/clipboard_sync.h"
#include "core/window/frame_actions.h"

class QWindow;

namespace zelvo {

class DropOverlay;
class InputForwarder;
class NoticeWidget;
class ReconnectVeil;
class ServerNeededPanel;
class VideoChild;

// The window of one mirror: a frameless top-level window that draws its own
// frame (title bar with status pill and window buttons, side toolbar,
// recording bar, notices) around a native video child that the session
// thread draws into, and forwards the user's input to the phone.
//
// GUI thread only. Its session reaches it through PhoneSessionWindow, which
// queues every call to the GUI thread. Closing it by the user hides it and
// asks the session to stop; closeForGood() then closes it. The session owns
// the object and deletes it on the GUI thread.
class PhoneWindow : public QWidget, private FrameActions {
  public:
    explicit PhoneWindow(PhoneWindowHost& host);
    ~PhoneWindow() override;

    // The native child the video output draws into, already prepared as an
    // OpenGL surface, and the size it publishes for the output.
    QWindow* videoWindow();
    VideoArea& videoArea() { return videoArea_; }

    // Phone windows that exist in this process.
    static int windowCount();

    // What the session shows (see SessionWindow for each).
    void fitWindowToVideo(PictureSize size);
    void showStats(SessionStats stats);
    void showNotice(const QString& text);
    void showRecording(RecordingStatus status);
    void screenshotTaken(const ScreenshotResult& result);
    void showTouches(bool shown);
    // Any thread: the phone announced a clipboard text; it is synced on the
    // GUI thread, in order, with the others waiting by then.
    void phoneClipboardChanged(std::string text);
    void setTopmost(bool on);
    void shortcutsChanged(const ShortcutCodes& codes);
    void bringForward();
    void closeForGood();
    // The send button: a file dialog modal to this window (one at a time);
    // the chosen files go to the session, a cancel sends nothing.
    void pickFilesToSend();
    // The phone-side server cannot be run: the panel over the video says why
    // and offers to choose a file; "" takes it away.
    void showServerProblem(const QString& why);

    // Read-only views of the frame, for whoever shows or checks it.
    const ChromeLayout& chromeLayout() const { return layout_; }
    const ChromeState& chromeState() const { return chrome_; }
    int hoveredButton() const { return hovered_; }
    bool isFullScreenMode() const { return fullScreen_; }
    const NoticeWidget* notice() const { return notice_; }
    // The layer over the video while the phone is away (none before the
    // first time), and whether it is away: the session lost it and is
    // reconnecting.
    const ReconnectVeil* reconnectVeil() const { return veil_; }
    // The server panel (none before the first time).
    const ServerNeededPanel* serverPanel() const { return serverPanel_; }
    bool phoneAway() const { return phoneAway_; }
    // The overlay shown while files are dragged over the window (none before
    // the first drag).
    const DropOverlay* dropOverlay() const { return dropOverlay_; }
    const ButtonTooltip& tooltip() const { return tooltip_; }

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    // FrameActions
    void toggleTopmost() override;
    void minimize() override;
    void closeByUser() override;
    bool inFullScreen() const override { return fullScreen_; }
    void enterFullScreen() override;
    void leaveFullScreen() override;
    bool recording() const override { return chrome_.recordingState != 0; }

    // Fits the window to the last picture size on the next turn of the loop.
    void refitLater();
    void relayout();
    // Lays the veil over the video while the phone is away, else hides it.
    void followPhoneAway();
    // A title-bar drag that travelled from pressedAt to global (both global
    // points): the window manager's move, or a maximised window back to its
    // normal size under the pointer, then moved here.
    void startCaptionMove(QPoint pressedAt, QPoint global);

    double scale() const { return devicePixelRatioF(); }
    QPoint toPixels(QPointF logical) const;
    Box videoRectPx() const;
    void setHovered(int id, QPoint globalPos);
    // Shows the drop overlay for the dragged paths; false when the phone
    // cannot take files now (the drag is refused).
    bool showDropOverlay(const QStringList& paths);
    void hideDropOverlay();
    void syncPhoneClipboard();

    PhoneWindowHost& host_;
    ChromeState chrome_;
    ChromeLayout layout_;
    VideoArea videoArea_;
    ClipboardMemory clipboard_;
    PhoneClipboardQueue phoneClipboard_;
    std::unique_ptr<ClipboardSync> clipboardSync_;
    std::unique_ptr<InputForwarder> input_;
    VideoChild* video_;                         // Qt child
    NoticeWidget* notice_ = nullptr;            // Qt child, made on first use
    ReconnectVeil* veil_ = nullptr;             // Qt child, made on first use
    ServerNeededPanel* serverPanel_ = nullptr;  // Qt child, made on first use
    bool serverProblem_ = false;                // the panel says why no server runs
    bool phoneAway_ = false;
    DropOverlay* dropOverlay_ = nullptr;  // Qt child, made on first use
    bool dragAccepted_ = false;
    bool sendDialogOpen_ = false;
    ButtonTooltip tooltip_;

    int hovered_ = 0;
    bool fullScreen_ = false;
    QRect savedGeometry_;
    bool savedMaximized_ = false;
    PictureSize picture_;  // the last picture size, 0 x 0 until the first frame
    bool closingForGood_ = false;
    // A primary press on the title bar that has not travelled far enough
    // to be a move (a double click's presses must not start one).
    std::optional<QPoint> captionPressAt_;
    // A title-bar drag done by hand where the window manager offers none.
    bool manualMove_ = false;
    QPoint manualMoveOffset_;
};

}  // namespace zelvo
