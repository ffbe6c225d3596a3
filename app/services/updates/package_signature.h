#pragma once

#include <QByteArray>
#include <QString>

namespace zelvo::app {

// The size of an Ed25519 signature, as the ".sig" file beside a package
// holds it (raw bytes, nothing else).
inline constexpr qsizetype kSignatureBytes = 64;

// Whether `signature` is the Ed25519 signature of the whole file at `path`
// by the holder of `publicKey` (DER SubjectPublicKeyInfo). False for a key
// that is not an Ed25519 public key, a signature of another size, or a file
// that cannot be read.
bool signedBy(const QByteArray& publicKey, const QString& path, const QByteArray& signature);

}  // namespace zelvo::app
