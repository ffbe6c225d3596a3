#include "app/services/clipboard_history.h"

#include <QRegularExpression>

namespace zelvo::app {

bool ClipboardEntry::link() const {
    static const QRegularExpression url(R"(^https?://\S+\z)");
    return url.match(text.trimmed()).hasMatch();
}

bool addEntry(QList<ClipboardEntry>& entries, const ClipboardEntry& c) {
    if (c.fromPc) {
        for (const ClipboardEntry& other : entries) {
            if (!other.fromPc && other.text == c.text && other.time.secsTo(c.time) < 5) {
                return false;
            }
        }
    }
    entries.removeIf([&c](const ClipboardEntry& other) {
        return other.text == c.text && other.fromPc == c.fromPc;
    });
    entries.prepend(c);
    while (entries.size() > kMaxEntries) {
        entries.removeLast();
    }
    return true;
}

}  // namespace zelvo::app
