#include "tools/phone-sim/video/screen_model.h"

#include <algorithm>

namespace zelvo::sim {

namespace {

// The screen keeps the latest touches; older ones fade out of the model.
constexpr size_t kMaxDots = 32;
// The text field holds at most this much; longer input keeps its end.
constexpr size_t kMaxTextBytes = 64 * 1024;

bool isLandscape(int rotation) {
    return rotation % 2 == 1;
}

void dropLastCharacter(std::string& text) {
    while (!text.empty()) {
        bool continuation = (static_cast<uint8_t>(text.back()) & 0xC0) == 0x80;
        text.pop_back();
        if (!continuation)
            break;
    }
}

void appendText(std::string& text, const std::string& more) {
    text += more;
    if (text.size() > kMaxTextBytes)
        text.erase(0, text.size() - kMaxTextBytes);
}

// The character a key types, or 0 for keys that type nothing.
char typedCharacter(int keyCode, bool shift) {
    using namespace keycode;
    if (keyCode >= kA && keyCode <= kZ)
        return static_cast<char>((shift ? 'A' : 'a') + (keyCode - kA));
    if (keyCode >= k0 && keyCode <= k9)
        return static_cast<char>('0' + (keyCode - k0));
    switch (keyCode) {
        case kSpace:
            return ' ';
        case kComma:
            return ',';
        case kPeriod:
            return '.';
        case kMinus:
            return shift ? '_' : '-';
        default:
            return 0;
    }
}

}  // namespace

VideoSize ScreenSnapshot::displaySize() const {
    return isLandscape(rotation) ? VideoSize{physical.height, physical.width} : physical;
}

ScreenModel::ScreenModel(VideoSize physicalPortrait) {
    state_.physical = physicalPortrait;
}

ScreenSnapshot ScreenModel::snapshot() const {
    std::lock_guard lock(mutex_);
    return state_;
}

uint64_t ScreenModel::generation() const {
    std::lock_guard lock(mutex_);
    return state_.generation;
}

void ScreenModel::apply(const Edit& edit) {
    std::vector<ScreenChange> changes;
    {
        std::lock_guard lock(mutex_);
        changes = edit(state_);
        if (!changes.empty())
            ++state_.generation;
    }
    if (changes.empty())
        return;
    changed_.notify_all();
    notify(changes);
}

void ScreenModel::notify(const std::vector<ScreenChange>& changes) {
    std::vector<std::shared_ptr<Observer>> observers;
    {
        std::lock_guard lock(observerMutex_);
        for (auto& [id, observer] : observers_)
            observers.push_back(observer);
    }
    for (ScreenChange change : changes) {
        for (auto& observer : observers)
            (*observer)(change);
    }
}

void ScreenModel::key(int action, int keyCode, int metaState) {
    using namespace keycode;
    if (action != 0)
        return;  // the notes app acts on key down
    bool ctrl = (metaState & kMetaCtrl) != 0;
    if (keyCode == kPaste || (ctrl && keyCode == kV)) {
        apply([](ScreenSnapshot& s) -> std::vector<ScreenChange> {
            if (s.clipboard.empty())
                return {};
            appendText(s.text, s.clipboard);
            return {ScreenChange::Text};
        });
        return;
    }
    if (keyCode == kCopy || keyCode == kCut || (ctrl && (keyCode == kC || keyCode == kX))) {
        copyText(keyCode == kCut || keyCode == kX);
        return;
    }
    apply([&](ScreenSnapshot& s) -> std::vector<ScreenChange> {
        switch (keyCode) {
            case kHome:
            case kBack:
                if (s.page == ScreenPage::Home)
                    return {};
                s.page = ScreenPage::Home;
                return {ScreenChange::Other};
            case kPower:
                s.awake = !s.awake;
                return {ScreenChange::Other};
            case kWakeUp:
            case kSleep:
                if (s.awake == (keyCode == kWakeUp))
                    return {};
                s.awake = keyCode == kWakeUp;
                return {ScreenChange::Other};
            case kDel:
                if (s.text.empty())
                    return {};
                dropLastCharacter(s.text);
                return {ScreenChange::Text};
            default:
                break;
        }
        char c = ctrl ? 0 : typedCharacter(keyCode, (metaState & kMetaShift) != 0);
        if (c == 0)
            return {};
        appendText(s.text, std::string(1, c));
        return {ScreenChange::Text};
    });
}

void ScreenModel::insertText(const std::string& text) {
    apply([&](ScreenSnapshot& s) -> std::vector<ScreenChange> {
        if (text.empty())
            return {};
        appendText(s.text, text);
        return {ScreenChange::Text};
    });
}

void ScreenModel::touch(int action, int64_t pointerId, int x, int y, int frameWidth,
                        int frameHeight) {
    if (frameWidth <= 0 || frameHeight <= 0 || x < 0 || y < 0 || x >= frameWidth ||
        y >= frameHeight)
        return;
    apply([&](ScreenSnapshot& s) -> std::vector<ScreenChange> {
        VideoSize display = s.displaySize();
        TouchDot dot{static_cast<int>(int64_t{x} * display.width / frameWidth),
                     static_cast<int>(int64_t{y} * display.height / frameHeight), pointerId};
        if (action == 1)
            return {};  // lifting a finger leaves the dot where it was
        s.dots.push_back(dot);
        if (s.dots.size() > kMaxDots)
            s.dots.erase(s.dots.begin());
        if (action == 0)
            s.page = ScreenPage::Notes;  // a tap on the launcher opens the notes app
        return {ScreenChange::Other};
    });
}

void ScreenModel::scroll(int verticalFixedPoint) {
    // 0x8000 is 16 steps: one step is 2048.
    int steps = verticalFixedPoint / 2048;
    apply([&](ScreenSnapshot& s) -> std::vector<ScreenChange> {
        if (steps == 0)
            return {};
        s.scrollSteps += steps;
        return {ScreenChange::Other};
    });
}

void ScreenModel::backOrScreenOn(int action) {
    if (action != 0)
        return;
    apply([](ScreenSnapshot& s) -> std::vector<ScreenChange> {
        if (!s.awake) {
            s.awake = true;  // a sleeping phone wakes instead of going back
            return {ScreenChange::Other};
        }
        if (s.page == ScreenPage::Home)
            return {};
        s.page = ScreenPage::Home;
        return {ScreenChange::Other};
    });
}

std::string ScreenModel::copyText(bool cut, bool announce) {
    std::string clipboard;
    apply([&](ScreenSnapshot& s) -> std::vector<ScreenChange> {
        std::vector<ScreenChange> changes;
        if (!s.text.empty()) {
            s.clipboard = s.text;
            changes.push_back(announce ? ScreenChange::PhoneClipboard : ScreenChange::Clipboard);
            if (cut) {
                s.text.clear();
                changes.push_back(ScreenChange::Text);
            }
        }
        clipboard = s.clipboard;
        return changes;
    });
    return clipboard;
}

void ScreenModel::setClipboard(const std::string& text, bool paste) {
    apply([&](ScreenSnapshot& s) -> std::vector<ScreenChange> {
        std::vector<ScreenChange> changes;
        if (s.clipboard != text) {
            s.clipboard = text;
            changes.push_back(ScreenChange::Clipboard);
        }
        if (paste && !text.empty()) {
            appendText(s.text, text);
            changes.push_back(ScreenChange::Text);
        }
        return changes;
    });
}

void ScreenModel::phoneCopy(const std::string& text) {
    apply([&](ScreenSnapshot& s) -> std::vector<ScreenChange> {
        s.clipboard = text;
        return {ScreenChange::PhoneClipboard};
    });
}

void ScreenModel::setText(const std::string& text) {
    apply([&](ScreenSnapshot& s) -> std::vector<ScreenChange> {
        if (s.text == text)
            return {};
        s.text = text;
        return {ScreenChange::Text};
    });
}

void ScreenModel::setDisplayPower(bool on) {
    apply([&](ScreenSnapshot& s) -> std::vector<ScreenChange> {
        if (s.displayPower == on)
            return {};
        s.displayPower = on;
        return {ScreenChange::DisplayPower};
    });
}

void ScreenModel::rotateDevice() {
    apply([](ScreenSnapshot& s) -> std::vector<ScreenChange> {
        s.rotation = isLandscape(s.rotation) ? 0 : 1;
        return {ScreenChange::Rotation};
    });
}

void ScreenModel::setRotation(int rotation) {
    apply([&](ScreenSnapshot& s) -> std::vector<ScreenChange> {
        if (rotation < 0 || rotation > 3 || s.rotation == rotation)
            return {};
        s.rotation = rotation;
        return {ScreenChange::Rotation};
    });
}

void ScreenModel::setStill(bool still) {
    apply([&](ScreenSnapshot& s) -> std::vector<ScreenChange> {
        if (s.still == still)
            return {};
        s.still = still;
        return {ScreenChange::Still};
    });
}

void ScreenModel::setAwake(bool awake) {
    apply([&](ScreenSnapshot& s) -> std::vector<ScreenChange> {
        if (s.awake == awake)
            return {};
        s.awake = awake;
        return {ScreenChange::Other};
    });
}

std::string ScreenModel::clipboard() const {
    std::lock_guard lock(mutex_);
    return state_.clipboard;
}

void ScreenModel::waitForChange(uint64_t seen, std::chrono::steady_clock::time_point deadline,
                                std::stop_token stop, const std::function<bool()>& wake) {
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, stop, deadline,
                        [&] { return state_.generation != seen || (wake && wake()); });
}

void ScreenModel::wakeUp() {
    // Taking the lock orders the caller's flag before the waiter's check.
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
}

int ScreenModel::addObserver(Observer observer) {
    std::lock_guard lock(observerMutex_);
    int id = nextObserverId_++;
    observers_.emplace(id, std::make_shared<Observer>(std::move(observer)));
    return id;
}

void ScreenModel::removeObserver(int id) {
    std::lock_guard lock(observerMutex_);
    observers_.erase(id);
}

}  // namespace zelvo::sim
