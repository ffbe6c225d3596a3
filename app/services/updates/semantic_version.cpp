#include "app/services/updates/semantic_version.h"

#include <QRegularExpression>

namespace zelvo::app {

namespace {

// The grammar of semver.org, as one expression.
const QRegularExpression& grammar() {
    // Anchored at both ends: "$" alone would also accept a final line feed.
    static const QRegularExpression expression(QRegularExpression::anchoredPattern(
        QStringLiteral(R"((0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*))"
                       R"((?:-((?:0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*))"
                       R"((?:\.(?:0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*))*))?)"
                       R"((?:\+([0-9a-zA-Z-]+(?:\.[0-9a-zA-Z-]+)*))?)")));
    return expression;
}

bool isNumeric(const QString& identifier) {
    for (const QChar c : identifier) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

std::strong_ordering compareIdentifiers(const QString& a, const QString& b) {
    const bool aNumeric = isNumeric(a);
    const bool bNumeric = isNumeric(b);
    if (aNumeric && bNumeric) {
        // Equal-length digit strings without leading zeros order as numbers.
        if (a.size() != b.size())
            return a.size() <=> b.size();
        return a.compare(b) <=> 0;
    }
    if (aNumeric != bNumeric)
        return aNumeric ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b, Qt::CaseSensitive) <=> 0;
}

}  // namespace

std::optional<SemanticVersion> SemanticVersion::parse(const QString& text) {
    const QRegularExpressionMatch match = grammar().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    SemanticVersion version;
    bool ok[3] = {};
    version.major = match.captured(1).toULongLong(&ok[0]);
    version.minor = match.captured(2).toULongLong(&ok[1]);
    version.patch = match.captured(3).toULongLong(&ok[2]);
    if (!ok[0] || !ok[1] || !ok[2])
        return std::nullopt;  // a number beyond 64 bits
    if (match.hasCaptured(4))
        version.preRelease = match.captured(4).split(QLatin1Char('.'));
    return version;
}

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& other) const {
    if (const auto order =
            std::tie(major, minor, patch) <=> std::tie(other.major, other.minor, other.patch);
        order != 0) {
        return order;
    }
    if (preRelease.isEmpty() || other.preRelease.isEmpty())
        return other.preRelease.size() == 0 && preRelease.size() == 0 ? std::strong_ordering::equal
               : preRelease.isEmpty() ? std::strong_ordering::greater
                                      : std::strong_ordering::less;
    const qsizetype common = std::min(preRelease.size(), other.preRelease.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (const auto order = compareIdentifiers(preRelease[i], other.preRelease[i]); order != 0)
            return order;
    }
    return preRelease.size() <=> other.preRelease.size();
}

}  // namespace zelvo::app
