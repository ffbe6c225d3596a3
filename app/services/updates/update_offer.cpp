#include "app/services/updates/update_offer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>

namespace zelvo::app {

bool isTrustedAddress(const QUrl& address, const QString& trustedDomain) {
    if (!address.isValid() || address.scheme() != QLatin1String("https") || trustedDomain.isEmpty())
        return false;
    const QString host = address.host().toLower();
    const QString domain = trustedDomain.toLower();
    return host == domain || host.endsWith(QLatin1Char('.') + domain);
}

namespace {

std::optional<QString> strictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString notesText(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isUndefined() || value.isNull())
        return {};
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble())
        return QString::number(value.toDouble());
    const QJsonDocument document =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

}  // namespace

std::optional<UpdateOffer> UpdateOffer::read(const QByteArray& manifest,
                                             const SemanticVersion& running,
                                             const QString& trustedDomain) {
    const auto text = strictUtf8(manifest);
    if (!text)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QStringLiteral("version"));
    const QJsonValue url = object.value(QStringLiteral("url"));
    const QJsonValue sha256 = object.value(QStringLiteral("sha256"));
    if (!version.isString() || !url.isString() || !sha256.isString())
        return std::nullopt;

    UpdateOffer offer;
    const auto parsed = SemanticVersion::parse(version.toString());
    if (!parsed || !(*parsed > running))
        return std::nullopt;
    offer.version = *parsed;
    offer.versionText = version.toString();
    offer.url = QUrl(url.toString(), QUrl::StrictMode);
    if (!isTrustedAddress(offer.url, trustedDomain))
        return std::nullopt;
    offer.sha256 = sha256.toString().toLower();
    // Anchored at both ends: "$" alone would also accept a final line feed.
    static const QRegularExpression digest(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
    if (!digest.match(offer.sha256).hasMatch())
        return std::nullopt;
    offer.required = object.value(QStringLiteral("obligatoria")) == QJsonValue(true);
    offer.notes = notesText(object.value(QStringLiteral("notas")));
    return offer;
}

}  // namespace zelvo::app
