#pragma once

#include <QWidget>

#include "app/services/transfers.h"

class QVBoxLayout;

namespace zelvo::app {

// The transfer list of the Files and Photos screens, in a card: a header with
// the pending count and "Limpiar lista", then one row per transfer (pending
// ones oldest first, then the ended ones newest first) with its name,
// direction, progress bar, state text and a cancel button while pending.
// Rebuilt on every change of the transfer service.
class TransferPanel : public QWidget {
  public:
    explicit TransferPanel(Transfers& transfers, QWidget* parent = nullptr);

    // The state text of a row: "En espera", "40 % · 2 MB/s", "Instalando…",
    // "Listo" / "Instalada", the error text, "Cancelado".
    static QString stateText(const Transfer& t);

  private:
    // Rebuilds on the next turn of the event loop (once for many changes), so
    // that a row's own button is never deleted while it handles its click.
    void rebuildLater();
    void rebuild();
    QWidget* row(const TransferPtr& t);

    Transfers& transfers_;
    QVBoxLayout* content_;
    bool rebuildQueued_ = false;
};

}  // namespace zelvo::app
