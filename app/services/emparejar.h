#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace zelvo::app {

enum class PasoQr { esperando, vinculando, conectando, listo, error };

// One line of `adb mdns services`.
struct ServicioMdns {
    QString nombre;
    QString tipo;  // _adb-tls-pairing._tcp, _adb-tls-connect._tcp
    QString ip;
    int puerto = 0;
    QString destino() const { return ip + ":" + QString::number(puerto); }
};

QList<ServicioMdns> leerMdns(const QString& texto);

// One wireless-debugging pairing attempt: by QR code (the phone announces our
// random service name over mDNS and we pair with the random password) or by a
// typed address and six-digit code; then adb is connected to the phone.
//
// The name and password come from the system's secure generator, live only in
// this object and are never logged. The password does travel on the command
// line of `adb pair`, which is the only way adb accepts it.
class Emparejador : public QObject {
    Q_OBJECT
  public:
    explicit Emparejador(std::function<void()> alCambiar, QObject* parent = nullptr);
    ~Emparejador() override;

    void empezar();  // the 1 s mDNS watch for the QR code
    void cerrar();   // the user left: no more callbacks, running steps stop

    QString textoQr() const;
    const QString& nombre() const { return nombre_; }
    PasoQr paso() const { return paso_; }
    const QString& error() const { return error_; }

    QCoro::Task<> conCodigo(QString direccion, QString codigo);

    static constexpr int kRondasConexion = 12;

  private:
    QCoro::Task<> mirar();
    QCoro::Task<> vincular(QString destino, QString clave);
    QCoro::Task<QString> adb(QStringList args, int segundos = 15);
    void poner(PasoQr paso, const QString& texto = {});

    QString nombre_;
    QString clave_;
    PasoQr paso_ = PasoQr::esperando;
    QString error_;
    bool ocupado_ = false;
    bool cerrado_ = false;
    QTimer reloj_;
    std::function<void()> alCambiar_;
};

}  // namespace zelvo::app
