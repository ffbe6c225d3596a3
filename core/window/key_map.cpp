#include "core/window/key_map.h"

#include <Qt>
#include <algorithm>
#include <array>

namespace zelvo::keys {
namespace {

// Keys that have their own Android code; letters, digits and function keys
// follow from their virtual-key ranges.
struct NamedKey {
    int qtKey;
    uint8_t vk;
    int32_t android;  // 0: accepted as a shortcut key only
};

constexpr std::array kNamedKeys{
    NamedKey{Qt::Key_Backspace, 0x08, 67}, NamedKey{Qt::Key_Tab, 0x09, 61},
    NamedKey{Qt::Key_Backtab, 0x09, 61},   NamedKey{Qt::Key_Return, 0x0D, 66},
    NamedKey{Qt::Key_Enter, 0x0D, 66},     NamedKey{Qt::Key_Escape, kVkEscape, 111},
    NamedKey{Qt::Key_Space, 0x20, 0},      NamedKey{Qt::Key_PageUp, 0x21, 92},
    NamedKey{Qt::Key_PageDown, 0x22, 93},  NamedKey{Qt::Key_End, 0x23, 123},
    NamedKey{Qt::Key_Home, 0x24, 122},     NamedKey{Qt::Key_Left, 0x25, 21},
    NamedKey{Qt::Key_Up, 0x26, 19},        NamedKey{Qt::Key_Right, 0x27, 22},
    NamedKey{Qt::Key_Down, 0x28, 20},      NamedKey{Qt::Key_Insert, 0x2D, 124},
    NamedKey{Qt::Key_Delete, 0x2E, 112},   NamedKey{Qt::Key_Menu, 0x5D, 82},
};

constexpr uint8_t kVkF1 = 0x70, kVkF12 = 0x7B;

bool isLetter(uint8_t vk) {
    return vk >= 'A' && vk <= 'Z';
}
bool isDigit(uint8_t vk) {
    return vk >= '0' && vk <= '9';
}
bool isFunctionKey(uint8_t vk) {
    return vk >= kVkF1 && vk <= kVkF12;
}

}  // namespace

uint8_t virtualKey(int qtKey) {
    // Qt's letter and digit keys carry their ASCII value, like virtual keys.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return static_cast<uint8_t>(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return static_cast<uint8_t>(kVkF1 + (qtKey - Qt::Key_F1));
    const auto* named = std::find_if(kNamedKeys.begin(), kNamedKeys.end(),
                                     [qtKey](const NamedKey& k) { return k.qtKey == qtKey; });
    return named == kNamedKeys.end() ? 0 : named->vk;
}

int32_t androidKey(uint8_t vk, bool ctrlOnly) {
    if (isFunctionKey(vk))
        return vk + 19;  // F1 131 ... F12 142
    if (isLetter(vk))
        return ctrlOnly ? vk - 36 : 0;  // A 29 ... Z 54
    if (isDigit(vk))
        return ctrlOnly ? vk - 41 : 0;  // 0 7 ... 9 16
    const auto* named = std::find_if(kNamedKeys.begin(), kNamedKeys.end(),
                                     [vk](const NamedKey& k) { return k.vk == vk; });
    return named == kNamedKeys.end() ? 0 : named->android;
}

int32_t metaState(bool ctrl, bool shift) {
    return (ctrl ? 0x3000 : 0) | (shift ? 0x41 : 0);
}

uint32_t shortcutCode(uint8_t vk, bool ctrl, bool shift) {
    return (shift ? kShortcutShift : 0) | (ctrl ? kShortcutCtrl : 0) | vk;
}

int shortcutSlot(const ShortcutCodes& codes, uint32_t code) {
    const auto* found = std::find(codes.begin(), codes.end(), code);
    return found == codes.end() ? -1 : static_cast<int>(found - codes.begin());
}

QString shortcutText(uint32_t code) {
    QString text;
    if (code & kShortcutCtrl)
        text += QStringLiteral("Ctrl+");
    if (code & kShortcutShift)
        text += QStringLiteral("Shift+");
    const auto vk = static_cast<uint8_t>(code & 0xFF);
    if (isFunctionKey(vk))
        text += QStringLiteral("F%1").arg(vk - 0x6F);
    else
        text += QChar(vk);
    return text;
}

}  // namespace zelvo::keys
