#include "core/window/phone_session_window.h"

#include <QMetaObject>

#include "core/session/video/window_frame_sink.h"
#include "core/window/phone_window.h"
#include "core/window/window_log.h"

namespace zelvo {
namespace {

// Runs call on the window's (GUI) thread, later; dropped if the window goes
// first.
template <class Call>
void queue(PhoneWindow& window, Call call) {
    QMetaObject::invokeMethod(
        &window, [&window, call = std::move(call)]() mutable { call(window); },
        Qt::QueuedConnection);
}

}  // namespace

PhoneSessionWindow::PhoneSessionWindow(PhoneWindowHost& host)
    : window_(std::make_unique<PhoneWindow>(host)) {
}

PhoneSessionWindow::~PhoneSessionWindow() {
    ZELVO_ASSERT_GUI_THREAD(lcWindow);
}

std::unique_ptr<FrameSink> PhoneSessionWindow::createFrameSink() {
    // The video child and its size were made with the window; the sink only
    // draws into them from the session thread.
    return std::make_unique<WindowFrameSink>(window_->videoWindow(), window_->videoArea());
}

void PhoneSessionWindow::show() {
    ZELVO_ASSERT_GUI_THREAD(lcWindow);
    window_->show();
}

void PhoneSessionWindow::bringForward() {
    queue(*window_, [](PhoneWindow& w) { w.bringForward(); });
}

void PhoneSessionWindow::closeByOwner() {
    queue(*window_, [](PhoneWindow& w) { w.close(); });
}

void PhoneSessionWindow::pictureSizeChanged(PictureSize size) {
    queue(*window_, [size](PhoneWindow& w) { w.fitWindowToVideo(size); });
}

void PhoneSessionWindow::statsChanged(SessionStats stats) {
    queue(*window_, [stats](PhoneWindow& w) { w.showStats(stats); });
}

void PhoneSessionWindow::showNotice(std::string text) {
    queue(*window_, [text = QString::fromStdString(text)](PhoneWindow& w) { w.showNotice(text); });
}

void PhoneSessionWindow::recordingChanged(RecordingStatus status) {
    queue(*window_, [status](PhoneWindow& w) { w.showRecording(status); });
}

void PhoneSessionWindow::screenshotTaken(ScreenshotResult result) {
    queue(*window_, [result = std::move(result)](PhoneWindow& w) { w.screenshotTaken(result); });
}

void PhoneSessionWindow::pickFilesToSend() {
    queue(*window_, [](PhoneWindow& w) { w.pickFilesToSend(); });
}

void PhoneSessionWindow::showServerProblem(std::string why) {
    queue(*window_,
          [why = QString::fromStdString(why)](PhoneWindow& w) { w.showServerProblem(why); });
}

void PhoneSessionWindow::touchesChanged(bool shown) {
    queue(*window_, [shown](PhoneWindow& w) { w.showTouches(shown); });
}

void PhoneSessionWindow::phoneClipboardChanged(std::string text) {
    window_->phoneClipboardChanged(std::move(text));  // queues for the GUI thread itself
}

void PhoneSessionWindow::topmostChanged(bool on) {
    queue(*window_, [on](PhoneWindow& w) { w.setTopmost(on); });
}

void PhoneSessionWindow::shortcutsChanged(ShortcutCodes codes) {
    queue(*window_, [codes](PhoneWindow& w) { w.shortcutsChanged(codes); });
}

void PhoneSessionWindow::sessionEnded() {
    queue(*window_, [](PhoneWindow& w) { w.closeForGood(); });
}

SessionWindowFactory phoneWindowFactory() {
    return [](PhoneWindowHost& host) { return std::make_unique<PhoneSessionWindow>(host); };
}

}  // namespace zelvo
