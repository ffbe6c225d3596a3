#include "tools/dex-writer/dex_bytes.h"

#include <zlib.h>

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QString>
#include <algorithm>
#include <stdexcept>

namespace zelvo::dex {

namespace {

constexpr std::size_t kChecksumAt = 8;
constexpr std::size_t kSignatureAt = 12;
constexpr std::size_t kSignatureEnd = 32;
constexpr std::size_t kFileSizeAt = 32;
constexpr std::size_t kHeaderSizeAt = 36;
constexpr std::size_t kEndianTagAt = 40;

template <typename T>
void appendLittleEndian(Bytes& out, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t readU32(std::span<const uint8_t> bytes, std::size_t at) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

// Adler-32 of everything after the checksum itself.
uint32_t checksumOf(std::span<const uint8_t> file) {
    const auto covered = file.subspan(kSignatureAt);
    return static_cast<uint32_t>(
        adler32_z(adler32_z(0, nullptr, 0), covered.data(), covered.size()));
}

}  // namespace

void ByteWriter::u16(uint16_t value) {
    appendLittleEndian(bytes_, value);
}

void ByteWriter::u32(uint32_t value) {
    appendLittleEndian(bytes_, value);
}

void ByteWriter::uleb128(uint32_t value) {
    // Seven bits at a time, least significant first; the high bit says more follow.
    do {
        uint8_t low = value & 0x7f;
        value >>= 7;
        u8(value != 0 ? (low | 0x80) : low);
    } while (value != 0);
}

void ByteWriter::append(std::span<const uint8_t> more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
}

void ByteWriter::zeros(std::size_t count) {
    bytes_.resize(bytes_.size() + count, 0);
}

void ByteWriter::alignTo(std::size_t boundary) {
    zeros((boundary - bytes_.size() % boundary) % boundary);
}

void ByteWriter::patchU32(std::size_t at, uint32_t value) {
    if (at + 4 > bytes_.size())
        throw std::out_of_range("patchU32 beyond the written bytes");
    for (std::size_t i = 0; i < 4; ++i)
        bytes_[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::u16string utf16Of(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU16String();
}

Bytes encodeMutf8(std::string_view utf8) {
    Bytes out;
    for (char16_t unit : utf16Of(utf8)) {
        if (unit != 0 && unit < 0x80) {
            out.push_back(static_cast<uint8_t>(unit));
        } else if (unit < 0x800) {
            out.push_back(static_cast<uint8_t>(0xc0 | (unit >> 6)));
            out.push_back(static_cast<uint8_t>(0x80 | (unit & 0x3f)));
        } else {
            out.push_back(static_cast<uint8_t>(0xe0 | (unit >> 12)));
            out.push_back(static_cast<uint8_t>(0x80 | ((unit >> 6) & 0x3f)));
            out.push_back(static_cast<uint8_t>(0x80 | (unit & 0x3f)));
        }
    }
    return out;
}

Bytes stringDataItem(std::string_view utf8) {
    ByteWriter out;
    out.uleb128(static_cast<uint32_t>(utf16Of(utf8).size()));
    out.append(encodeMutf8(utf8));
    out.u8(0);
    return out.take();
}

void sealDexFile(Bytes& file) {
    if (file.size() < kHeaderSize)
        throw std::invalid_argument("a dex file is at least its 112-byte header");
    auto after = [&](std::size_t at) {
        return QByteArrayView(file.data() + at, static_cast<qsizetype>(file.size() - at));
    };
    const QByteArray sha1 =
        QCryptographicHash::hash(after(kSignatureEnd), QCryptographicHash::Sha1);
    std::copy(sha1.begin(), sha1.end(), file.begin() + kSignatureAt);
    const uint32_t sum = checksumOf(file);
    for (std::size_t i = 0; i < 4; ++i)
        file[kChecksumAt + i] = static_cast<uint8_t>(sum >> (8 * i));
}

std::optional<std::string> dexHeaderProblem(std::span<const uint8_t> file) {
    const auto digit = [&](std::size_t at) { return file[at] >= '0' && file[at] <= '9'; };
    if (file.size() < 8 || !std::equal(file.begin(), file.begin() + 4, "dex\n") || !digit(4) ||
        !digit(5) || !digit(6) || file[7] != 0)
        return "Bad file magic";
    if (file.size() < kHeaderSize || readU32(file, kFileSizeAt) != file.size())
        return "Bad file size (" + std::to_string(file.size()) + " bytes)";
    if (readU32(file, kEndianTagAt) != kEndianTag)
        return "Unexpected endian tag";
    if (readU32(file, kHeaderSizeAt) != kHeaderSize)
        return "Bad header size";
    if (readU32(file, kChecksumAt) != checksumOf(file))
        return "Bad checksum";
    return std::nullopt;
}

}  // namespace zelvo::dex
