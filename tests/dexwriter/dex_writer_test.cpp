// The dex writer, byte by byte. Expected checksums and signatures were
// computed with Python's zlib.adler32 and hashlib.sha1 over the same bytes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "tools/dex-writer/dalvik_code.h"
#include "tools/dex-writer/dex_bytes.h"
#include "tools/dex-writer/dex_file.h"

namespace zelvo::dex {
namespace {

using ::testing::ElementsAreArray;
using namespace std::string_literals;

uint32_t u32At(const Bytes& bytes, std::size_t at) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

TEST(DexBytes, Uleb128) {
    const struct {
        uint32_t value;
        Bytes bytes;
    } cases[] = {
        {0, {0x00}},
        {1, {0x01}},
        {127, {0x7f}},
        {128, {0x80, 0x01}},
        {300, {0xac, 0x02}},
        {16256, {0x80, 0x7f}},
        {0xffffffff, {0xff, 0xff, 0xff, 0xff, 0x0f}},
    };
    for (const auto& c : cases) {
        ByteWriter out;
        out.uleb128(c.value);
        EXPECT_THAT(out.take(), ElementsAreArray(c.bytes)) << c.value;
    }
}

TEST(DexBytes, StringDataItemCountsUtf16UnitsAndWritesModifiedUtf8) {
    const struct {
        std::string utf8;
        Bytes bytes;
    } cases[] = {
        {"", {0x00, 0x00}},
        {"main", {0x04, 'm', 'a', 'i', 'n', 0x00}},
        {"\0"s, {0x01, 0xc0, 0x80, 0x00}},           // U+0000 never as a zero byte
        {"\u00e9", {0x01, 0xc3, 0xa9, 0x00}},        // é: two bytes
        {"\u20ac", {0x01, 0xe2, 0x82, 0xac, 0x00}},  // €: three bytes
        {"\U0001F600", {0x02, 0xed, 0xa0, 0xbd, 0xed, 0xb8, 0x80, 0x00}},  // two surrogates
    };
    for (const auto& c : cases)
        EXPECT_THAT(stringDataItem(c.utf8), ElementsAreArray(c.bytes)) << c.utf8;
}

// The smallest dex file: a header and a map list naming the header and itself.
Bytes emptyDexFile() {
    ByteWriter out;
    out.append(Bytes{'d', 'e', 'x', '\n', '0', '3', '5', '\0'});
    out.zeros(24);  // checksum, signature
    for (uint32_t word : {0x8cu, 0x70u, 0x12345678u, 0u, 0u, 0x70u})
        out.u32(word);
    out.zeros(6 * 8);  // no ids, no class definitions
    out.u32(0x1c);     // data: the map list
    out.u32(0x70);
    out.u32(2);
    for (uint32_t word : {0x0u, 1u, 0u, 0x1000u, 1u, 0x70u})  // type + unused, size, offset
        out.u32(word);
    return out.take();
}

TEST(DexBytes, SealWritesAdler32AndSha1) {
    Bytes file = emptyDexFile();
    ASSERT_EQ(file.size(), 0x8cu);
    sealDexFile(file);
    const Bytes expected = {
        0xbe, 0x0b, 0x70, 0xd9,                                      // Adler-32 of 12..end
        0x1d, 0x9c, 0x3f, 0x88, 0x73, 0x0d, 0x0e, 0xd6, 0xca, 0xa3,  // SHA-1 of 32..end
        0x77, 0xd4, 0x52, 0x04, 0x65, 0xe7, 0x32, 0x2d, 0x36, 0x5a,
    };
    EXPECT_THAT(Bytes(file.begin() + 8, file.begin() + 32), ElementsAreArray(expected));
    EXPECT_EQ(dexHeaderProblem(file), std::nullopt);
}

TEST(DexBytes, HeaderProblemsAreNamed) {
    Bytes good = emptyDexFile();
    sealDexFile(good);
    const struct {
        const char* what;
        std::function<void(Bytes&)> change;
        const char* problem;
    } cases[] = {
        {"text",
         [](Bytes& f) {
             f.assign({'d', 'e', 'x'});
         },
         "Bad file magic"},
        {"version 03a", [](Bytes& f) { f[6] = 'a'; }, "Bad file magic"},
        {"cut short", [](Bytes& f) { f.resize(100); }, "Bad file size (100 bytes)"},
        {"one byte more", [](Bytes& f) { f.push_back(0); }, "Bad file size (141 bytes)"},
        {"big-endian tag", [](Bytes& f) { std::reverse(f.begin() + 40, f.begin() + 44); },
         "Unexpected endian tag"},
        {"header size", [](Bytes& f) { f[36] = 0x6c; }, "Bad header size"},
        {"a changed map byte", [](Bytes& f) { f[0x80] ^= 1; }, "Bad checksum"},
    };
    for (const auto& c : cases) {
        Bytes file = good;
        c.change(file);
        EXPECT_EQ(dexHeaderProblem(file), c.problem) << c.what;
    }
}

TEST(DalvikCode, InstructionsEncodeAsTheirFormatsSay) {
    const MethodRef m{"LA;", "f", "V", {}};
    const struct {
        Instruction insn;
        std::vector<uint16_t> units;
    } cases[] = {
        {newInstance(1, "LA;"), {0x0122, 0x0007}},                       // 21c, type@7
        {sgetObject(2, {"LA;", "x", "LA;"}), {0x0262, 0x0007}},          // 21c, field@7
        {constString(4, "s"), {0x041a, 0x0007}},                         // 21c, string@7
        {invokeStatic({}, m), {0x0071, 0x0007, 0x0000}},                 // 35c, no arguments
        {invokeDirect({1, 2, 3}, m), {0x3070, 0x0007, 0x0321}},          // 35c, C D E
        {invokeVirtual({1, 2, 3, 4, 15}, m), {0x5f6e, 0x0007, 0x4321}},  // 35c, G = v15
        {moveResultWide(2), {0x020b}},                                   // 11x
        {moveResultObject(255), {0xff0c}},                               // 11x
        {const4(3, -1), {0xf312}},                                       // 11n
        {const4(3, 7), {0x7312}},                                        // 11n
        {const16(2, '\n'), {0x0213, 0x000a}},                            // 21s
        {const16(2, -2), {0x0213, 0xfffe}},                              // 21s
        {returnVoid(), {0x000e}},                                        // 10x
    };
    for (const auto& c : cases) {
        const AssembledCode code = assemble({c.insn}, [](const Constant&) { return 7u; });
        EXPECT_THAT(code.units, ElementsAreArray(c.units)) << int(c.insn.opcode);
    }
}

TEST(DalvikCode, BranchesCountCodeUnitsFromThemselves) {
    const AssembledCode code = assemble(
        {
            label("top"), const4(0, 0),  // 0
            ifEqz(0, "end"),             // 1: to 4, +3
            gotoLabel("top"),            // 3: to 0, -3
            label("end"),
            returnVoid(),  // 4
        },
        [](const Constant&) { return 0u; });
    EXPECT_THAT(code.units, ElementsAreArray({0x0012, 0x0038, 0x0003, 0xfd28, 0x000e}));
    EXPECT_EQ(code.outs, 0);
}

TEST(DalvikCode, WhatDoesNotFitIsRefused) {
    const auto none = [](const Constant&) { return 0u; };
    const auto big = [](const Constant&) { return 0x10000u; };
    const MethodRef m{"LA;", "f", "V", {}};
    EXPECT_THROW(assemble({const4(0, 8)}, none), std::invalid_argument);
    EXPECT_THROW(assemble({const4(16, 0)}, none), std::invalid_argument);
    EXPECT_THROW(assemble({const16(0, 40000)}, none), std::invalid_argument);
    EXPECT_THROW(assemble({invokeStatic({16}, m)}, none), std::invalid_argument);
    EXPECT_THROW(assemble({invokeStatic({0, 1, 2, 3, 4, 5}, m)}, none), std::invalid_argument);
    EXPECT_THROW(assemble({newInstance(0, "LA;")}, big), std::invalid_argument);
    EXPECT_THROW(assemble({gotoLabel("nowhere")}, none), std::invalid_argument);
    EXPECT_THROW(assemble({label("x"), label("x")}, none), std::invalid_argument);
}

TEST(DexFile, InvokeArgumentsSetOuts) {
    const AssembledCode code = assemble({invokeVirtual({1, 2, 3}, {"LA;", "f", "V", {"J"}})},
                                        [](const Constant&) { return 0u; });
    EXPECT_EQ(code.outs, 3);
    EXPECT_EQ(parameterWords({"J", "Ljava/lang/String;", "D", "Z"}), 6);
}

// A class with no methods: every section the writer places, at offsets
// worked out by hand.
//   0x00 header, 0x70 string_ids (2), 0x78 type_ids (2), 0x80 class_defs (1),
//   0xa0 string data "LA;" and "Ljava/lang/Object;", 0xb9 class data,
//   0xc0 map list of 7 entries, end at 0x118.
TEST(DexFile, AClassWithoutMethodsIsLaidOutSectionBySection) {
    const Bytes file = writeDexFile({"LA;", kAccPublic, "Ljava/lang/Object;", {}});
    ASSERT_EQ(file.size(), 0x118u);
    EXPECT_EQ(dexHeaderProblem(file), std::nullopt);

    const struct {
        std::size_t at;
        uint32_t value;
    } header[] = {
        {32, 0x118},
        {36, 0x70},
        {40, 0x12345678},
        {44, 0},
        {48, 0},
        {52, 0xc0},
        {56, 2},
        {60, 0x70},  // strings
        {64, 2},
        {68, 0x78},  // types
        {72, 0},
        {76, 0},  // prototypes
        {80, 0},
        {84, 0},  // fields
        {88, 0},
        {92, 0},  // methods
        {96, 1},
        {100, 0x80},  // class definitions
        {104, 0x118 - 0xa0},
        {108, 0xa0},
        // string_ids, type_ids
        {0x70, 0xa0},
        {0x74, 0xa5},
        {0x78, 0},
        {0x7c, 1},
        // class_def: LA;, public, Object, no interfaces, no source file,
        // no annotations, class data, no static values
        {0x80, 0},
        {0x84, 1},
        {0x88, 1},
        {0x8c, 0},
        {0x90, 0xffffffff},
        {0x94, 0},
        {0x98, 0xb9},
        {0x9c, 0},
    };
    for (const auto& field : header)
        EXPECT_EQ(u32At(file, field.at), field.value) << "at 0x" << std::hex << field.at;

    const Bytes strings = {3, 'L', 'A', ';', 0, 18};
    EXPECT_THAT(Bytes(file.begin() + 0xa0, file.begin() + 0xa6), ElementsAreArray(strings));
    EXPECT_EQ(std::memcmp(file.data() + 0xa6, "Ljava/lang/Object;", 19), 0);
    EXPECT_THAT(Bytes(file.begin() + 0xb9, file.begin() + 0xc0),
                ElementsAreArray({0, 0, 0, 0, 0, 0, 0}));  // four zero counts, then padding

    const uint32_t map[][3] = {
        {0x0000, 1, 0x00}, {0x0001, 2, 0x70}, {0x0002, 2, 0x78}, {0x0006, 1, 0x80},
        {0x2002, 2, 0xa0}, {0x2000, 1, 0xb9}, {0x1000, 1, 0xc0},
    };
    ASSERT_EQ(u32At(file, 0xc0), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        const std::size_t at = 0xc4 + 12 * i;
        EXPECT_EQ(u32At(file, at), map[i][0]) << i;  // type, unused
        EXPECT_EQ(u32At(file, at + 4), map[i][1]) << i;
        EXPECT_EQ(u32At(file, at + 8), map[i][2]) << i;
    }
}

}  // namespace
}  // namespace zelvo::dex
