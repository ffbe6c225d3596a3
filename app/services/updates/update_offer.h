#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

#include "app/services/updates/semantic_version.h"

namespace zelvo::app {

// Whether an address belongs to the maker: https, on the trusted domain or
// one of its subdomains ("descargas.zelvo.app" for "zelvo.app"; never
// "otrozelvo.app").
bool isTrustedAddress(const QUrl& address, const QString& trustedDomain);

// A newer release, as the update manifest offers it:
//   {"version": "1.0.1", "url": "https://descargas.zelvo.app/zelvo-mirror_1.0.1_amd64.deb",
//    "sha256": "<64 hex digits, any case>", "notas": "…", "obligatoria": true}
struct UpdateOffer {
    SemanticVersion version;
    QString versionText;
    QUrl url;
    QString sha256;  // lower case
    QString notes;
    bool required = false;

    // The offer in a manifest's bytes, or nothing: invalid UTF-8 or JSON, a
    // missing or mistyped key, a version not above `running`, an address
    // outside the trusted domain or a malformed digest.
    static std::optional<UpdateOffer> read(const QByteArray& manifest,
                                           const SemanticVersion& running,
                                           const QString& trustedDomain);
};

}  // namespace zelvo::app
