#pragma once

// Dalvik bytecode written by hand: the few instructions our classes use, with
// their constants named (a type descriptor, a field, a method, a string) and
// branches to labels. assemble() turns them into 16-bit code units once the
// constants' pool indices are known.

#include <compare>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace zelvo::dex {

// The constants an instruction can name, e.g.
//   TypeRef{"Ljava/io/BufferedReader;"}
//   FieldRef{"Ljava/lang/System;", "out", "Ljava/io/PrintStream;"}
//   MethodRef{"Ljava/io/PrintStream;", "print", "V", {"J"}}
struct StringRef {
    std::string text;
};
struct TypeRef {
    std::string descriptor;
};
struct FieldRef {
    std::string owner, name, type;
    auto operator<=>(const FieldRef&) const = default;
};
struct MethodRef {
    std::string owner, name, returnType;
    std::vector<std::string> params;
    auto operator<=>(const MethodRef&) const = default;
};
using Constant = std::variant<std::monostate, StringRef, TypeRef, FieldRef, MethodRef>;

// Instruction formats by their names in the bytecode description: the digits
// give the length in code units and the number of registers, the letter what
// else the instruction holds (x nothing, n/s a literal, t a branch offset,
// c a constant's index).
enum class Format { k10x, k10t, k11n, k11x, k21c, k21s, k21t, k35c };

struct Instruction {
    uint8_t opcode = 0;
    Format format = Format::k10x;
    std::vector<uint8_t> registers;
    int32_t literal = 0;
    Constant constant;
    std::string label;  // the branch target; for a label line, its own name
    bool isLabel = false;
};

// One maker per instruction, named after it:
//   newInstance(0, "Ljava/io/BufferedReader;")  -> 22 00 BBBB
//   invokeVirtual({1, 2, 3}, printLong)         -> 6e 30 BBBB 21 03
Instruction newInstance(uint8_t reg, std::string type);
Instruction sgetObject(uint8_t reg, FieldRef field);
Instruction invokeDirect(std::vector<uint8_t> args, MethodRef method);
Instruction invokeVirtual(std::vector<uint8_t> args, MethodRef method);
Instruction invokeStatic(std::vector<uint8_t> args, MethodRef method);
Instruction moveResultObject(uint8_t reg);
Instruction moveResultWide(uint8_t reg);
Instruction const4(uint8_t reg, int32_t value);   // -8..7
Instruction const16(uint8_t reg, int32_t value);  // -32768..32767
Instruction constString(uint8_t reg, std::string text);
Instruction ifEqz(uint8_t reg, std::string label);
Instruction gotoLabel(std::string label);
Instruction returnVoid();
Instruction label(std::string name);  // marks the place a branch names

struct AssembledCode {
    std::vector<uint16_t> units;
    uint16_t outs = 0;  // the most argument words one invoke passes
};

// Encodes the instructions; indexOf gives a constant's index in its pool.
// Throws std::invalid_argument for a register, literal or branch that does
// not fit its format, or an unknown label.
AssembledCode assemble(const std::vector<Instruction>& code,
                       const std::function<uint32_t(const Constant&)>& indexOf);

// How many 16-bit registers the parameters of a method take: longs and
// doubles take two, the rest one. "J", "Ljava/lang/String;" -> 3.
uint16_t parameterWords(const std::vector<std::string>& params);

}  // namespace zelvo::dex
