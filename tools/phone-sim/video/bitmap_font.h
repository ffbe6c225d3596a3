#pragma once

#include <array>
#include <cstdint>

namespace zelvo::sim {

// A 5x7 pixel font for the simulated screen: digits, capital letters (lower
// case uses them too), common punctuation. Row r of a glyph is bits 4..0
// of rows[r], bit 4 the leftmost pixel.
inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;

using GlyphRows = std::array<uint8_t, kGlyphHeight>;

// The glyph for an ASCII character; an outlined box for anything else.
const GlyphRows& glyphFor(char c);

}  // namespace zelvo::sim
