#include "app/services/transfer_notices.h"

#include <algorithm>
#include <cmath>

namespace zelvo::app {

TransferNotices::TransferNotices(Transfers& transfers, Sender send, QObject* parent)
    : QObject(parent), transfers_(transfers), send_(std::move(send)) {
    connect(&transfers_, &Transfers::changed, this, &TransferNotices::onChanged);
    connect(&transfers_, &Transfers::finished, this, &TransferNotices::onFinished);
}

int TransferNotices::pending(const QString& serial) const {
    int n = 0;
    for (const TransferPtr& t : transfers_.list()) {
        n += t->serial == serial && t->active() ? 1 : 0;
    }
    return n;
}

QString TransferNotices::progressText(const Transfer& t, int pendingOfPhone) {
    if (t.state == TransferState::installing) {
        return "Instalando " + t.name() + "… Si el teléfono pregunta, acepta.";
    }
    const double percent =
        t.total == 0 ? 0.0 : std::clamp(100.0 * double(t.done) / double(t.total), 0.0, 100.0);
    QString text = QString(t.toPhone ? "Enviando" : "Copiando") + " " +
                   QString::number(std::lround(percent)) + " %";
    if (pendingOfPhone >= 2) {
        text += " · faltan " + QString::number(pendingOfPhone);
    }
    return text;
}

QString TransferNotices::placeText(const Transfer& t) {
    if (!t.toPhone) {
        return " en el PC";
    }
    const qsizetype cut = t.target.lastIndexOf('/');
    const QString folder = cut < 0 ? QString() : t.target.left(cut);
    if (folder == Transfers::kDownloadFolder) {
        return " en Descargas del teléfono";
    }
    if (folder == Transfers::kGalleryFolder) {
        return " en la Galería, álbum Zelvo Mirror";
    }
    return " en el teléfono";
}

void TransferNotices::onChanged() {
    if (lastProgress_.isValid() && lastProgress_.elapsed() < 500) {
        return;
    }
    lastProgress_.start();
    for (const TransferPtr& t : transfers_.list()) {
        if (t->state == TransferState::copying || t->state == TransferState::installing) {
            send_(t->serial, progressText(*t, pending(t->serial)));
        }
    }
}

void TransferNotices::onFinished(const TransferPtr& t) {
    if (t->state == TransferState::done) {
        finishedCount_[t->serial] += 1;
    } else if (t->state == TransferState::failed) {
        lastError_[t->serial] = t->error;
    }
    if (pending(t->serial) > 0) {
        return;  // one summary per batch
    }
    const int count = finishedCount_.take(t->serial);
    const QString error = lastError_.take(t->serial);
    QString text;
    if (!error.isEmpty()) {
        text = "Error: " + error;
    } else if (count == 0) {
        text = "Cancelado";
    } else if (count == 1 && t->isApk) {
        text = "App instalada: " + t->name();
    } else {
        text = QString::number(count) + " " + (count == 1 ? "archivo" : "archivos") + placeText(*t);
    }
    send_(t->serial, text);
}

}  // namespace zelvo::app
