#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <qrcodegen/qrcodegen.hpp>

#include "app/services/pairing_flow.h"

class QVBoxLayout;

namespace zelvo::app {

class PhonesService;

// A QR code on a 200 × 200 white rounded square with a 14 margin.
class QrDrawing : public QWidget {
  public:
    explicit QrDrawing(QWidget* parent = nullptr);
    void setPayload(const QString& text);  // re-encodes only when it changes
    const QString& text() const { return text_; }
    // The symbol drawn: level M, smallest version that holds the text.
    static qrcodegen::QrCode encode(const QString& text);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString text_;
    std::unique_ptr<qrcodegen::QrCode> qr_;
};

// The ways to connect a phone: USB steps, or Wi-Fi pairing by QR code or code.
class ConnectOptions : public QWidget {
  public:
    ConnectOptions(PhonesService& phones, bool wifi, QWidget* parent = nullptr);
    ~ConnectOptions() override;

    void refresh();  // redraws from the pairing and the phones service
    void pickTab(bool wifi);
    bool onWifi() const { return wifi_; }
    PairingFlow* pairingFlow() const { return pairingFlow_.get(); }

  private:
    void newPairingFlow();
    void refreshContent();
    void showForm();
    QWidget* steps(const std::array<std::pair<QString, QString>, 3>& list);
    QWidget* wifiBlock();
    void addWifiNotes(QVBoxLayout* v);

    PhonesService& phones_;
    bool wifi_;
    bool form_ = false;
    std::unique_ptr<PairingFlow> pairingFlow_;
    QPointer<QLineEdit> address_;
    QPointer<QLineEdit> code_;
    QVBoxLayout* body_;
    QWidget* content_ = nullptr;
    QPointer<QWidget> formCard_;  // the six-digit form, while shown
};

// The "Agregar teléfono" dialog: the connect block on the Wi-Fi tab.
void addPhone(QWidget* screen, PhonesService& phones);

}  // namespace zelvo::app
