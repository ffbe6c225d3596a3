#include "core/window/clipboard_sync.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <chrono>

#include "core/session/control_channel.h"
#include "core/session/session_window.h"
#include "core/window/window_log.h"

namespace zelvo {
namespace {

// The text up to its first NUL, as the PC side reads clipboard texts.
QString beforeFirstNul(QString text) {
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

}  // namespace

bool isPrivateClipboardContent(const QMimeData* data) {
    return data != nullptr && data->data(QStringLiteral("x-kde-passwordManagerHint")) == "secret";
}

std::optional<std::string> readPcText(bool includePrivate) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (data == nullptr || !data->hasText())
        return std::nullopt;
    if (!includePrivate && isPrivateClipboardContent(data))
        return std::nullopt;
    QString text = beforeFirstNul(data->text());
    // Texts from Windows programs (under Wine or in a VM) end lines in CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.isEmpty())
        return std::nullopt;
    return text.toStdString();
}

std::string phoneTextForPc(const std::string& raw) {
    const QString text =
        QString::fromUtf8(QByteArrayView(raw.data(), static_cast<qsizetype>(raw.size())));
    return beforeFirstNul(text).toStdString();
}

// ---- PhoneClipboardQueue ----

bool PhoneClipboardQueue::push(std::string text) {
    std::lock_guard guard(lock_);
    if (texts_.size() >= kMaxTexts)
        texts_.pop_front();
    texts_.push_back(std::move(text));
    const bool post = !drainPosted_;
    drainPosted_ = true;
    return post;
}

std::vector<std::string> PhoneClipboardQueue::takeAll() {
    std::lock_guard guard(lock_);
    std::vector<std::string> out(std::make_move_iterator(texts_.begin()),
                                 std::make_move_iterator(texts_.end()));
    texts_.clear();
    drainPosted_ = false;
    return out;
}

// ---- ClipboardSync ----

ClipboardSync::ClipboardSync(PhoneWindowHost& host, ClipboardMemory& memory)
    : host_(host), memory_(memory) {
    ZELVO_ASSERT_GUI_THREAD(lcWindow);
    listening_ = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged,
                                  [this] { pcClipboardChanged(); });
}

ClipboardSync::~ClipboardSync() {
    QObject::disconnect(listening_);
}

void ClipboardSync::pcClipboardChanged() {
    if (!host_.clipboardSyncEnabled())
        return;
    const std::optional<std::string> text = readPcText(false);
    if (!text) {
        memory_.lastSynced.clear();
        return;
    }
    // Our own write of a phone text, or a text the phone already holds.
    if (*text == memory_.lastSynced)
        return;
    // While the phone is away the text stays unsynced and goes with the next
    // change after the reconnection. A text too long for the message is not
    // sent at all.
    ControlChannel& control = host_.control();
    if (!control.running() || !control.sendSetClipboard(*text, false))
        return;
    memory_.lastSynced = *text;
    memory_.privateDigest.clear();
    host_.clipboardCopied(ClipboardOrigin::pc, *text);
}

void ClipboardSync::phoneTexts(const std::vector<std::string>& texts) {
    const bool enabled = host_.clipboardSyncEnabled();
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::string> copies;
    for (const std::string& raw : texts) {
        std::string text = phoneTextForPc(raw);
        if (text.empty())
            continue;
        // Remembered even with sync off: it is what the phone holds, and what
        // the restore after a typed character puts back.
        if (memory_.phoneReported(text, now) && enabled)
            copies.push_back(std::move(text));
    }
    if (copies.empty() || !enabled)
        return;
    // The PC clipboard takes the newest; the write comes back as a PC
    // clipboard change, which equals the last synced text and goes nowhere.
    // Every copy is reported, in order, so the history misses none.
    QGuiApplication::clipboard()->setText(QString::fromStdString(copies.back()),
                                          QClipboard::Clipboard);
    for (std::string& text : copies)
        host_.clipboardCopied(ClipboardOrigin::phone, std::move(text));
}

}  // namespace zelvo
