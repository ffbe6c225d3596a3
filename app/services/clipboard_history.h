#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace zelvo::app {

// One clipboard-history entry.
struct Copia {
    QString texto;
    bool desdePc = false;
    QString telefono;
    QDateTime hora;
    bool enlace() const;
};

inline constexpr int kMaxCopias = 50;

// Adds `c` at the front of the newest-first history: a PC copy that repeats a
// phone copy of the last five seconds is that copy coming back and is dropped;
// otherwise older entries with the same text and origin give way. Returns
// whether the history changed.
bool sumarCopia(QList<Copia>& copias, const Copia& c);

// The texts copied between the PC and the phones, newest first, while the
// setting "historial" keeps them.
class ClipboardHistory {
  public:
    const QList<Copia>& entries() const { return entries_; }
    bool add(const Copia& c) { return sumarCopia(entries_, c); }
    void clear() { entries_.clear(); }

  private:
    QList<Copia> entries_;
};

}  // namespace zelvo::app
