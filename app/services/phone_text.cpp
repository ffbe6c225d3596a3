#include "app/services/phone_text.h"

namespace zelvo::app {

namespace {

constexpr char16_t kRawBase = 0xDC00;

// Length of the valid UTF-8 sequence at bytes[i], or 0 when none starts there.
qsizetype validSequenceAt(QByteArrayView bytes, qsizetype i) {
    const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        return 1;
    }
    qsizetype length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no encoded surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (i + length > bytes.size() || byte(i + 1) < low || byte(i + 1) > high) {
        return 0;
    }
    for (qsizetype k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) {
            return 0;
        }
    }
    return length;
}

bool reordersText(char16_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
           c == 0x200F || c == 0x061C;
}

enum class Purpose { reading, saving };

QString shown(const QString& text, Purpose purpose) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.append(c);
            out.append(text[++i]);
        } else if (c.isSurrogate()) {
            out.append(QChar::ReplacementCharacter);
        } else if (reordersText(u)) {
            if (purpose == Purpose::reading) {
                out.append(QChar::ReplacementCharacter);
            }
        } else if (purpose == Purpose::reading && u < 0x20) {
            out.append(QChar(char16_t(0x2400 + u)));  // the Control Pictures block
        } else if (purpose == Purpose::reading && u == 0x7F) {
            out.append(QChar(char16_t(0x2421)));
        } else {
            out.append(c);
        }
    }
    return out;
}

}  // namespace

std::optional<char> rawByteOf(QChar c) {
    if (c.unicode() < 0xDC80 || c.unicode() > 0xDCFF) {
        return std::nullopt;
    }
    return static_cast<char>(c.unicode() - kRawBase);
}

QString fromPhoneBytes(QByteArrayView bytes) {
    if (bytes.isValidUtf8()) {
        return QString::fromUtf8(bytes);
    }
    QString out;
    out.reserve(bytes.size());
    qsizetype runStart = 0;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype length = validSequenceAt(bytes, i);
        if (length > 0) {
            i += length;
            continue;
        }
        out.append(QString::fromUtf8(bytes.sliced(runStart, i - runStart)));
        out.append(QChar(char16_t(kRawBase + static_cast<unsigned char>(bytes[i]))));
        runStart = ++i;
    }
    out.append(QString::fromUtf8(bytes.sliced(runStart)));
    return out;
}

bool hasRawBytes(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (rawByteOf(text[i])) {
            return true;
        }
    }
    return false;
}

QByteArray toPhoneBytes(const QString& text) {
    if (!hasRawBytes(text)) {
        return text.toUtf8();
    }
    QByteArray out;
    out.reserve(text.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (const std::optional<char> byte = rawByteOf(text[i])) {
            out.append(QStringView(text).sliced(runStart, i - runStart).toUtf8());
            out.append(*byte);
            runStart = i + 1;
        }
    }
    out.append(QStringView(text).sliced(runStart).toUtf8());
    return out;
}

QString readableName(const QString& text) {
    return shown(text, Purpose::reading);
}

QString savableName(const QString& text) {
    return shown(text, Purpose::saving);
}

}  // namespace zelvo::app
