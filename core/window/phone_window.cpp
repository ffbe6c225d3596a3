#include "core/window/phone_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>
#include <atomic>
#include <cmath>

#include "core/window/chrome_texts.h"
#include "core/window/drop_overlay.h"
#include "core/window/frame_actions.h"
#include "core/window/input_forwarder.h"
#include "core/window/notice_widget.h"
#include "core/window/reconnect_veil.h"
#include "core/window/server_needed_panel.h"
#include "core/window/toolbar_buttons.h"
#include "core/window/video_child.h"
#include "core/window/window_geometry.h"
#include "core/window/window_log.h"
#include "engine/window_system.h"

namespace zelvo {
namespace {

std::atomic<int> gWindowCount{0};

Qt::Edges edgesOf(FrameHit hit) {
    switch (hit) {
        case FrameHit::Left:
            return Qt::LeftEdge;
        case FrameHit::Right:
            return Qt::RightEdge;
        case FrameHit::Top:
            return Qt::TopEdge;
        case FrameHit::Bottom:
            return Qt::BottomEdge;
        case FrameHit::TopLeft:
            return Qt::TopEdge | Qt::LeftEdge;
        case FrameHit::TopRight:
            return Qt::TopEdge | Qt::RightEdge;
        case FrameHit::BottomLeft:
            return Qt::BottomEdge | Qt::LeftEdge;
        case FrameHit::BottomRight:
            return Qt::BottomEdge | Qt::RightEdge;
        default:
            return {};
    }
}

Qt::CursorShape cursorOf(FrameHit hit) {
    switch (hit) {
        case FrameHit::Left:
        case FrameHit::Right:
            return Qt::SizeHorCursor;
        case FrameHit::Top:
        case FrameHit::Bottom:
            return Qt::SizeVerCursor;
        case FrameHit::TopLeft:
        case FrameHit::BottomRight:
            return Qt::SizeFDiagCursor;
        case FrameHit::TopRight:
        case FrameHit::BottomLeft:
            return Qt::SizeBDiagCursor;
        default:
            return Qt::ArrowCursor;
    }
}

int toLogical(int pixels, double dpr) {
    return static_cast<int>(std::lround(pixels / dpr));
}

QRect logicalRect(const Box& box, double dpr) {
    return QRect(toLogical(box.left, dpr), toLogical(box.top, dpr), toLogical(box.width(), dpr),
                 toLogical(box.height(), dpr));
}

// The local files and folders a drag carries (its text/uri-list), in order.
QStringList localPaths(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

std::vector<std::string> utf8Paths(const QStringList& paths) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths)
        out.push_back(path.toStdString());
    return out;
}

}  // namespace

PhoneWindow::PhoneWindow(PhoneWindowHost& host)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), host_(host), tooltip_(*this) {
    ZELVO_ASSERT_GUI_THREAD(lcWindow);
    const int existing = gWindowCount.fetch_add(1);
    FrameActions& frame = *this;
    input_ = std::make_unique<InputForwarder>(host_, videoArea_, frame, clipboard_);
    clipboardSync_ = std::make_unique<ClipboardSync>(host_, clipboard_);
    video_ = new VideoChild(*this, videoArea_, *input_);

    chrome_.title = QString::fromStdString(host_.title());
    chrome_.status = connectingStatus();
    setWindowTitle(chrome_.title);
    setAttribute(Qt::WA_OpaquePaintEvent);  // the frame covers every pixel
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setMinimumSize(300, 420);
    const WindowRect place = initialPlacement(existing);
    setGeometry(place.left, place.top, place.width, place.height);
    if (host_.topmostAtStart())
        setTopmost(true);
}

PhoneWindow::~PhoneWindow() {
    delete video_;  // stops routing input before the forwarder goes
    gWindowCount.fetch_sub(1);
}

QWindow* PhoneWindow::videoWindow() {
    return video_->window();
}

int PhoneWindow::windowCount() {
    return gWindowCount.load();
}

// ---- what the session shows ----

bool PhoneWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate)
        input_->endDrag();  // the mouse grab goes with the activation
    // Wayland shows a program the clipboard only while one of its windows has
    // focus: what was copied elsewhere goes to the phone when its window
    // gets it (the last synced text is not sent twice).
    if (event->type() == QEvent::WindowActivate && window_system::isWayland())
        clipboardSync_->pcClipboardChanged();
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ScreenChangeInternal)
        relayout();  // the scale may have changed
    return handled;
}

void PhoneWindow::closeForGood() {
    closingForGood_ = true;
    tooltip_.clear();
    close();
}

void PhoneWindow::showStats(SessionStats stats) {
    if (serverProblem_)
        return;  // the pill says "Sin servidor" until the problem is gone
    const StatusText status = statusText(stats);
    chrome_.status = status.text;
    chrome_.connected = status.connected;
    if (phoneAway_ != !status.connected) {
        // The buttons that need the phone and the veil follow.
        phoneAway_ = !status.connected;
        relayout();
        followPhoneAway();
        return;
    }
    update(logicalRect(topBarBox(layout_), scale()));
}

void PhoneWindow::followPhoneAway() {
    if (!phoneAway_) {
        if (veil_)
            veil_->hide();
        return;
    }
    if (!veil_)
        veil_ = new ReconnectVeil(*this);
    veil_->showOver(chrome_.status, videoRectPx(), scale());
    if (notice_ && notice_->isVisible())
        notice_->raise();
}

void PhoneWindow::showServerProblem(const QString& why) {
    // Until a server runs, the pill says so and what needs the phone is off.
    serverProblem_ = !why.isEmpty();
    chrome_.status = serverProblem_ ? noServerStatus() : connectingStatus();
    chrome_.connected = false;
    relayout();
    if (!serverProblem_) {
        if (serverPanel_)
            serverPanel_->hide();
        return;
    }
    if (!serverPanel_) {
        serverPanel_ = new ServerNeededPanel(
            *this, [this](const QString& path) { host_.serverFileChosen(path.toStdString()); });
    }
    serverPanel_->showOver(why, videoRectPx());
    if (notice_ && notice_->isVisible())
        notice_->raise();
}

void PhoneWindow::setTopmost(bool on) {
    if (window_system::isWayland())
        return;  // not the program's choice there; the pin is hidden
    chrome_.topmost = on;
    if (QWindow* handle = windowHandle()) {
        // Changing the flags of the native window keeps it mapped and in place.
        handle->setFlag(Qt::WindowStaysOnTopHint, on);
        overrideWindowFlags(handle->flags());
    } else {
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
    }
    update();
}

// Grows or shrinks the window so the video fits at the largest size the
// screen and the 850 DIP cap allow, keeping its aspect ratio exactly.
void PhoneWindow::fitWindowToVideo(PictureSize size) {
    input_->endDrag();
    picture_ = size;
    if (fullScreen_ || isMaximized() || isMinimized() || size.width < 1 || size.height < 1)
        return;
    const double dpr = scale();
    const QRect work = screen()->availableGeometry();
    const auto px = [dpr](int logical) { return roundPx(logical * dpr); };
    const Box workPx{px(work.left()), px(work.top()), px(work.left() + work.width()),
                     px(work.top() + work.height())};
    const WindowRect fitted =
        ::zelvo::fitToVideo(size.width, size.height, workPx, px(geometry().left()),
                            px(geometry().top()), dpr, chrome_.recordingState != 0);
    setGeometry(toLogical(fitted.left, dpr), toLogical(fitted.top, dpr),
                toLogical(fitted.width, dpr), toLogical(fitted.height, dpr));
}

void PhoneWindow::refitLater() {
    if (picture_.width > 0)
        QMetaObject::invokeMethod(
            this, [this] { fitWindowToVideo(picture_); }, Qt::QueuedConnection);
}

void PhoneWindow::showRecording(RecordingStatus status) {
    const bool hadRecordingBar = chrome_.recordingState != 0;
    chrome_.recordingState = static_cast<int>(status.phase);
    chrome_.touchesShown = status.touchesShown;
    chrome_.recordingSeconds = status.seconds;
    chrome_.info =
        recordingInfoText(picture_.width, picture_.height, host_.fpsOption(), chrome_.touchesShown);
    relayout();
    // The recording bar came or went: the window grows or shrinks by it.
    if ((chrome_.recordingState != 0) != hadRecordingBar)
        refitLater();
}

void PhoneWindow::showTouches(bool shown) {
    chrome_.touchesShown = shown;
    chrome_.info = recordingInfoText(picture_.width, picture_.height, host_.fpsOption(), shown);
    update();
}

void PhoneWindow::phoneClipboardChanged(std::string text) {
    // One drain is posted for however many texts arrive before it runs, so a
    // flood neither grows the event queue nor stalls the window.
    if (phoneClipboard_.push(std::move(text)))
        QMetaObject::invokeMethod(this, &PhoneWindow::syncPhoneClipboard, Qt::QueuedConnection);
}

void PhoneWindow::syncPhoneClipboard() {
    clipboardSync_->phoneTexts(phoneClipboard_.takeAll());
}

void PhoneWindow::shortcutsChanged(const ShortcutCodes&) {
    // Tooltips read the codes as they show; a visible one is redrawn.
    tooltip_.clear();
    update();
}

void PhoneWindow::bringForward() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void PhoneWindow::screenshotTaken(const ScreenshotResult& result) {
    if (!result.saved)
        return showNotice(QStringLiteral("Error: no se pudo capturar"));
    if (!result.picture.isNull())
        QGuiApplication::clipboard()->setImage(result.picture);
    showNotice(QStringLiteral("Captura guardada en Imágenes y copiada"));
}

void PhoneWindow::showNotice(const QString& text) {
    if (!notice_)
        notice_ = new NoticeWidget(*this);
    notice_->showNotice(text, videoRectPx(), scale());
}

// ---- layout and painting ----

QPoint PhoneWindow::toPixels(QPointF logical) const {
    return {static_cast<int>(std::floor(logical.x() * scale())),
            static_cast<int>(std::floor(logical.y() * scale()))};
}

Box PhoneWindow::videoRectPx() const {
    if (fullScreen_)
        return {0, 0, layout_.width, layout_.height};
    return layout_.videoArea;
}

void PhoneWindow::relayout() {
    const double dpr = scale();
    const int width = roundPx(this->width() * dpr), height = roundPx(this->height() * dpr);
    if (width <= 0 || height <= 0)
        return;
    layout_ = layoutChrome(width, height, dpr, chrome_.recordingState);
    // Wayland lets no window keep itself above others: no pin to offer.
    if (window_system::isWayland())
        std::erase_if(layout_.buttons,
                      [](const ToolbarButton& button) { return button.id == kButtonPin; });
    for (ToolbarButton& button : layout_.buttons) {
        const auto action = buttonToolbarAction(button.id);
        if (action && !host_.offersToolbarAction(*action))
            button.enabled = false;
        if ((phoneAway_ || serverProblem_) && buttonNeedsPhone(button.id))
            button.enabled = false;
    }
    video_->setGeometryPx(videoRectPx(), dpr);
    if (veil_)
        veil_->reposition(videoRectPx(), dpr);
    if (serverPanel_)
        serverPanel_->reposition(videoRectPx());
    if (notice_)
        notice_->reposition(videoRectPx(), dpr);
    if (dropOverlay_ && dropOverlay_->isVisible())
        dropOverlay_->showOver(dropOverlay_->summary(), videoRectPx(), dpr);
    update();
}

void PhoneWindow::resizeEvent(QResizeEvent*) {
    relayout();
}

void PhoneWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (fullScreen_ || layout_.width <= 0) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    const double dpr = scale();
    painter.scale(1 / dpr, 1 / dpr);  // the frame is laid out in device pixels
    paintChrome(painter, chrome_, layout_, hovered_);
}

// ---- mouse on the frame ----

void PhoneWindow::setHovered(int id, QPoint globalPos) {
    if (id != hovered_) {
        hovered_ = id;
        update();
    }
    const ToolbarButton* button = nullptr;
    for (const ToolbarButton& b : layout_.buttons)
        if (b.id == id && !button)
            button = &b;
    if (!button || fullScreen_)
        return tooltip_.clear();
    tooltip_.hover(buttonTooltip(id, host_.shortcuts()), globalPos,
                   logicalRect(button->rect, scale()));
}

void PhoneWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || fullScreen_)
        return;
    const QPoint px = toPixels(event->position());
    const FrameHit hit = hitTestFrame(layout_, px.x(), px.y(), isMaximized(), false);
    if (hit == FrameHit::Client)
        return;
    if (hit == FrameHit::Caption) {
        // The move starts once the pointer travels (see mouseMoveEvent).
        captionPressAt_ = event->globalPosition().toPoint();
        return;
    }
    windowHandle()->startSystemResize(edgesOf(hit));
}

void PhoneWindow::startCaptionMove(QPoint pressedAt, QPoint global) {
    // Wayland compositors restore a maximised window they move themselves,
    // and a window cannot place itself there.
    if (isMaximized() && !window_system::isWayland()) {
        // As native title bars do: back to the normal size under the
        // pointer, at the same share of the width, and the window follows.
        const QPoint inWindow = pressedAt - geometry().topLeft();
        const double share = width() > 0 ? double(inWindow.x()) / width() : 0.5;
        const QRect normal = normalGeometry();
        const QPoint topLeft(global.x() - int(share * normal.width()), global.y() - inWindow.y());
        showNormal();
        setGeometry(QRect(topLeft, normal.size()));
        manualMove_ = true;
        manualMoveOffset_ = global - topLeft;
        return;
    }
    // The window manager's move, from the press: the window keeps its grip
    // point. Without a window manager that moves, it is done here.
    if (!window_system::startSystemMoveFrom(*windowHandle(), pressedAt)) {
        manualMove_ = true;
        manualMoveOffset_ = pressedAt - pos();
        move(global - manualMoveOffset_);
    }
}

void PhoneWindow::mouseMoveEvent(QMouseEvent* event) {
    if (manualMove_) {
        move(event->globalPosition().toPoint() - manualMoveOffset_);
        return;
    }
    if (captionPressAt_ && (event->buttons() & Qt::LeftButton)) {
        const QPoint global = event->globalPosition().toPoint();
        if ((global - *captionPressAt_).manhattanLength() >= QApplication::startDragDistance()) {
            const QPoint pressedAt = *captionPressAt_;
            captionPressAt_.reset();
            startCaptionMove(pressedAt, global);
        }
        return;
    }
    if (fullScreen_)
        return;
    const QPoint px = toPixels(event->position());
    const ToolbarButton* button = buttonAt(layout_, px.x(), px.y());
    const FrameHit hit = hitTestFrame(layout_, px.x(), px.y(), isMaximized(), false);
    // One rule for every clickable control: the hand over an enabled button.
    const bool onButton =
        button && button->enabled && (hit == FrameHit::Client || hit == FrameHit::Caption);
    setCursor(onButton ? Qt::PointingHandCursor : cursorOf(hit));
    setHovered(button ? button->id : 0, event->globalPosition().toPoint());
}

void PhoneWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    manualMove_ = false;
    captionPressAt_.reset();
    if (fullScreen_)
        return;
    const QPoint px = toPixels(event->position());
    const ToolbarButton* button = buttonAt(layout_, px.x(), px.y());
    if (button && button->enabled)
        runButtonAction(button->id, host_, *this);
}

void PhoneWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    captionPressAt_.reset();
    const QPoint px = toPixels(event->position());
    if (event->button() != Qt::LeftButton || fullScreen_ ||
        hitTestFrame(layout_, px.x(), px.y(), isMaximized(), false) != FrameHit::Caption)
        return;
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void PhoneWindow::leaveEvent(QEvent*) {
    hovered_ = 0;
    tooltip_.clear();
    update();
}

// The wheel over the frame still scrolls the phone where the cursor points.
void PhoneWindow::wheelEvent(QWheelEvent* event) {
    const QPointF inVideo = event->position() - video_->container()->geometry().topLeft();
    input_->wheel(toPixels(inVideo), event->angleDelta());
}

// ---- keyboard ----

void PhoneWindow::keyPressEvent(QKeyEvent* event) {
    input_->keyPressed(*event);
}

void PhoneWindow::keyReleaseEvent(QKeyEvent* event) {
    input_->keyReleased(*event);
}

void PhoneWindow::focusOutEvent(QFocusEvent*) {
    input_->focusLost();
}

// Tab goes to the phone, not to the next widget.
bool PhoneWindow::focusNextPrevChild(bool) {
    return false;
}

// ---- window actions ----

void PhoneWindow::closeEvent(QCloseEvent* event) {
    if (closingForGood_)
        return QWidget::closeEvent(event);
    // The session ends first; it closes the window for good when it has.
    event->ignore();
    tooltip_.clear();
    hide();
    host_.requestStop();
}

// ---- files dragged onto the window, and the send button ----

bool PhoneWindow::showDropOverlay(const QStringList& paths) {
    if (!host_.acceptsFiles())
        return false;
    if (!dropOverlay_)
        dropOverlay_ = new DropOverlay(*this);
    dropOverlay_->showOver(dropSummary(paths), videoRectPx(), scale());
    return true;
}

void PhoneWindow::hideDropOverlay() {
    if (dropOverlay_)
        dropOverlay_->hide();
}

void PhoneWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QStringList paths = localPaths(event->mimeData());
    dragAccepted_ = !paths.isEmpty() && showDropOverlay(paths);
    if (dragAccepted_) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PhoneWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (dragAccepted_) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PhoneWindow::dragLeaveEvent(QDragLeaveEvent*) {
    hideDropOverlay();
}

void PhoneWindow::dropEvent(QDropEvent* event) {
    hideDropOverlay();
    if (!dragAccepted_)
        return event->ignore();
    dragAccepted_ = false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    const QStringList paths = localPaths(event->mimeData());
    if (!paths.isEmpty())
        host_.filesChosen(utf8Paths(paths));
}

void PhoneWindow::pickFilesToSend() {
    if (sendDialogOpen_)
        return;
    sendDialogOpen_ = true;
    auto* dialog = new QFileDialog(this, QStringLiteral("Enviar archivos al teléfono"));
    dialog->setObjectName("sendFilesDialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QFileDialog::finished, this, [this, dialog](int result) {
        sendDialogOpen_ = false;
        if (result == QDialog::Accepted)
            host_.filesChosen(utf8Paths(dialog->selectedFiles()));
    });
    dialog->open();
}

void PhoneWindow::toggleTopmost() {
    setTopmost(!chrome_.topmost);
}

void PhoneWindow::minimize() {
    showMinimized();
}

void PhoneWindow::closeByUser() {
    close();
}

void PhoneWindow::enterFullScreen() {
    if (fullScreen_)
        return;
    savedMaximized_ = isMaximized();
    savedGeometry_ = savedMaximized_ ? normalGeometry() : geometry();
    fullScreen_ = true;
    hovered_ = 0;
    tooltip_.clear();
    // The window system's own full-screen state: panels and docks step
    // aside, which a window merely as large as the screen does not get.
    // Without a window manager that does it, the window sizes itself.
    showFullScreen();
    if (!window_system::managerDoesFullScreen())
        setGeometry(screen()->geometry());
    relayout();
    showNotice(leaveFullScreenHint());
}

void PhoneWindow::leaveFullScreen() {
    if (!fullScreen_)
        return;
    fullScreen_ = false;
    if (notice_ && notice_->text() == leaveFullScreenHint())
        notice_->hide();
    if (savedMaximized_) {
        showMaximized();
    } else {
        showNormal();
        setGeometry(savedGeometry_);
    }
    refitLater();
    relayout();
}

}  // namespace zelvo
