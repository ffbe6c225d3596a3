#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "tools/phone-sim/video/server_options.h"

namespace zelvo::sim {

// A touch as drawn on the screen, in display coordinates.
struct TouchDot {
    int x = 0;
    int y = 0;
    int64_t pointerId = 0;
};

enum class ScreenPage { Home, Notes };

// What the simulated screen shows at one moment.
struct ScreenSnapshot {
    uint64_t generation = 0;  // changes with every visible change
    VideoSize physical;       // portrait
    int rotation = 0;         // 0-3; 1 and 3 are landscape
    ScreenPage page = ScreenPage::Notes;
    std::string text;  // the notes app's text field
    std::string clipboard;
    std::vector<TouchDot> dots;  // oldest first
    int scrollSteps = 0;
    bool awake = true;         // off after the power key: the mirror turns black
    bool displayPower = true;  // the panel; the mirror keeps showing the picture
    bool still = false;        // the animated element stops

    VideoSize displaySize() const;
};

// What changed, for observers that keep other state in step.
enum class ScreenChange {
    Text,
    Clipboard,       // set from the PC
    PhoneClipboard,  // copied on the phone: a clipboard-sync source
    Rotation,
    DisplayPower,
    Still,
    Other,
};

// The simulated phone's screen: a launcher with app tiles and a notes app
// with one text field, a clipboard, the touches seen so far, the orientation
// and the power states. Thread-safe. Every visible change raises the
// generation and wakes waitForChange(); observers run with no lock of the
// model held (they may call back into it), on the thread that made the change.
class ScreenModel {
  public:
    explicit ScreenModel(VideoSize physicalPortrait);

    ScreenSnapshot snapshot() const;
    uint64_t generation() const;

    // Android key event (action 0 down, 1 up) with its meta state.
    void key(int action, int keyCode, int metaState);
    void insertText(const std::string& text);
    // A touch at (x, y) of a frame of frameWidth x frameHeight; mapped to the
    // display. Touches outside the frame are ignored.
    void touch(int action, int64_t pointerId, int x, int y, int frameWidth, int frameHeight);
    void scroll(int verticalFixedPoint);
    void backOrScreenOn(int action);
    // Copy or cut in the notes app: its whole text goes to the clipboard (an
    // empty field leaves the clipboard alone); returns the clipboard after.
    // A copy answered directly to the PC (get clipboard) is not announced as
    // a phone-side change, so clipboard sync does not send it twice.
    std::string copyText(bool cut, bool announce = true);
    void setClipboard(const std::string& text, bool paste);
    // A copy made by an app on the phone.
    void phoneCopy(const std::string& text);
    void setText(const std::string& text);
    void setDisplayPower(bool on);
    void rotateDevice();
    void setRotation(int rotation);
    void setStill(bool still);
    void setAwake(bool awake);
    std::string clipboard() const;

    // Waits until the generation differs from `seen`, `wake` returns true
    // (checked on every wakeUp()), the deadline passes or stop is requested.
    void waitForChange(uint64_t seen, std::chrono::steady_clock::time_point deadline,
                       std::stop_token stop, const std::function<bool()>& wake);
    // Wakes waiters so they re-check their own conditions.
    void wakeUp();

    using Observer = std::function<void(ScreenChange)>;
    int addObserver(Observer observer);
    void removeObserver(int id);

  private:
    // Applies an edit under the lock; returns what changed (nothing when the
    // edit changed nothing visible).
    using Edit = std::function<std::vector<ScreenChange>(ScreenSnapshot&)>;
    void apply(const Edit& edit);
    void notify(const std::vector<ScreenChange>& changes);

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    ScreenSnapshot state_;
    std::mutex observerMutex_;
    std::map<int, std::shared_ptr<Observer>> observers_;
    int nextObserverId_ = 1;
};

// Android key codes and meta flags the notes app understands.
namespace keycode {
inline constexpr int kHome = 3;
inline constexpr int kBack = 4;
inline constexpr int k0 = 7;
inline constexpr int k9 = 16;
inline constexpr int kPower = 26;
inline constexpr int kA = 29;
inline constexpr int kC = 31;
inline constexpr int kV = 50;
inline constexpr int kX = 52;
inline constexpr int kZ = 54;
inline constexpr int kComma = 55;
inline constexpr int kPeriod = 56;
inline constexpr int kSpace = 62;
inline constexpr int kEnter = 66;
inline constexpr int kDel = 67;
inline constexpr int kMinus = 69;
inline constexpr int kSleep = 223;
inline constexpr int kWakeUp = 224;
inline constexpr int kCut = 277;
inline constexpr int kCopy = 278;
inline constexpr int kPaste = 279;
inline constexpr int kMetaShift = 0x1;
inline constexpr int kMetaCtrl = 0x1000;
}  // namespace keycode

}  // namespace zelvo::sim
