#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>

namespace zelvo::app {

// How a fetch ended.
enum class FetchEnd {
    done,
    unexpectedResponse,  // a status other than 200
    foreignRedirect,     // a redirect away from the trusted domain or https
    tooLarge,            // more bytes than the fetch's cap
    refusedByReceiver,   // the receiver could not take a chunk (a disk error)
    timedOut,            // no head, or a silence between chunks, beyond its wait
    networkFailed,       // name lookup, connection, TLS, a cut transfer
};

// One GET with the update rules: the head within `headWait`, then the body
// chunk by chunk to `receive`, with at most `chunkWait` of silence between
// chunks and at most `cap` bytes; every redirect is checked against the
// trusted domain before it is followed. Ends once with finished(), sent from
// the event loop.
class HttpsFetch : public QObject {
    Q_OBJECT

  public:
    struct Rules {
        QString trustedDomain;
        std::chrono::milliseconds headWait{20000};
        std::chrono::milliseconds chunkWait{20000};
        qint64 cap = 0;
    };
    // Takes each chunk; false stops the fetch (refusedByReceiver).
    using Receiver = std::function<bool(const QByteArray& chunk)>;

    HttpsFetch(QNetworkAccessManager& client, const QNetworkRequest& request, Rules rules,
               Receiver receive);
    ~HttpsFetch() override;

    // The body's declared length, -1 when the server gave none.
    qint64 declaredLength() const { return declaredLength_; }
    qint64 received() const { return received_; }

  signals:
    void progressed();
    void finished(zelvo::app::FetchEnd end);

  private:
    void onRedirected(const QUrl& target);
    void onReadyRead();
    void onFinished();
    void end(FetchEnd how);

    Rules rules_;
    Receiver receive_;
    QPointer<QNetworkReply> reply_;
    QTimer silence_;
    qint64 declaredLength_ = -1;
    qint64 received_ = 0;
    bool headSeen_ = false;
    bool ended_ = false;
};

}  // namespace zelvo::app
