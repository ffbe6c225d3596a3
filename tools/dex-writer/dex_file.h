#pragma once

// One class written as a dex file (format version 035): the class, its
// direct methods (constructors, static and private methods) and their
// bytecode. Enough for small phone-side helpers that app_process starts;
// no fields of its own, virtual methods, annotations or debug information.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/dex-writer/dalvik_code.h"
#include "tools/dex-writer/dex_bytes.h"

namespace zelvo::dex {

// Access flags, as the format numbers them.
inline constexpr uint32_t kAccPublic = 0x1;
inline constexpr uint32_t kAccPrivate = 0x2;
inline constexpr uint32_t kAccStatic = 0x8;
inline constexpr uint32_t kAccFinal = 0x10;
inline constexpr uint32_t kAccConstructor = 0x10000;

// A method and its code, e.g. main:
//   {"main", "V", {"[Ljava/lang/String;"}, kAccPublic | kAccStatic, 5, {...}}
// Its registers are `locals` followed by the parameters (and `this` first
// among them when the method is not static).
struct Method {
    std::string name;
    std::string returnType;
    std::vector<std::string> params;
    uint32_t accessFlags = 0;
    uint16_t locals = 0;
    std::vector<Instruction> code;
};

struct ClassDef {
    std::string descriptor;  // "LReloj;"
    uint32_t accessFlags = 0;
    std::string superclass = "Ljava/lang/Object;";
    std::vector<Method> directMethods = {};
};

// The whole file, checksum and signature included.
Bytes writeDexFile(const ClassDef& cls);

}  // namespace zelvo::dex
