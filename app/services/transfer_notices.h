#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

#include "app/services/transfers.h"

namespace zelvo::app {

// Reports transfers inside the phone windows: a progress notice per running
// job at most every 500 ms ("Enviando 40 % · faltan 3"), and one summary per
// phone when its batch ends ("3 archivos en Descargas del teléfono",
// "App instalada: x.apk", "Error: …", "Cancelado").
class TransferNotices : public QObject {
  public:
    // `send` shows a text in the window of the phone with that serial.
    using Sender = std::function<void(const QString& serial, const QString& text)>;
    TransferNotices(Transfers& transfers, Sender send, QObject* parent = nullptr);

    // The texts, for whoever shows them elsewhere.
    static QString progressText(const Transfer& t, int pendingOfPhone);
    static QString placeText(const Transfer& t);

  private:
    void onChanged();
    void onFinished(const TransferPtr& t);
    int pending(const QString& serial) const;

    Transfers& transfers_;
    Sender send_;
    QHash<QString, int> finishedCount_;
    QHash<QString, QString> lastError_;
    QElapsedTimer lastProgress_;  // invalid until the first progress notice
};

}  // namespace zelvo::app
