#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace zelvo::app {

enum class QrStep { waiting, pairing, connecting, ready, error };

// One line of `adb mdns services`.
struct MdnsService {
    QString name;
    QString type;  // _adb-tls-pairing._tcp, _adb-tls-connect._tcp
    QString ip;
    int port = 0;
    QString target() const { return ip + ":" + QString::number(port); }
};

QList<MdnsService> readMdns(const QString& text);

// One wireless-debugging pairing attempt: by QR code (the phone announces our
// random service name over mDNS and we pair with the random password) or by a
// typed address and six-digit code; then adb is connected to the phone.
//
// The name and password come from the system's secure generator, live only in
// this object and are never logged. The password does travel on the command
// line of `adb pair`, which is the only way adb accepts it.
class PairingFlow : public QObject {
    Q_OBJECT
  public:
    explicit PairingFlow(std::function<void()> onChange, QObject* parent = nullptr);
    ~PairingFlow() override;

    void start();  // the 1 s mDNS watch for the QR code
    void close();  // the user left: no more callbacks, running steps stop

    QString qrText() const;
    const QString& name() const { return name_; }
    QrStep step() const { return step_; }
    const QString& error() const { return error_; }

    QCoro::Task<> withCode(QString address, QString code);

    static constexpr int kConnectRounds = 12;

  private:
    QCoro::Task<> look();
    QCoro::Task<> pair(QString target, QString key);
    QCoro::Task<QString> adb(QStringList args, int seconds = 15, QByteArray input = {});
    void put(QrStep step, const QString& text = {});

    QString name_;
    QString key_;
    QrStep step_ = QrStep::waiting;
    QString error_;
    bool busy_ = false;
    bool closed_ = false;
    QTimer ticker_;
    std::function<void()> onChange_;
};

}  // namespace zelvo::app
