#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

namespace zelvo::app::test {

// A plain picture of `size` encoded as `format` ("JPEG", "PNG").
inline QByteArray encodedImage(QSize size, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 160, 90));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

// A 64 × 64 JPEG whose frame header declares `size` instead: what a hostile
// phone serves as a thumbnail to make the program decode a huge picture.
inline QByteArray jpegDeclaring(QSize size) {
    QByteArray bytes = encodedImage({64, 64}, "JPEG");
    const qsizetype frame = bytes.indexOf(QByteArray::fromHex("ffc0"));
    if (frame >= 0) {
        bytes[frame + 5] = char(size.height() >> 8);
        bytes[frame + 6] = char(size.height() & 0xFF);
        bytes[frame + 7] = char(size.width() >> 8);
        bytes[frame + 8] = char(size.width() & 0xFF);
    }
    return bytes;
}

}  // namespace zelvo::app::test
