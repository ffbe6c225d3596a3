#pragma once

#include <QString>
#include <QStringList>
#include <compare>
#include <optional>

namespace zelvo::app {

// A version as Semantic Versioning 2.0 writes it: MAJOR.MINOR.PATCH, an
// optional pre-release after "-" and build metadata after "+". Numbers have
// no leading zeros; the build part plays no role in ordering.
//   parse("1.0.0-rc.1+abc") -> {1, 0, 0, {"rc", "1"}}
//   parse("01.0.0") -> nothing
struct SemanticVersion {
    quint64 major = 0;
    quint64 minor = 0;
    quint64 patch = 0;
    QStringList preRelease;  // empty: a release, which ranks above its pre-releases

    static std::optional<SemanticVersion> parse(const QString& text);

    // Precedence: numbers first, then a release above any of its
    // pre-releases, then pre-release identifiers one by one (numeric ones
    // numerically and below alphanumeric ones, which compare as ASCII), a
    // shorter list below a longer one it begins.
    std::strong_ordering operator<=>(const SemanticVersion& other) const;
    bool operator==(const SemanticVersion& other) const {
        return (*this <=> other) == std::strong_ordering::equal;
    }
};

}  // namespace zelvo::app
