#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace zelvo::app {

// One clipboard-history entry.
struct ClipboardEntry {
    QString text;
    bool fromPc = false;
    QString phone;
    QDateTime time;
    bool link() const;
};

inline constexpr int kMaxEntries = 50;

// Adds `c` at the front of the newest-first history: a PC copy that repeats a
// phone copy of the last five seconds is that copy coming back and is dropped;
// otherwise older entries with the same text and origin give way. Returns
// whether the history changed.
bool addEntry(QList<ClipboardEntry>& entries, const ClipboardEntry& c);

// The texts copied between the PC and the phones, newest first, while the
// setting "historial" keeps them.
class ClipboardHistory {
  public:
    const QList<ClipboardEntry>& entries() const { return entries_; }
    bool add(const ClipboardEntry& c) { return addEntry(entries_, c); }
    void clear() { entries_.clear(); }

  private:
    QList<ClipboardEntry> entries_;
};

}  // namespace zelvo::app
