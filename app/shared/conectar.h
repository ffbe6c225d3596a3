#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <qrcodegen/qrcodegen.hpp>

#include "app/services/emparejar.h"

class QVBoxLayout;

namespace zelvo::app {

class Telefonos;

// A QR code on a 200 × 200 white rounded square with a 14 margin.
class DibujoQr : public QWidget {
  public:
    explicit DibujoQr(QWidget* parent = nullptr);
    void setTexto(const QString& texto);  // re-encodes only when it changes
    const QString& texto() const { return texto_; }
    // The symbol drawn: level M, smallest version that holds the text.
    static qrcodegen::QrCode codificar(const QString& texto);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString texto_;
    std::unique_ptr<qrcodegen::QrCode> qr_;
};

// The ways to connect a phone: USB steps, or Wi-Fi pairing by QR code or code.
class FormasDeConectar : public QWidget {
  public:
    FormasDeConectar(Telefonos& telefonos, bool wifi, QWidget* parent = nullptr);
    ~FormasDeConectar() override;

    void actualizar();  // redraws from the pairing and the phones service
    void elegirPestana(bool wifi);
    bool enWifi() const { return wifi_; }
    Emparejador* emparejador() const { return emparejador_.get(); }

  private:
    void nuevoEmparejador();
    QWidget* pasos(const std::array<std::pair<QString, QString>, 3>& lista);
    QWidget* bloqueWifi();

    Telefonos& telefonos_;
    bool wifi_;
    bool formulario_ = false;
    std::unique_ptr<Emparejador> emparejador_;
    QPointer<QLineEdit> direccion_;
    QPointer<QLineEdit> codigo_;
    QVBoxLayout* cuerpo_;
    QWidget* contenido_ = nullptr;
};

// The "Agregar teléfono" dialog: the connect block on the Wi-Fi tab.
void agregarTelefono(QWidget* pantalla, Telefonos& telefonos);

}  // namespace zelvo::app
