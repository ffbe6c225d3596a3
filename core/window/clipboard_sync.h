#pragma once

#include <QMetaObject>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/window/clipboard_memory.h"

class QMimeData;

namespace zelvo {

class PhoneWindowHost;

// Password managers mark what they copy with this MIME entry set to
// "secret"; such a text is pasted when the user asks for it and never sent
// to a phone on its own.
bool isPrivateClipboardContent(const QMimeData* data);

// The PC clipboard's plain text in the form phones get: cut at the first NUL,
// every CR directly before an LF removed. Nothing when there is no text, the
// text is empty, or (unless includePrivate) the content is private.
std::optional<std::string> readPcText(bool includePrivate);

// A phone's clipboard text made safe for the PC: invalid UTF-8 sequences
// become U+FFFD and the text ends at its first NUL, which is how the PC side
// reads it back (so the echo check compares like with like).
std::string phoneTextForPc(const std::string& raw);

// Texts the phone announced, waiting for the window's thread. Filled by the
// control channel's receiver, drained on the GUI thread. It holds at most
// kMaxTexts (the oldest give way): under a flood only the newest texts can
// still matter, and memory stays bounded.
class PhoneClipboardQueue {
  public:
    static constexpr std::size_t kMaxTexts = 32;

    // Any thread. True when the queue was idle: the caller then posts one
    // drain to the window's thread (later pushes ride on that drain).
    bool push(std::string text);
    // GUI thread: every waiting text, oldest first; the next push posts again.
    std::vector<std::string> takeAll();

  private:
    std::mutex lock_;
    std::deque<std::string> texts_;
    bool drainPosted_ = false;
};

// Clipboard sync of one phone window, both ways, on the GUI thread:
// - a PC clipboard change (any program's copy) is sent to the phone with the
//   paste flag off, unless it is private, too long for the message, already
//   the last synced text, or the phone is not connected;
// - the phone's texts go on the PC clipboard as they came (line feeds kept),
//   unless they echo the last synced text or a character typed through the
//   phone's clipboard.
// Each transfer is reported to the session. While the "portapapeles" option
// is off neither direction runs and the phone's texts are dropped.
class ClipboardSync {
  public:
    ClipboardSync(PhoneWindowHost& host, ClipboardMemory& memory);
    ~ClipboardSync();
    ClipboardSync(const ClipboardSync&) = delete;
    ClipboardSync& operator=(const ClipboardSync&) = delete;

    // The PC clipboard changed (its own writes included).
    void pcClipboardChanged();
    // Texts the phone announced, oldest first. Of one batch only the final
    // outcome goes on the PC clipboard: a text the next one replaces at once
    // would only flicker there.
    void phoneTexts(const std::vector<std::string>& texts);

  private:
    PhoneWindowHost& host_;
    ClipboardMemory& memory_;
    QMetaObject::Connection listening_;
};

}  // namespace zelvo
