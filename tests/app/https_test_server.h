#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <chrono>

namespace zelvo::app::test {

// A certificate authority made for one test run with the openssl program,
// and a certificate it signed for "localhost" (and 127.0.0.1). Only the
// tests that are handed `authority` trust it.
struct TestAuthority {
    QSslCertificate authority;
    QSslCertificate certificate;
    QSslKey key;

    static TestAuthority make(const QString& folder);
};

// A small HTTPS/1.1 server on 127.0.0.1: each path answers with a status, a
// body (sent in chunks with a pause between them, or cut short after some
// bytes and then left silent) or a redirect.
class HttpsTestServer : public QObject {
    Q_OBJECT

  public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray location;                // a redirect's target
        int chunks = 1;                     // the body in this many writes
        std::chrono::milliseconds pause{};  // between them
        qsizetype stallAfter = -1;          // send this many bytes, then nothing more

        static Answer ok(QByteArray body) { return withStatus(200, std::move(body)); }
        static Answer withStatus(int status, QByteArray body) {
            Answer answer;
            answer.status = status;
            answer.body = std::move(body);
            return answer;
        }
        static Answer redirect(QByteArray location) {
            Answer answer;
            answer.status = 302;
            answer.location = std::move(location);
            return answer;
        }
        Answer inChunks(int count, std::chrono::milliseconds between) const {
            Answer answer = *this;
            answer.chunks = count;
            answer.pause = between;
            return answer;
        }
        Answer stallingAfter(qsizetype bytes) const {
            Answer answer = *this;
            answer.stallAfter = bytes;
            return answer;
        }
    };

    explicit HttpsTestServer(const TestAuthority& tls);
    quint16 port() const { return server_.serverPort(); }
    void answer(const QByteArray& path, Answer answer) { answers_[path] = std::move(answer); }
    int requests(const QByteArray& path) const { return served_.value(path); }

  private:
    void serve(QSslSocket* socket, const QByteArray& path);

    QSslServer server_;
    QMap<QByteArray, Answer> answers_;
    QMap<QByteArray, int> served_;
};

}  // namespace zelvo::app::test
