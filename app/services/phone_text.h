#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace zelvo::app {

// Phone file names are bytes, not always UTF-8. Text read from a phone keeps
// every byte that is not part of valid UTF-8 as one lone low surrogate
// U+DC80..U+DCFF (the byte plus 0xDC00), so a name survives the trip through
// QString and goes back to the phone as the same bytes. Written by hand: no
// library decoder keeps the bytes it cannot read.
//   "caf" e9 ".txt"  ->  u"caf\xDCE9.txt"  ->  "caf" e9 ".txt"
QString fromPhoneBytes(QByteArrayView bytes);
QByteArray toPhoneBytes(const QString& text);

// The byte a character of fromPhoneBytes stands for, when it stands for one.
std::optional<char> rawByteOf(QChar c);

// Whether `text` holds a byte fromPhoneBytes could not read.
bool hasRawBytes(const QString& text);

// What a person is shown of a name from outside: bytes that were not UTF-8
// become U+FFFD, control characters their visible symbol (a line feed is
// "␊"), and the characters that reorder text (the bidirectional overrides,
// embeddings and isolates) U+FFFD, so "v\u202Egpj.desktop" cannot pass for a
// JPEG.
QString readableName(const QString& text);

// A name from outside as it is saved on the PC: bytes that were not UTF-8
// become U+FFFD and the reordering characters are removed; control
// characters stay for the caller's own rule.
QString savableName(const QString& text);

}  // namespace zelvo::app
