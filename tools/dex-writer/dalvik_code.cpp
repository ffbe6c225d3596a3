#include "tools/dex-writer/dalvik_code.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace zelvo::dex {

namespace {

Instruction make(uint8_t opcode, Format format, std::vector<uint8_t> registers,
                 Constant constant = {}) {
    return {opcode, format, std::move(registers), 0, std::move(constant), {}, false};
}

Instruction withLiteral(uint8_t opcode, Format format, uint8_t reg, int32_t literal) {
    Instruction insn = make(opcode, format, {reg});
    insn.literal = literal;
    return insn;
}

Instruction branch(uint8_t opcode, Format format, std::vector<uint8_t> registers,
                   std::string target) {
    Instruction insn = make(opcode, format, std::move(registers));
    insn.label = std::move(target);
    return insn;
}

// Length in code units: the first digit of the format's name.
uint32_t unitsOf(const Instruction& insn) {
    if (insn.isLabel)
        return 0;
    switch (insn.format) {
        case Format::k10x:
        case Format::k10t:
        case Format::k11n:
        case Format::k11x:
            return 1;
        case Format::k21c:
        case Format::k21s:
        case Format::k21t:
            return 2;
        case Format::k35c:
            return 3;
    }
    return 0;
}

void require(bool fits, const char* what) {
    if (!fits)
        throw std::invalid_argument(what);
}

uint16_t unit(uint8_t low, uint8_t high) {
    return static_cast<uint16_t>(low | (high << 8));
}

}  // namespace

Instruction newInstance(uint8_t reg, std::string type) {
    return make(0x22, Format::k21c, {reg}, TypeRef{std::move(type)});
}
Instruction sgetObject(uint8_t reg, FieldRef field) {
    return make(0x62, Format::k21c, {reg}, std::move(field));
}
Instruction invokeVirtual(std::vector<uint8_t> args, MethodRef method) {
    return make(0x6e, Format::k35c, std::move(args), std::move(method));
}
Instruction invokeDirect(std::vector<uint8_t> args, MethodRef method) {
    return make(0x70, Format::k35c, std::move(args), std::move(method));
}
Instruction invokeStatic(std::vector<uint8_t> args, MethodRef method) {
    return make(0x71, Format::k35c, std::move(args), std::move(method));
}
Instruction moveResultWide(uint8_t reg) {
    return make(0x0b, Format::k11x, {reg});
}
Instruction moveResultObject(uint8_t reg) {
    return make(0x0c, Format::k11x, {reg});
}
Instruction const4(uint8_t reg, int32_t value) {
    return withLiteral(0x12, Format::k11n, reg, value);
}
Instruction const16(uint8_t reg, int32_t value) {
    return withLiteral(0x13, Format::k21s, reg, value);
}
Instruction constString(uint8_t reg, std::string text) {
    return make(0x1a, Format::k21c, {reg}, StringRef{std::move(text)});
}
Instruction ifEqz(uint8_t reg, std::string target) {
    return branch(0x38, Format::k21t, {reg}, std::move(target));
}
Instruction gotoLabel(std::string target) {
    return branch(0x28, Format::k10t, {}, std::move(target));
}
Instruction returnVoid() {
    return make(0x0e, Format::k10x, {});
}
Instruction label(std::string name) {
    Instruction insn;
    insn.label = std::move(name);
    insn.isLabel = true;
    return insn;
}

AssembledCode assemble(const std::vector<Instruction>& code,
                       const std::function<uint32_t(const Constant&)>& indexOf) {
    // First pass: where each label is, in code units from the method's start.
    std::map<std::string, uint32_t> labels;
    uint32_t at = 0;
    for (const Instruction& insn : code) {
        if (insn.isLabel && !labels.emplace(insn.label, at).second)
            throw std::invalid_argument("label defined twice: " + insn.label);
        at += unitsOf(insn);
    }

    AssembledCode out;
    at = 0;
    for (const Instruction& insn : code) {
        if (insn.isLabel)
            continue;
        const std::vector<uint8_t>& r = insn.registers;
        const uint8_t a = r.empty() ? 0 : r[0];
        int32_t offset = 0;  // branches count from their own first code unit
        if (insn.format == Format::k10t || insn.format == Format::k21t) {
            auto target = labels.find(insn.label);
            require(target != labels.end(), "branch to an unknown label");
            offset = static_cast<int32_t>(target->second) - static_cast<int32_t>(at);
        }
        std::vector<uint16_t>& u = out.units;
        switch (insn.format) {
            case Format::k10x:  // op | 00
                u.push_back(unit(insn.opcode, 0));
                break;
            case Format::k10t:  // op | AA (signed offset)
                require(offset >= -128 && offset <= 127 && offset != 0, "goto offset out of range");
                u.push_back(unit(insn.opcode, static_cast<uint8_t>(offset)));
                break;
            case Format::k11n:  // op | B (literal, high nibble) A (register, low nibble)
                require(a < 16 && insn.literal >= -8 && insn.literal <= 7, "const/4 out of range");
                u.push_back(
                    unit(insn.opcode, static_cast<uint8_t>(((insn.literal & 0xf) << 4) | a)));
                break;
            case Format::k11x:  // op | AA
                u.push_back(unit(insn.opcode, a));
                break;
            case Format::k21c:  // op | AA, BBBB (pool index)
            {
                const uint32_t index = indexOf(insn.constant);
                require(index <= 0xffff, "constant index beyond 16 bits");
                u.push_back(unit(insn.opcode, a));
                u.push_back(static_cast<uint16_t>(index));
                break;
            }
            case Format::k21s:  // op | AA, BBBB (signed literal)
                require(insn.literal >= -32768 && insn.literal <= 32767, "const/16 out of range");
                u.push_back(unit(insn.opcode, a));
                u.push_back(static_cast<uint16_t>(insn.literal));
                break;
            case Format::k21t:  // op | AA, BBBB (signed offset)
                require(offset >= -32768 && offset <= 32767 && offset != 0,
                        "branch offset out of range");
                u.push_back(unit(insn.opcode, a));
                u.push_back(static_cast<uint16_t>(offset));
                break;
            case Format::k35c:  // op | A (count) G, BBBB (method), F E D C (registers)
            {
                require(r.size() <= 5, "more than five invoke arguments");
                require(std::all_of(r.begin(), r.end(), [](uint8_t reg) { return reg < 16; }),
                        "invoke register beyond v15");
                uint8_t regs[5] = {};
                std::copy(r.begin(), r.end(), regs);
                const uint32_t index = indexOf(insn.constant);
                require(index <= 0xffff, "method index beyond 16 bits");
                u.push_back(unit(insn.opcode, static_cast<uint8_t>((r.size() << 4) | regs[4])));
                u.push_back(static_cast<uint16_t>(index));
                u.push_back(unit(static_cast<uint8_t>(regs[0] | (regs[1] << 4)),
                                 static_cast<uint8_t>(regs[2] | (regs[3] << 4))));
                out.outs = std::max(out.outs, static_cast<uint16_t>(r.size()));
                break;
            }
        }
        at += unitsOf(insn);
    }
    return out;
}

uint16_t parameterWords(const std::vector<std::string>& params) {
    uint16_t words = 0;
    for (const std::string& type : params)
        words += (type == "J" || type == "D") ? 2 : 1;
    return words;
}

}  // namespace zelvo::dex
