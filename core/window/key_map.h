#pragma once

#include <QString>
#include <cstdint>

#include "core/session/session_window.h"

namespace zelvo::keys {

// Android key codes sent by the window itself (toolbar and shortcuts).
inline constexpr int32_t kAndroidHome = 3;
inline constexpr int32_t kAndroidVolumeUp = 24;
inline constexpr int32_t kAndroidVolumeDown = 25;
inline constexpr int32_t kAndroidAppSwitch = 187;
inline constexpr int32_t kAndroidPaste = 279;

// Windows virtual-key codes that the window's own logic names. Shortcut
// codes are stored with these values, so every key is first translated to
// its virtual key.
inline constexpr uint8_t kVkEscape = 0x1B;
inline constexpr uint8_t kVkC = 0x43;
inline constexpr uint8_t kVkV = 0x56;
inline constexpr uint8_t kVkX = 0x58;

inline constexpr uint32_t kShortcutCtrl = 0x100;
inline constexpr uint32_t kShortcutShift = 0x200;

// The virtual-key code of a Qt key (QKeyEvent::key()), 0 for keys the
// window neither forwards nor accepts as shortcuts.
// Qt::Key_R -> 0x52, Qt::Key_Backspace -> 0x08, Qt::Key_F11 -> 0x7A.
uint8_t virtualKey(int qtKey);

// The Android key code a key-down of vk sends, 0 when the key is not sent
// as a key event (it arrives as a character, or not at all). Letters and
// digits are sent only with Ctrl held and Alt not held (ctrlOnly).
// 0x08 -> 67 (DEL); 0x52 with ctrlOnly -> 46 (R); 0x52 alone -> 0.
int32_t androidKey(uint8_t vk, bool ctrlOnly);

// Meta state of key events: Ctrl on + left Ctrl (0x3000), Shift on + left
// Shift (0x41). Alt is never reported.
int32_t metaState(bool ctrl, bool shift);

// Shortcut code of a key press: vk | 0x100 with ctrl | 0x200 with shift.
uint32_t shortcutCode(uint8_t vk, bool ctrl, bool shift);

// The first slot holding code, or -1.
int shortcutSlot(const ShortcutCodes& codes, uint32_t code);

// How a shortcut is shown in tooltips: 0x152 -> "Ctrl+R", 0x7A -> "F11",
// 0x352 -> "Ctrl+Shift+R".
QString shortcutText(uint32_t code);

}  // namespace zelvo::keys
