// What the update host sends: the manifest, and the version text in it.
// Whatever arrives, an offer that is read is newer, on the trusted domain
// over https, with a well-formed digest.
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "app/services/updates/semantic_version.h"
#include "app/services/updates/update_offer.h"
#include "tests/fuzz/fuzz_support.h"

using namespace zelvo::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const SemanticVersion running = *SemanticVersion::parse(QStringLiteral("1.0.0"));
    if (const auto offer = UpdateOffer::read(bytes, running, QStringLiteral("zelvo.app"))) {
        zelvo::fuzz::check(offer->version > running);
        zelvo::fuzz::check(isTrustedAddress(offer->url, QStringLiteral("zelvo.app")));
        zelvo::fuzz::check(offer->sha256.size() == 64 && offer->sha256 == offer->sha256.toLower());
    }
    if (const auto version = SemanticVersion::parse(QString::fromUtf8(bytes)))
        zelvo::fuzz::check(*version == *version && !(*version < *version));
    return 0;
}
