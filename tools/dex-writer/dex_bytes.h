#pragma once

// The byte-level pieces of a dex file: little-endian numbers, ULEB128,
// MUTF-8 strings, alignment, and the header's checksum and signature (written,
// and checked in a file a phone is to load).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::dex {

using Bytes = std::vector<uint8_t>;

// The header's size and its endian tag (the little-endian files we write).
inline constexpr uint32_t kHeaderSize = 0x70;
inline constexpr uint32_t kEndianTag = 0x12345678;

// Appends little-endian numbers and the format's variable-length pieces, and
// patches numbers written earlier once their value is known (offsets).
class ByteWriter {
  public:
    void u8(uint8_t value) { bytes_.push_back(value); }
    void u16(uint16_t value);      // 0x1234 -> 34 12
    void u32(uint32_t value);      // 0x12345678 -> 78 56 34 12
    void uleb128(uint32_t value);  // 300 -> ac 02
    void append(std::span<const uint8_t> more);
    void zeros(std::size_t count);
    void alignTo(std::size_t boundary);  // zero bytes up to a multiple of boundary
    void patchU32(std::size_t at, uint32_t value);

    uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }
    Bytes take() { return std::move(bytes_); }

  private:
    Bytes bytes_;
};

// The UTF-16 code units of a UTF-8 text: what dex strings count and sort by.
std::u16string utf16Of(std::string_view utf8);

// Modified UTF-8 of a UTF-8 text: each UTF-16 code unit on its own (a
// character beyond U+FFFF becomes two 3-byte surrogates) and U+0000 as
// C0 80, so the encoded text never holds a zero byte. "é" -> c3 a9.
Bytes encodeMutf8(std::string_view utf8);

// A string_data_item: the length in UTF-16 code units (ULEB128), the MUTF-8
// bytes and a closing zero. "main" -> 04 6d 61 69 6e 00.
Bytes stringDataItem(std::string_view utf8);

// Fills the header's signature (SHA-1 of everything after it, bytes 32..end)
// and then its checksum (Adler-32 of bytes 12..end, little-endian at 8..11).
// The file must be complete otherwise: both cover its last byte.
void sealDexFile(Bytes& file);

// Why a file is not a dex file a phone would load, judged by its header: the
// magic "dex\n" + three digits + "\0", the endian tag, the header and file
// sizes it states, and its checksum. Nothing when all agree.
// "dex\n035\0" + 5 bytes -> "Bad file size (13 bytes)".
std::optional<std::string> dexHeaderProblem(std::span<const uint8_t> file);

}  // namespace zelvo::dex
