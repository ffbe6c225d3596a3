#include "tools/dex-writer/dex_file.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <stdexcept>

namespace zelvo::dex {

namespace {

constexpr std::array<uint8_t, 8> kMagic = {'d', 'e', 'x', '\n', '0', '3', '5', '\0'};
constexpr uint32_t kNoIndex = 0xffffffff;

// The map list's item types.
enum MapType : uint16_t {
    kHeaderItem = 0x0000,
    kStringIdItem = 0x0001,
    kTypeIdItem = 0x0002,
    kProtoIdItem = 0x0003,
    kFieldIdItem = 0x0004,
    kMethodIdItem = 0x0005,
    kClassDefItem = 0x0006,
    kMapList = 0x1000,
    kTypeList = 0x1001,
    kClassDataItem = 0x2000,
    kCodeItem = 0x2001,
    kStringDataItem = 0x2002,
};

struct Proto {
    std::string returnType;
    std::vector<std::string> params;
    auto operator<=>(const Proto&) const = default;
};

Proto protoOf(const MethodRef& method) {
    return {method.returnType, method.params};
}

// The short form of a prototype: one letter per type, return type first,
// every reference type as L. "V", {"[Ljava/lang/String;"} -> "VL".
std::string shortyOf(const Proto& proto) {
    auto letter = [](const std::string& type) { return type[0] == '[' ? 'L' : type[0]; };
    std::string shorty(1, letter(proto.returnType));
    for (const std::string& param : proto.params)
        shorty += letter(param);
    return shorty;
}

MethodRef refOf(const ClassDef& cls, const Method& method) {
    return {cls.descriptor, method.name, method.returnType, method.params};
}

bool isStatic(const Method& method) {
    return (method.accessFlags & kAccStatic) != 0;
}

// Sorts the items by the key the format orders that pool by and gives each
// its index.
template <typename T, typename KeyOf>
std::map<T, uint32_t> sortAndIndex(std::vector<T>& items, KeyOf keyOf) {
    std::stable_sort(items.begin(), items.end(),
                     [&](const T& a, const T& b) { return keyOf(a) < keyOf(b); });
    std::map<T, uint32_t> index;
    for (uint32_t i = 0; i < items.size(); ++i)
        index.emplace(items[i], i);
    return index;
}

template <typename T>
uint32_t lookUp(const std::map<T, uint32_t>& index, const T& key) {
    auto found = index.find(key);
    if (found == index.end())
        throw std::logic_error("a constant missing from its pool");
    return found->second;
}

// Every string, type, prototype, field and method the file names, in the
// orders the format requires: strings by UTF-16 code units, types by their
// descriptor's string index, prototypes by return type then parameter
// types, fields and methods by owner, then name, then type or prototype.
class Pools {
  public:
    explicit Pools(const ClassDef& cls) {
        addType(cls.descriptor);
        addType(cls.superclass);
        for (const Method& method : cls.directMethods) {
            addMethod(refOf(cls, method));
            for (const Instruction& insn : method.code)
                add(insn.constant);
        }
        sort();
    }

    uint32_t string(const std::string& text) const { return lookUp(stringIndex_, text); }
    uint32_t type(const std::string& descriptor) const { return lookUp(typeIndex_, descriptor); }
    uint32_t proto(const Proto& proto) const { return lookUp(protoIndex_, proto); }
    uint32_t method(const MethodRef& method) const { return lookUp(methodIndex_, method); }
    uint32_t indexOf(const Constant& constant) const {
        if (auto* s = std::get_if<StringRef>(&constant))
            return string(s->text);
        if (auto* t = std::get_if<TypeRef>(&constant))
            return type(t->descriptor);
        if (auto* f = std::get_if<FieldRef>(&constant))
            return lookUp(fieldIndex_, *f);
        if (auto* m = std::get_if<MethodRef>(&constant))
            return method(*m);
        throw std::logic_error("an instruction without a constant asked for one");
    }

    std::vector<std::string> strings, types;
    std::vector<Proto> protos;
    std::vector<FieldRef> fields;
    std::vector<MethodRef> methods;

  private:
    void add(const Constant& constant) {
        if (auto* s = std::get_if<StringRef>(&constant))
            strings_.insert(s->text);
        else if (auto* t = std::get_if<TypeRef>(&constant))
            addType(t->descriptor);
        else if (auto* f = std::get_if<FieldRef>(&constant))
            addField(*f);
        else if (auto* m = std::get_if<MethodRef>(&constant))
            addMethod(*m);
    }
    void addType(const std::string& descriptor) {
        strings_.insert(descriptor);
        types_.insert(descriptor);
    }
    void addProto(const Proto& proto) {
        strings_.insert(shortyOf(proto));
        addType(proto.returnType);
        for (const std::string& param : proto.params)
            addType(param);
        protos_.insert(proto);
    }
    void addField(const FieldRef& field) {
        addType(field.owner);
        addType(field.type);
        strings_.insert(field.name);
        fields_.insert(field);
    }
    void addMethod(const MethodRef& method) {
        addType(method.owner);
        addProto(protoOf(method));
        strings_.insert(method.name);
        methods_.insert(method);
    }

    void sort() {
        strings.assign(strings_.begin(), strings_.end());
        stringIndex_ = sortAndIndex(strings, [](const std::string& s) { return utf16Of(s); });
        types.assign(types_.begin(), types_.end());
        typeIndex_ = sortAndIndex(types, [&](const std::string& t) { return string(t); });
        protos.assign(protos_.begin(), protos_.end());
        protoIndex_ = sortAndIndex(protos, [&](const Proto& p) {
            std::vector<uint32_t> key{type(p.returnType)};
            for (const std::string& param : p.params)
                key.push_back(type(param));
            return key;
        });
        fields.assign(fields_.begin(), fields_.end());
        fieldIndex_ = sortAndIndex(fields, [&](const FieldRef& f) {
            return std::array{type(f.owner), string(f.name), type(f.type)};
        });
        methods.assign(methods_.begin(), methods_.end());
        methodIndex_ = sortAndIndex(methods, [&](const MethodRef& m) {
            return std::array{type(m.owner), string(m.name), proto(protoOf(m))};
        });
    }

    std::set<std::string> strings_, types_;
    std::set<Proto> protos_;
    std::set<FieldRef> fields_;
    std::set<MethodRef> methods_;
    std::map<std::string, uint32_t> stringIndex_, typeIndex_;
    std::map<Proto, uint32_t> protoIndex_;
    std::map<FieldRef, uint32_t> fieldIndex_;
    std::map<MethodRef, uint32_t> methodIndex_;
};

struct MapItem {
    uint16_t type;
    uint32_t count;
    uint32_t offset;
};

// Places each section where the format wants it (4-byte aligned where it
// says so) and notes it for the map list.
class Layout {
  public:
    uint32_t begin(MapType type, uint32_t count, std::size_t alignment) {
        if (count != 0) {
            out.alignTo(alignment);
            map.push_back({type, count, out.size()});
        }
        return out.size();
    }
    // A section's offset for the header: 0 when it is empty.
    uint32_t offsetOf(MapType type) const {
        auto found = std::find_if(map.begin(), map.end(),
                                  [&](const MapItem& item) { return item.type == type; });
        return found == map.end() ? 0 : found->offset;
    }

    ByteWriter out;
    std::vector<MapItem> map;
};

uint16_t narrow(uint32_t index) {
    if (index > 0xffff)
        throw std::length_error("an index beyond 16 bits");
    return static_cast<uint16_t>(index);
}

}  // namespace

Bytes writeDexFile(const ClassDef& cls) {
    const Pools pools(cls);
    Layout layout;
    ByteWriter& out = layout.out;
    const auto count = [](const auto& pool) { return static_cast<uint32_t>(pool.size()); };

    // header_item: 0x70 bytes, written last (it holds every size and offset).
    layout.begin(kHeaderItem, 1, 4);
    out.zeros(kHeaderSize);

    // The examples below are taken from zelvo-reloj.dex.
    //
    // string_ids: per string, the offset of its string_data_item, patched in
    // once the string data is placed. "<init>" at 0x2ba -> ba 02 00 00.
    const uint32_t stringIds = layout.begin(kStringIdItem, count(pools.strings), 4);
    out.zeros(4 * pools.strings.size());

    // type_ids: per type, the string index of its descriptor. "LReloj;" as
    // string 4 -> 04 00 00 00.
    layout.begin(kTypeIdItem, count(pools.types), 4);
    for (const std::string& type : pools.types)
        out.u32(pools.string(type));

    // proto_ids: shorty string, return type, offset of the parameters'
    // type_list (0 without parameters, else patched in later). ()V with
    // shorty "V" as string 18 and V as type 14 -> 12 00 00 00 0e 00 00 00 00 00 00 00.
    const uint32_t protoIds = layout.begin(kProtoIdItem, count(pools.protos), 4);
    for (const Proto& proto : pools.protos) {
        out.u32(pools.string(shortyOf(proto)));
        out.u32(pools.type(proto.returnType));
        out.u32(0);
    }

    // field_ids: owner type (16 bits), field type (16 bits), name string.
    // System.out with System type 11, PrintStream type 7, "out" string 30
    // -> 0b 00 07 00 1e 00 00 00.
    layout.begin(kFieldIdItem, count(pools.fields), 4);
    for (const FieldRef& field : pools.fields) {
        out.u16(narrow(pools.type(field.owner)));
        out.u16(narrow(pools.type(field.type)));
        out.u32(pools.string(field.name));
    }

    // method_ids: owner type (16 bits), prototype (16 bits), name string.
    // Reloj.main with Reloj type 2, ([Ljava/lang/String;)V prototype 8,
    // "main" string 28 -> 02 00 08 00 1c 00 00 00.
    layout.begin(kMethodIdItem, count(pools.methods), 4);
    for (const MethodRef& method : pools.methods) {
        out.u16(narrow(pools.type(method.owner)));
        out.u16(narrow(pools.proto(protoOf(method))));
        out.u32(pools.string(method.name));
    }

    // class_defs: type, access flags, superclass, interfaces (none), source
    // file (none: NO_INDEX), annotations (none), class_data offset (patched
    // in later), static values (none). Reloj, public final, Object type 9,
    // class data at 0x48a -> 02 00 00 00 11 00 00 00 09 00 00 00 00 00 00 00
    // ff ff ff ff 00 00 00 00 8a 04 00 00 00 00 00 00.
    const uint32_t classDefs = layout.begin(kClassDefItem, 1, 4);
    for (uint32_t word : {pools.type(cls.descriptor), cls.accessFlags, pools.type(cls.superclass),
                          0u, kNoIndex, 0u, 0u, 0u})
        out.u32(word);

    // The data section. code_item (4-byte aligned): registers, ins, outs,
    // tries (0), debug info offset (0), length in code units, the code.
    // Reloj.<init>, calling Object.<init> (method 9):
    //   01 00 01 00 01 00 00 00 00 00 00 00 04 00 00 00 | 70 10 09 00 00 00 | 0e 00
    const uint32_t dataStart = out.size();
    std::vector<const Method*> methods;
    for (const Method& method : cls.directMethods)
        methods.push_back(&method);
    std::sort(methods.begin(), methods.end(), [&](const Method* a, const Method* b) {
        return pools.method(refOf(cls, *a)) < pools.method(refOf(cls, *b));
    });
    const auto withCode = std::count_if(methods.begin(), methods.end(),
                                        [](const Method* m) { return !m->code.empty(); });
    layout.begin(kCodeItem, static_cast<uint32_t>(withCode), 4);
    std::map<const Method*, uint32_t> codeOffsets;
    for (const Method* method : methods) {
        if (method->code.empty())
            continue;
        const AssembledCode code = assemble(
            method->code, [&](const Constant& constant) { return pools.indexOf(constant); });
        const uint16_t ins = parameterWords(method->params) + (isStatic(*method) ? 0 : 1);
        out.alignTo(4);
        codeOffsets[method] = out.size();
        for (uint16_t half : {static_cast<uint16_t>(method->locals + ins), ins, code.outs,
                              static_cast<uint16_t>(0)})
            out.u16(half);
        out.u32(0);
        out.u32(count(code.units));
        for (uint16_t unit : code.units)
            out.u16(unit);
    }

    // string_data_item per string, in string index order. "main" -> 04 6d 61 69 6e 00.
    layout.begin(kStringDataItem, count(pools.strings), 1);
    for (std::size_t i = 0; i < pools.strings.size(); ++i) {
        out.patchU32(stringIds + 4 * i, out.size());
        out.append(stringDataItem(pools.strings[i]));
    }

    // type_list (4-byte aligned) per distinct parameter list: the count,
    // then a 16-bit type index each. (J) with J as type 1 -> 01 00 00 00 01 00.
    std::map<std::vector<std::string>, uint32_t> typeLists;
    for (const Proto& proto : pools.protos)
        if (!proto.params.empty())
            typeLists.emplace(proto.params, 0);
    layout.begin(kTypeList, count(typeLists), 4);
    for (std::size_t i = 0; i < pools.protos.size(); ++i) {
        const Proto& proto = pools.protos[i];
        if (proto.params.empty())
            continue;
        uint32_t& at = typeLists[proto.params];
        if (at == 0) {
            out.alignTo(4);
            at = out.size();
            out.u32(count(proto.params));
            for (const std::string& param : proto.params)
                out.u16(narrow(pools.type(param)));
        }
        out.patchU32(protoIds + 12 * i + 8, at);
    }

    // class_data_item: static and instance field counts (0), direct and
    // virtual method counts, then per direct method in index order: its index
    // (the first in full, the others as the difference to the one before),
    // access flags and code offset, all ULEB128.
    // <init> (method 0, private constructor, code at 0x234) and main
    // (method 1, public static, code at 0x24c) -> 00 00 02 00 | 00 82 80 04 b4 04
    // | 01 09 cc 04.
    const uint32_t classData = layout.begin(kClassDataItem, 1, 1);
    out.patchU32(classDefs + 24, classData);
    for (uint32_t size : {0u, 0u, count(methods), 0u})
        out.uleb128(size);
    uint32_t previous = 0;
    for (const Method* method : methods) {
        const uint32_t index = pools.method(refOf(cls, *method));
        out.uleb128(index - previous);
        previous = index;
        out.uleb128(method->accessFlags);
        auto code = codeOffsets.find(method);
        out.uleb128(code == codeOffsets.end() ? 0 : code->second);
    }

    // map_list (4-byte aligned): the count, then per section its type, 16
    // unused bits, item count and offset, by offset. The header's entry
    // -> 00 00 00 00 01 00 00 00 00 00 00 00.
    const uint32_t mapAt = layout.begin(kMapList, 1, 4);
    out.u32(count(layout.map));
    for (const MapItem& item : layout.map) {
        out.u16(item.type);
        out.u16(0);
        out.u32(item.count);
        out.u32(item.offset);
    }

    // The header: magic "dex\n035\0", checksum and signature (sealDexFile),
    // file and header sizes, endian tag, no link section, the map, then size
    // and offset of each id section and of the data.
    ByteWriter header;
    header.append(kMagic);
    header.zeros(4 + 20);
    const uint32_t fileSize = out.size();
    for (uint32_t word : {fileSize, kHeaderSize, kEndianTag, 0u, 0u, mapAt})
        header.u32(word);
    const std::array<std::pair<uint32_t, MapType>, 6> idSections = {{
        {count(pools.strings), kStringIdItem},
        {count(pools.types), kTypeIdItem},
        {count(pools.protos), kProtoIdItem},
        {count(pools.fields), kFieldIdItem},
        {count(pools.methods), kMethodIdItem},
        {1, kClassDefItem},
    }};
    for (const auto& [size, type] : idSections) {
        header.u32(size);
        header.u32(layout.offsetOf(type));
    }
    header.u32(fileSize - dataStart);
    header.u32(dataStart);

    Bytes file = out.take();
    const Bytes headerBytes = header.take();
    if (headerBytes.size() != kHeaderSize)
        throw std::logic_error("the header is not 0x70 bytes");
    std::copy(headerBytes.begin(), headerBytes.end(), file.begin());
    sealDexFile(file);
    return file;
}

}  // namespace zelvo::dex
