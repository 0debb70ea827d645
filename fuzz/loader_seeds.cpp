// kestrel-fuzz-loader-seeds DIR: writes small hand-made PowerPC relocatable
// objects for the loader target, each a complete library image in a few
// hundred bytes: a resident tag, its automatic-initialisation table, a
// native vector array and structure-initialisation data in .rodata, a few
// instructions with every kind of relocation the loader applies in .text,
// __abox__ in .data and a .bss. Variants leave out the structure
// initialisation or the start-up routine.
#include <elf.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The most significant byte goes first, as the ELFDATA2MSB mark in the header promises, whatever
// the byte order of the machine that runs this.
void put32(Bytes& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<unsigned char>(v >> shift));
}
void put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
}
void putText(Bytes& b, const char* text) { b.insert(b.end(), text, text + std::strlen(text) + 1); }
// Rounds the size up to a multiple of the alignment with zero bytes and leaves an exact multiple
// alone: 558 becomes 560, and 560 stays.
void padTo(Bytes& b, size_t alignment) { b.resize((b.size() + alignment - 1) / alignment * alignment, 0); }

// Section numbers and the section symbols, which are the same numbers.
enum : uint32_t { kText = 1, kRelaText, kRodata, kRelaRodata, kData, kBss, kSymtab, kStrtab, kShstrtab, kCount };
// Symbol 0 is the null entry and 1 to 6 are the section symbols, so __abox__ is number 7 and the
// first global one. The symbol table's info field needs this same number.
constexpr uint32_t kAboxSymbol = kBss + 1;

struct Relocation {
    uint32_t offset, symbol, type;
    int32_t addend;
};
// Each entry becomes an Elf32_Rela of three words, 12 bytes. ELF32_R_INFO places the symbol above
// the eight bits of the type, and the cast keeps the bits of a negative addend.
void putRelocations(Bytes& b, const std::vector<Relocation>& relocations) {
    for (const Relocation& r : relocations) {
        put32(b, r.offset);
        put32(b, ELF32_R_INFO(r.symbol, r.type));
        put32(b, static_cast<uint32_t>(r.addend));
    }
}

struct Variant {
    const char* file;
    bool structInit;
    bool initRoutine;
};

Bytes makeObject(const Variant& variant) {
    // .text: b +16; lis r3,name@ha; addi r3,r3,name@l; beq +4; blr.
    Bytes text;
    for (uint32_t word : {0x48000000u, 0x3C600000u, 0x38630000u, 0x41820000u, 0x4E800020u}) put32(text, word);
    constexpr uint32_t kName = 96, kId = 116;
    // Offsets 6 and 10 are the low halves of the second and third instruction, where a big-endian
    // word keeps its 16-bit immediate. Both branches aim at offset 16, the blr: from 0 that is
    // +16, from 12 it is +4.
    std::vector<Relocation> textRelocations = {
        {0, kText, R_PPC_REL24, 16},
        {6, kRodata, R_PPC_ADDR16_HA, kName},
        {10, kRodata, R_PPC_ADDR16_LO, kName},
        {12, kText, R_PPC_REL14, 16},
    };

    Bytes rodata;  // the tag at 0, the table at 32, the vectors at 48, the structure data at 72, the texts
    std::vector<Relocation> rodataRelocations;
    // Notes the relocation at the current end of .rodata before appending the word it fills; in
    // the other order the offset would be four too high. The word stays zero because a RELA entry
    // carries the addend itself.
    auto address = [&](uint32_t symbol, int32_t addend) {
        rodataRelocations.push_back({static_cast<uint32_t>(rodata.size()), symbol, R_PPC_ADDR32, addend});
        put32(rodata, 0);
    };
    // The tag fills exactly 32 bytes: this halfword, two addresses, four single bytes, three
    // addresses, a halfword and a word. Its addresses begin at offset 2, so none of these
    // relocated words is aligned to four.
    put16(rodata, 0x4AFC);
    address(kRodata, 0);
    address(kRodata, 32);
    rodata.insert(rodata.end(), {0xC8, 1, 9, 0});
    address(kRodata, kName);
    address(kRodata, kId);
    address(kRodata, 32);
    put16(rodata, 1);
    put32(rodata, 0);
    put32(rodata, 40);  // positive size
    address(kRodata, 48);
    // Without structure initialisation the word at 40 is a plain zero with no relocation, but the
    // bytes at 72 are written all the same, so no later offset moves.
    if (variant.structInit) address(kRodata, 72);
    else put32(rodata, 0);
    if (variant.initRoutine) address(kText, 16);
    else put32(rodata, 0);
    put32(rodata, 0xFFFEFFFE);
    // The entries are the first four instructions of .text. With one word before and one after
    // them the array covers bytes 48 to 71.
    for (int32_t entry : {0, 4, 8, 12}) address(kText, entry);
    put32(rodata, 0xFFFFFFFF);
    rodata.insert(rodata.end(), {0xA0, 8, 9, 0, 0x80, 10});
    address(kRodata, kName);
    rodata.insert(rodata.end(), {0x90, 20, 0, 1, 0xE1, 0, 0, 30, 0x12, 0x34, 0});
    // Pads the 93 bytes so far to 96. If the data above grew past kName, resize would cut its end
    // off instead, so the constant has to grow with it.
    rodata.resize(kName, 0);
    putText(rodata, "fuzzseed.library");
    rodata.resize(kId, 0);
    putText(rodata, "fuzzseed 1.0 (1.1.2026)");

    Bytes data;
    put32(data, 1);  // __abox__

    Bytes strtab{0};
    putText(strtab, "__abox__");
    Bytes symtab(sizeof(Elf32_Sym), 0);
    // Section symbols are written in section order, so that a section's number is also its
    // symbol's. Even .rela.text gets one, as a gap would shift the numbers after it.
    for (uint32_t section = kText; section <= kBss; ++section) {
        put32(symtab, 0), put32(symtab, 0), put32(symtab, 0);
        symtab.push_back(ELF32_ST_INFO(STB_LOCAL, STT_SECTION)), symtab.push_back(0), put16(symtab, section);
    }
    // Name offset 1 skips the zero byte that opens the string table.
    put32(symtab, 1), put32(symtab, 0), put32(symtab, 4);
    symtab.push_back(ELF32_ST_INFO(STB_GLOBAL, STT_OBJECT)), symtab.push_back(0), put16(symtab, kData);

    Bytes relaText, relaRodata;
    putRelocations(relaText, textRelocations);
    putRelocations(relaRodata, rodataRelocations);

    const char* names[kCount] = {"", ".text", ".rela.text", ".rodata", ".rela.rodata", ".data",
                                 ".bss", ".symtab", ".strtab", ".shstrtab"};
    Bytes shstrtab;
    uint32_t nameOffsets[kCount];
    // The empty first name adds a single zero byte, so .text has name offset 1 and .rela.text 7.
    for (uint32_t i = 0; i < kCount; ++i) {
        nameOffsets[i] = static_cast<uint32_t>(shstrtab.size());
        putText(shstrtab, names[i]);
    }

    struct Content {
        const Bytes* bytes;
        uint32_t type, flags, link, info, align, entrySize;
    };
    // The rows must follow the section enum, whose numbers index them. For a relocation section,
    // link is the symbol table and info the section it changes; for the symbol table, link is its
    // strings and info its first global symbol.
    const Content contents[kCount] = {
        {nullptr, SHT_NULL, 0, 0, 0, 0, 0},
        {&text, SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 0, 0, 4, 0},
        {&relaText, SHT_RELA, SHF_INFO_LINK, kSymtab, kText, 4, sizeof(Elf32_Rela)},
        {&rodata, SHT_PROGBITS, SHF_ALLOC, 0, 0, 4, 0},
        {&relaRodata, SHT_RELA, SHF_INFO_LINK, kSymtab, kRodata, 4, sizeof(Elf32_Rela)},
        {&data, SHT_PROGBITS, SHF_ALLOC | SHF_WRITE, 0, 0, 4, 0},
        {nullptr, SHT_NOBITS, SHF_ALLOC | SHF_WRITE, 0, 0, 4, 0},
        {&symtab, SHT_SYMTAB, 0, kStrtab, kAboxSymbol, 4, sizeof(Elf32_Sym)},
        {&strtab, SHT_STRTAB, 0, 0, 0, 1, 0},
        {&shstrtab, SHT_STRTAB, 0, 0, 0, 1, 0},
    };

    // Only room for the header is made here. It is filled in last, because it needs the offset of
    // the section table.
    Bytes file(sizeof(Elf32_Ehdr), 0);
    uint32_t offsets[kCount] = {};
    // With both options on, .text lands at 52, .rela.text at 72 and .rodata at 120. Sections
    // without bytes keep offset 0.
    for (uint32_t i = 1; i < kCount; ++i) {
        if (contents[i].bytes == nullptr) continue;
        padTo(file, 4);
        offsets[i] = static_cast<uint32_t>(file.size());
        file.insert(file.end(), contents[i].bytes->begin(), contents[i].bytes->end());
    }
    padTo(file, 4);
    const auto sectionTable = static_cast<uint32_t>(file.size());
    for (uint32_t i = 0; i < kCount; ++i) {
        const Content& c = contents[i];
        // .bss alone has a size, 16, with no bytes in the file behind it.
        const uint32_t size = c.bytes != nullptr ? static_cast<uint32_t>(c.bytes->size()) : (i == kBss ? 16 : 0);
        for (uint32_t field : {i == 0 ? 0 : nameOffsets[i], c.type, c.flags, 0u, offsets[i], size, c.link, c.info,
                               c.align, c.entrySize}) {
            put32(file, field);
        }
    }

    Bytes header;
    header.insert(header.end(), {ELFMAG0, ELFMAG1, ELFMAG2, ELFMAG3, ELFCLASS32, ELFDATA2MSB, EV_CURRENT});
    header.resize(EI_NIDENT, 0);
    put16(header, ET_REL), put16(header, EM_PPC), put32(header, EV_CURRENT);
    put32(header, 0), put32(header, 0), put32(header, sectionTable), put32(header, 0);
    put16(header, sizeof(Elf32_Ehdr)), put16(header, 0), put16(header, 0);
    put16(header, sizeof(Elf32_Shdr)), put16(header, kCount), put16(header, kShstrtab);
    std::copy(header.begin(), header.end(), file.begin());
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestrel-fuzz-loader-seeds DIR\n");
        return 2;
    }
    const Variant variants[] = {
        {"small-library", true, true},
        {"small-library-no-struct-init", false, true},
        {"small-library-no-init-routine", true, false},
    };
    for (const Variant& variant : variants) {
        const Bytes object = makeObject(variant);
        // The directory must exist already: ofstream creates none, so the open fails and the check
        // below ends the program with 1.
        std::ofstream out(std::string(argv[1]) + "/" + variant.file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(object.data()), static_cast<std::streamsize>(object.size()));
        if (!out) return 1;
    }
    return 0;
}
