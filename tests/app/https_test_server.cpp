#include "tests/app/https_test_server.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

namespace zelvo::app::test {

namespace {

bool openssl(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("openssl"), arguments);
    return process.waitForFinished(30000) && process.exitCode() == 0;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TestAuthority TestAuthority::make(const QString& folder) {
    const QString ca = folder + "/ca", server = folder + "/server";
    QFile extensions(folder + "/san.cnf");
    if (extensions.open(QIODevice::WriteOnly))
        extensions.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n");
    extensions.close();
    const bool made =
        openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                 "/CN=Zelvo test authority", "-keyout", ca + ".key", "-out", ca + ".pem"}) &&
        openssl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout",
                 server + ".key", "-out", server + ".csr"}) &&
        openssl({"x509", "-req", "-in", server + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
                 "-CAcreateserial", "-days", "2", "-extfile", folder + "/san.cnf", "-out",
                 server + ".pem"});
    TestAuthority tls;
    if (!made)
        return tls;
    tls.authority = QSslCertificate(readFile(ca + ".pem"));
    tls.certificate = QSslCertificate(readFile(server + ".pem"));
    tls.key = QSslKey(readFile(server + ".key"), QSsl::Rsa);
    return tls;
}

HttpsTestServer::HttpsTestServer(const TestAuthority& tls) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(tls.certificate);
    config.setPrivateKey(tls.key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients show no certificate
    server_.setSslConfiguration(config);
    connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection())) {
            socket->setParent(this);
            auto request = std::make_shared<QByteArray>();
            connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
                *request += socket->readAll();
                const qsizetype end = request->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QList<QByteArray> line = request->left(request->indexOf("\r\n")).split(' ');
                request->clear();
                serve(socket, line.value(1));
            });
        }
    });
    server_.listen(QHostAddress::LocalHost, 0);
}

void HttpsTestServer::serve(QSslSocket* socket, const QByteArray& path) {
    ++served_[path];
    const Answer answer = answers_.value(path, Answer::withStatus(404, "no"));
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
    if (!answer.location.isEmpty())
        head += "Location: " + answer.location + "\r\n";
    head += "Content-Length: " + QByteArray::number(answer.body.size()) +
            "\r\nConnection: close\r\n\r\n";
    socket->write(head);
    QByteArray body = answer.stallAfter >= 0 ? answer.body.left(answer.stallAfter) : answer.body;
    const qsizetype step = std::max<qsizetype>(1, body.size() / std::max(1, answer.chunks));
    auto send = std::make_shared<std::function<void(qsizetype)>>();
    *send = [socket, body, step, answer, send](qsizetype at) {
        if (at >= body.size()) {
            if (answer.stallAfter < 0)
                socket->disconnectFromHost();
            QTimer::singleShot(0, socket, [send] { *send = nullptr; });  // ends the self-reference
            return;
        }
        socket->write(body.mid(at, step));
        QTimer::singleShot(answer.pause, socket, [send, at, step] { (*send)(at + step); });
    };
    (*send)(0);
}

}  // namespace zelvo::app::test
