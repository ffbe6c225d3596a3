#include "app/services/updates/https_fetch.h"

#include "app/services/updates/update_offer.h"

namespace zelvo::app {

HttpsFetch::HttpsFetch(QNetworkAccessManager& client, const QNetworkRequest& request, Rules rules,
                       Receiver receive)
    : rules_(std::move(rules)), receive_(std::move(receive)) {
    QNetworkRequest checked = request;
    checked.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    reply_ = client.get(checked);
    silence_.setSingleShot(true);
    connect(&silence_, &QTimer::timeout, this, [this] { end(FetchEnd::timedOut); });
    silence_.start(rules_.headWait);
    connect(reply_, &QNetworkReply::redirected, this, &HttpsFetch::onRedirected);
    connect(reply_, &QNetworkReply::readyRead, this, &HttpsFetch::onReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &HttpsFetch::onFinished);
}

HttpsFetch::~HttpsFetch() {
    if (reply_) {
        reply_->disconnect(this);
        reply_->deleteLater();
    }
}

void HttpsFetch::onRedirected(const QUrl& target) {
    const QUrl resolved = reply_->url().resolved(target);
    if (!isTrustedAddress(resolved, rules_.trustedDomain)) {
        end(FetchEnd::foreignRedirect);
        return;
    }
    silence_.start(rules_.headWait);
    emit reply_->redirectAllowed();
}

void HttpsFetch::onReadyRead() {
    if (ended_)
        return;
    if (!headSeen_) {
        headSeen_ = true;
        if (reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
            end(FetchEnd::unexpectedResponse);
            return;
        }
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        declaredLength_ = length.isValid() ? length.toLongLong() : -1;
    }
    const QByteArray chunk = reply_->readAll();
    received_ += chunk.size();
    if (received_ > rules_.cap) {
        end(FetchEnd::tooLarge);
        return;
    }
    if (!chunk.isEmpty() && !receive_(chunk)) {
        end(FetchEnd::refusedByReceiver);
        return;
    }
    silence_.start(rules_.chunkWait);
    emit progressed();
}

void HttpsFetch::onFinished() {
    if (ended_)
        return;
    if (reply_->error() != QNetworkReply::NoError) {
        const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        end(status != 0 && status != 200 ? FetchEnd::unexpectedResponse : FetchEnd::networkFailed);
        return;
    }
    onReadyRead();  // whatever arrived with the end, and the status of an empty body
    if (!ended_)
        end(FetchEnd::done);
}

void HttpsFetch::end(FetchEnd how) {
    if (ended_)
        return;
    ended_ = true;
    silence_.stop();
    if (reply_) {
        // Deleting the reply ends its transfer. An abort() could race an error
        // the transfer is already reporting, which Qt warns about.
        reply_->disconnect(this);
        reply_->deleteLater();
        reply_ = nullptr;
    }
    // From the event loop: whoever awaits the end may delete this fetch, which
    // must not happen while one of its own handlers is still running.
    QMetaObject::invokeMethod(
        this, [this, how] { emit finished(how); }, Qt::QueuedConnection);
}

}  // namespace zelvo::app
