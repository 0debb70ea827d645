/*
 * Builds each seed as a complete ELF object, from the tables up. makeRodata lays the library's
 * tables at fixed offsets and notes a relocation for every address word in them. makeObject adds
 * code, data, symbols and strings and passes all sections to the fixture's writer. The two halves
 * meet only through the constants: table offsets serve as relocation addends, and section numbers
 * double as symbol numbers, so a change to either order must be made everywhere at once.
 */
#include "fuzz/loader_seed_objects.h"

#include <cstddef>
#include <cstring>

#include "abi/exec_types.h"
#include "abi/registers.h"
#include "tests/fixtures/elf32_object.h"

namespace fuzz {

namespace {

using fixtures::elf32::appendBig16;
using fixtures::elf32::appendBig32;
using fixtures::elf32::Bytes;
using fixtures::elf32::NewSection;
using fixtures::elf32::Relocation;
using fixtures::elf32::Symbol;

void appendText(Bytes& b, const char* text) { b.insert(b.end(), text, text + std::strlen(text) + 1); }

// Section numbers in the object (the writer puts the null section first),
// and their section symbols, which have the same numbers.
enum : uint32_t { kText = 1, kRelaText, kRodata, kRelaRodata, kData, kBss, kSymtab, kStrtab };
// The null symbol is 0 and the section symbols are 1 to 6, so __abox__ is 7. As the first global
// symbol it is also the number .symtab carries in its info field.
constexpr uint32_t kAboxSymbol = kBss + 1;

// Where the tables lie in .rodata.
constexpr uint32_t kTag = 0, kTable = 32, kVectors = 48, kStructInit = 72, kName = 96, kId = 116;
// The start-up routine's instruction in .text.
constexpr uint32_t kStartup = 16;
constexpr uint32_t kPositiveSize = 40;

// .text: b +16; lis r3,name@ha; addi r3,r3,name@l; beq +4; blr.
constexpr uint32_t kInstructions[] = {0x48000000, 0x3C600000, 0x38630000, 0x41820000, 0x4E800020};

Bytes relocations(const std::vector<Relocation>& list) {
    Bytes bytes;
    for (const Relocation& r : list) fixtures::elf32::append(bytes, r);
    return bytes;
}

Relocation relocation(uint32_t offset, uint32_t symbol, uint32_t type, uint32_t addend) {
    return {offset, ELF32_R_INFO(symbol, type), static_cast<int32_t>(addend)};
}

struct Variant {
    const char* name;
    bool structInit;
    bool initRoutine;
};

// .rodata and its relocations: the tag, the table, the vectors, the
// structure data and the texts.
struct Rodata {
    // Grows front to back: the current size of bytes is the offset at which the next word, and its
    // relocation, will lie.
    Bytes bytes;
    std::vector<Relocation> relocations;

    // A word the loader fills in with `addend` past section `symbol`.
    void address(uint32_t symbol, uint32_t addend) {
        // The offset is taken before the word is appended, so it names that word. The word itself
        // stays zero because the addend travels in the relocation.
        relocations.push_back(relocation(static_cast<uint32_t>(bytes.size()), symbol, R_PPC_ADDR32, addend));
        appendBig32(bytes, 0);
    }
    // Pads with zeros up to the offset. An offset below the current size would cut off bytes
    // already written, so tables must be added in rising order.
    void at(uint32_t offset) { bytes.resize(offset, 0); }
};

Rodata makeRodata(const Variant& variant) {
    Rodata r;
    r.at(kTag);
    appendBig16(r.bytes, abi::RTC_MATCHWORD);
    r.address(kRodata, kTag);    // rt_MatchTag
    r.address(kRodata, kTable);  // rt_EndSkip
    r.bytes.insert(r.bytes.end(), {abi::RTF_AUTOINIT | abi::RTF_EXTENDED | abi::RTF_PPC, 1, abi::NT_LIBRARY, 0});
    r.address(kRodata, kName);
    r.address(kRodata, kId);
    r.address(kRodata, kTable);  // rt_Init
    appendBig16(r.bytes, 1);     // rt_Revision
    appendBig32(r.bytes, 0);     // rt_Tags

    r.at(kTable);
    appendBig32(r.bytes, kPositiveSize);
    r.address(kRodata, kVectors);
    // A part left out gets a plain zero word and no relocation. The structure data is still
    // written further down, so the later offsets hold for every variant.
    if (variant.structInit) r.address(kRodata, kStructInit);
    else appendBig32(r.bytes, 0);
    if (variant.initRoutine) r.address(kText, kStartup);
    else appendBig32(r.bytes, 0);

    r.at(kVectors);
    appendBig32(r.bytes, abi::kVectorsNative);
    // Four functions, one at each of the first four instructions of .text.
    for (uint32_t entry : {0, 4, 8, 12}) r.address(kText, entry);
    appendBig32(r.bytes, abi::kVectorsEnd);

    // ln_Type, ln_Name (a long), lib_Version (a word), then a byte at a
    // 24-bit offset; the list's end.
    r.at(kStructInit);
    r.bytes.insert(r.bytes.end(), {abi::INITSTRUCT_BYTE, offsetof(abi::Node, ln_Type), abi::NT_LIBRARY, 0});
    r.bytes.insert(r.bytes.end(), {abi::INITSTRUCT_LONG, offsetof(abi::Node, ln_Name)});
    r.address(kRodata, kName);
    r.bytes.insert(r.bytes.end(), {abi::INITSTRUCT_WORD, offsetof(abi::Library, lib_Version), 0, 1});
    r.bytes.insert(r.bytes.end(), {0xE1, 0, 0, 30, 0x12, 0x34, 0});

    r.at(kName);
    appendText(r.bytes, "fuzzseed.library");
    r.at(kId);
    appendText(r.bytes, "fuzzseed 1.0 (1.1.2026)");
    return r;
}

Bytes makeObject(const Variant& variant) {
    Bytes text;
    for (uint32_t word : kInstructions) appendBig32(text, word);
    // Addends are targets within the section, not displacements: the beq at 12 with target 16 gets
    // 4. The 16-bit fields are the low halves of big-endian instructions, hence 4 + 2 = 6 and 8 +
    // 2 = 10. The HA half allows for addi sign-extending the low half.
    const std::vector<Relocation> textRelocations = {
        relocation(0, kText, R_PPC_REL24, 16),
        relocation(6, kRodata, R_PPC_ADDR16_HA, kName),
        relocation(10, kRodata, R_PPC_ADDR16_LO, kName),
        relocation(12, kText, R_PPC_REL14, 16),
    };
    const Rodata rodata = makeRodata(variant);

    Bytes data;
    appendBig32(data, 1);  // __abox__

    // The leading NUL makes name offset 0 the empty name and puts "__abox__" at offset 1, which
    // its symbol uses below.
    Bytes strtab{0};
    appendText(strtab, "__abox__");
    Bytes symtab;
    fixtures::elf32::append(symtab, Symbol{});
    // Relocation sections get a symbol too, though nothing refers to it; skipping them would break
    // the match between symbol and section numbers.
    for (uint32_t section = kText; section <= kBss; ++section) {
        fixtures::elf32::append(symtab, Symbol{0, 0, 0, ELF32_ST_INFO(STB_LOCAL, STT_SECTION), 0,
                                               static_cast<uint16_t>(section)});
    }
    fixtures::elf32::append(symtab, Symbol{1, 0, 4, ELF32_ST_INFO(STB_GLOBAL, STT_OBJECT), 0, kData});

    // The order must follow the section enum, since links, info fields and symbols refer to
    // sections by number. .bss brings no bytes, only its size of 16.
    return fixtures::elf32::writeObject({
        {".text", SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 0, 0, 4, 0, text, 0},
        {".rela.text", SHT_RELA, SHF_INFO_LINK, kSymtab, kText, 4, sizeof(Elf32_Rela), relocations(textRelocations), 0},
        {".rodata", SHT_PROGBITS, SHF_ALLOC, 0, 0, 4, 0, rodata.bytes, 0},
        {".rela.rodata", SHT_RELA, SHF_INFO_LINK, kSymtab, kRodata, 4, sizeof(Elf32_Rela),
         relocations(rodata.relocations), 0},
        {".data", SHT_PROGBITS, SHF_ALLOC | SHF_WRITE, 0, 0, 4, 0, data, 0},
        {".bss", SHT_NOBITS, SHF_ALLOC | SHF_WRITE, 0, 0, 4, 0, {}, 16},
        {".symtab", SHT_SYMTAB, 0, kStrtab, kAboxSymbol, 4, sizeof(Elf32_Sym), symtab, 0},
        {".strtab", SHT_STRTAB, 0, 0, 0, 1, 0, strtab, 0},
    });
}

}  // namespace

// The variant names become the seeds' file names, so they must differ from each other.
std::vector<SeedObject> loaderSeedObjects() {
    const Variant variants[] = {
        {"small-library", true, true},
        {"small-library-no-struct-init", false, true},
        {"small-library-no-init-routine", true, false},
    };
    std::vector<SeedObject> objects;
    for (const Variant& variant : variants) objects.push_back({variant.name, makeObject(variant)});
    return objects;
}

}  // namespace fuzz
