#pragma once

#include <QByteArray>
#include <chrono>
#include <string>

namespace zelvo {

// What the window remembers about the phone's clipboard, so neither direction
// of clipboard sync echoes texts back and the restore after a character typed
// through the phone's clipboard brings back what the phone held. Owned by the
// window, used on the GUI thread only.
struct ClipboardMemory {
    // The last text known to be on the phone's clipboard (and, when it came
    // from the PC, on both); empty when unknown. Never a private text.
    std::string lastSynced;
    // The last character typed through the phone's clipboard; the phone
    // reports it back, which must not count as its clipboard before the
    // guard passes.
    std::string lastInjected;
    std::chrono::steady_clock::time_point injectionGuardUntil{};
    // The SHA-256 of the last private text pasted, to recognise the phone's
    // echo of it without keeping the text.
    QByteArray privateDigest;

    // The phone reported its clipboard: remember it, unless it is the echo of
    // an injected character (within the guard) or of a private paste. True
    // when the text is news: remembered now and not already the last synced.
    bool phoneReported(const std::string& text, std::chrono::steady_clock::time_point now);
};

// The digest ClipboardMemory keeps of a private text.
QByteArray privateTextDigest(const std::string& text);

}  // namespace zelvo
