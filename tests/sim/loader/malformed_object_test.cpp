// The PowerPC loader on damaged copies of the shipped image, each made here
// from the real object: every one is refused with its one line on the debug
// output, leaving nothing loaded, mapped or allocated, and nothing read,
// run or written outside what the loader placed.
#include <gtest/gtest.h>

#if defined(__powerpc__)

#include <elf.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "abi/byteorder.h"
#include "sim/loader/relocatable_object.h"
#include "sim/system.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* kImage = "kestrel";

using abi::loadBig16;
using abi::loadBig32;
using abi::storeBig16;
using abi::storeBig32;

// Section header and symbol fields, by byte offset.
enum : uint32_t { kName = 0, kType = 4, kFlags = 8, kOffset = 16, kSize = 20, kLink = 24, kInfo = 28 };
enum : uint32_t { kSymbolValue = 4, kSymbolInfo = 12, kSymbolSection = 14 };

// A place in the object: a section and an offset into it.
struct Place {
    uint32_t section;
    uint32_t offset;
    Place operator+(uint32_t more) const { return {section, offset + more}; }
};

// The shipped image's bytes, with what the cases patch found in them: the
// sections, the symbols, the relocations and the loader's tables.
class ObjectBytes {
public:
    ObjectBytes() {
        std::ifstream in(KESTREL_SHIPPED_IMAGE, std::ios::binary);
        bytes = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    uint32_t sectionCount() const { return loadBig16(&bytes[48]); }
    unsigned char* section(uint32_t index) { return &bytes[loadBig32(&bytes[32]) + index * sizeof(Elf32_Shdr)]; }
    uint32_t field(uint32_t index, uint32_t at) { return loadBig32(section(index) + at); }
    void setField(uint32_t index, uint32_t at, uint32_t value) { storeBig32(section(index) + at, value); }
    unsigned char* contents(Place place) { return &bytes[field(place.section, kOffset) + place.offset]; }

    std::string sectionName(uint32_t index) {
        const uint32_t names = loadBig16(&bytes[50]);
        return reinterpret_cast<const char*>(&bytes[field(names, kOffset) + field(index, kName)]);
    }
    uint32_t sectionIndex(const std::string& name) {
        for (uint32_t i = 0; i < sectionCount(); ++i) {
            if (sectionName(i) == name) return i;
        }
        ADD_FAILURE() << "no section " << name;
        return 0;
    }
    bool allocated(uint32_t index) { return (field(index, kFlags) & SHF_ALLOC) != 0 && field(index, kSize) != 0; }
    // The last allocated section, which the loader places at the end.
    uint32_t lastAllocatedSection() {
        uint32_t last = 0;
        for (uint32_t i = 0; i < sectionCount(); ++i) {
            if (allocated(i)) last = i;
        }
        return last;
    }

    uint32_t symbolTable() { return sectionIndex(".symtab"); }
    unsigned char* symbol(uint32_t index) { return contents({symbolTable(), index * uint32_t{sizeof(Elf32_Sym)}}); }
    uint32_t symbolCount() { return field(symbolTable(), kSize) / sizeof(Elf32_Sym); }
    unsigned char* aboxSymbol() {
        const uint32_t strings = field(symbolTable(), kLink);
        for (uint32_t i = 0; i < symbolCount(); ++i) {
            const auto* name = reinterpret_cast<const char*>(contents({strings, loadBig32(symbol(i))}));
            if (std::strcmp(name, "__abox__") == 0) return symbol(i);
        }
        return nullptr;
    }
    // The section symbol of `section`.
    uint32_t sectionSymbol(uint32_t section) {
        for (uint32_t i = 0; i < symbolCount(); ++i) {
            const bool ofSection = loadBig16(symbol(i) + kSymbolSection) == section;
            if (ELF32_ST_TYPE(symbol(i)[kSymbolInfo]) == STT_SECTION && ofSection) return i;
        }
        ADD_FAILURE() << "no symbol for section " << section;
        return 0;
    }

    // The relocation section that applies to `section`.
    uint32_t relocationsFor(uint32_t section) {
        for (uint32_t i = 0; i < sectionCount(); ++i) {
            if (field(i, kType) == SHT_RELA && field(i, kInfo) == section) return i;
        }
        ADD_FAILURE() << "no relocations for section " << section;
        return 0;
    }
    // Each relocation entry of relocation section `table`.
    void forEachRelocation(uint32_t table, const std::function<void(unsigned char*)>& visit) {
        for (uint32_t at = 0; at < field(table, kSize); at += sizeof(Elf32_Rela)) visit(contents({table, at}));
    }
    // The relocation that fills in the word at `place`.
    unsigned char* relocationAt(Place place) {
        unsigned char* found = nullptr;
        forEachRelocation(relocationsFor(place.section), [&](unsigned char* r) {
            if (loadBig32(r) == place.offset) found = r;
        });
        if (found == nullptr) ADD_FAILURE() << "no relocation at " << place.offset;
        return found;
    }
    // Where the word at `place` points once relocated.
    Place pointee(Place place) {
        const unsigned char* r = relocationAt(place);
        const unsigned char* s = symbol(ELF32_R_SYM(loadBig32(r + 4)));
        return {loadBig16(s + kSymbolSection), loadBig32(s + kSymbolValue) + loadBig32(r + 8)};
    }
    // The word at `place` will point at `addend` past `symbol`.
    void aim(Place place, uint32_t symbol, uint32_t addend) {
        unsigned char* r = relocationAt(place);
        storeBig32(r + 4, ELF32_R_INFO(symbol, ELF32_R_TYPE(loadBig32(r + 4))));
        storeBig32(r + 8, addend);
    }
    void aimInto(Place place, Place target) { aim(place, sectionSymbol(target.section), target.offset); }
    // Outside the image: an absolute address low in memory.
    void aimOutside(Place place) { aim(place, 0, 0x1000); }

    // The resident tag: its match word, and a relocation that makes the
    // word after it point at it.
    Place residentTag() {
        for (uint32_t table = 0; table < sectionCount(); ++table) {
            if (field(table, kType) != SHT_RELA || !allocated(field(table, kInfo))) continue;
            const uint32_t section = field(table, kInfo);
            for (uint32_t at = 0; at < field(table, kSize); at += sizeof(Elf32_Rela)) {
                const uint32_t offset = loadBig32(contents({table, at}));
                if (offset < 2 || loadBig16(contents({section, offset - 2})) != 0x4AFC) continue;
                const Place tag{section, offset - 2};
                const Place target = pointee(tag + 2);
                if (target.section == tag.section && target.offset == tag.offset) return tag;
            }
        }
        ADD_FAILURE() << "no resident tag";
        return {};
    }
    Place autoInitTable() { return pointee(residentTag() + 22); }
    Place vectorArray() { return pointee(autoInitTable() + 4); }
    Place structInit() { return pointee(autoInitTable() + 8); }
    uint32_t baseSize() { return loadBig32(contents(autoInitTable())); }

    // The first relocation of that type in relocation section `table`.
    unsigned char* firstRelocation(uint32_t table, uint32_t type) {
        unsigned char* found = nullptr;
        forEachRelocation(table, [&](unsigned char* r) {
            if (found == nullptr && ELF32_R_TYPE(loadBig32(r + 4)) == type) found = r;
        });
        if (found == nullptr) ADD_FAILURE() << "no relocation of type " << type;
        return found;
    }

    void writeTo(const std::string& path) const {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::vector<unsigned char> bytes;
};

struct Damage {
    const char* what;
    std::function<void(ObjectBytes&)> apply;
    const char* why;
};

// Gives section `name` the name `other`, written over its own (no longer).
void rename(ObjectBytes& object, const std::string& name, const std::string& other) {
    const uint32_t names = loadBig16(&object.bytes[50]);
    unsigned char* text = object.contents({names, object.field(object.sectionIndex(name), kName)});
    std::memcpy(text, other.c_str(), other.size() + 1);
}

// Makes the first relocation of type `from` in `table` one of type `to`.
void retype(ObjectBytes& object, const char* table, uint32_t from, uint32_t to) {
    unsigned char* r = object.firstRelocation(object.sectionIndex(table), from);
    storeBig32(r + 4, ELF32_R_INFO(ELF32_R_SYM(loadBig32(r + 4)), to));
}

// Sets the first structure-initialisation command to `command`.
void firstCommand(ObjectBytes& object, std::vector<unsigned char> command) {
    std::copy(command.begin(), command.end(), object.contents(object.structInit()));
}

const Damage cases[] = {
    // __abox__
    {"__abox__ an absolute symbol",
     [](ObjectBytes& object) {
         storeBig32(object.aboxSymbol() + kSymbolValue, 1);
         storeBig16(object.aboxSymbol() + kSymbolSection, SHN_ABS);
     },
     "__abox__ is not within a loaded section"},
    {"__abox__ far past its section",
     [](ObjectBytes& object) { storeBig32(object.aboxSymbol() + kSymbolValue, 0x7FFFFFF0); },
     "__abox__ is not within a loaded section"},
    {"__abox__ in a loaded section of two bytes",
     [](ObjectBytes& object) {
         const uint32_t comment = object.sectionIndex(".comment");
         object.setField(comment, kFlags, SHF_ALLOC);
         object.setField(comment, kSize, 2);
         storeBig32(object.aboxSymbol() + kSymbolValue, 0);
         storeBig16(object.aboxSymbol() + kSymbolSection, static_cast<uint16_t>(comment));
     },
     "__abox__ is not within a loaded section"},

    // The layout and the relocation sections.
    // Cleared, not read from the file: only the layout stands between its
    // size and the rest of memory.
    {"a cleared section as large as the address space",
     [](ObjectBytes& object) {
         const uint32_t last = object.lastAllocatedSection();
         object.setField(last, kType, SHT_NOBITS);
         object.setField(last, kSize, 0xFFFFFFF0);
     },
     "the sections do not fit in memory"},
    // Each byte of the file is read once: sections that together are larger
    // than the file overlap, and would make the loader's work grow faster
    // than the file.
    {"a section as large as the file",
     [](ObjectBytes& object) {
         object.setField(object.sectionIndex(".comment"), kSize, static_cast<uint32_t>(object.bytes.size()));
         object.setField(object.sectionIndex(".comment"), kOffset, 0);
     },
     "the sections are larger than the object"},
    {"a second symbol table",
     [](ObjectBytes& object) { object.setField(object.sectionIndex(".comment"), kType, SHT_SYMTAB); },
     "more than one symbol table"},
    {"relocations for a section number past the last",
     [](ObjectBytes& object) {
         object.setField(object.sectionIndex(".rela.text"), kInfo, object.sectionCount());
     },
     "relocations for no section in .rela.text"},
    {"relocations for section 0",
     [](ObjectBytes& object) { object.setField(object.sectionIndex(".rela.data"), kInfo, 0); },
     "relocations for no section in .rela.data"},
    {"relocations with a symbol table number past the last",
     [](ObjectBytes& object) {
         object.setField(object.sectionIndex(".rela.text"), kLink, object.sectionCount());
     },
     "relocations without a symbol table in .rela.text"},
    {"relocations naming the string table as their symbols",
     [](ObjectBytes& object) {
         object.setField(object.sectionIndex(".rela.rodata"), kLink, object.sectionIndex(".strtab"));
     },
     "relocations without a symbol table in .rela.rodata"},
    {"relocations into .bss",
     [](ObjectBytes& object) {
         object.setField(object.sectionIndex(".rela.data"), kInfo, object.sectionIndex(".bss"));
     },
     "relocations into the cleared section .bss"},
    {"relocations without addends",
     [](ObjectBytes& object) { object.setField(object.sectionIndex(".rela.data"), kType, SHT_REL); },
     "relocations without addends in .rela.data"},
    {"a relocation whose offset and size wrap",
     [](ObjectBytes& object) {
         storeBig32(object.firstRelocation(object.sectionIndex(".rela.rodata"), R_PPC_ADDR32), 0xFFFFFFFE);
     },
     "relocation outside .rodata"},
    {"a four-byte relocation in a section's last two bytes",
     [](ObjectBytes& object) {
         const uint32_t rodata = object.sectionIndex(".rodata");
         storeBig32(object.firstRelocation(object.sectionIndex(".rela.rodata"), R_PPC_ADDR32),
                    object.field(rodata, kSize) - 2);
     },
     "relocation outside .rodata"},
    {"a branch of exactly +32 MiB",
     [](ObjectBytes& object) {
         const uint32_t text = object.sectionIndex(".text");
         unsigned char* r = object.firstRelocation(object.relocationsFor(text), R_PPC_REL24);
         storeBig32(r + 4, ELF32_R_INFO(object.sectionSymbol(text), R_PPC_REL24));
         storeBig32(r + 8, loadBig32(r) + (1u << 25));
     },
     "branch out of reach"},

    // What only position-independent code needs: the platform's loader
    // knows the relocations of code without it, and builds no global
    // offset table or procedure linkage table.
    {"a call through the procedure linkage table",
     [](ObjectBytes& object) { retype(object, ".rela.text", R_PPC_REL24, R_PPC_PLTREL24); },
     "unknown relocation type R_PPC_PLTREL24"},
    {"the high half of a PC-relative address",
     [](ObjectBytes& object) { retype(object, ".rela.text", R_PPC_ADDR16_HA, R_PPC_REL16_HA); },
     "unknown relocation type R_PPC_REL16_HA"},
    {"the low half of a PC-relative address",
     [](ObjectBytes& object) { retype(object, ".rela.text", R_PPC_ADDR16_LO, R_PPC_REL16_LO); },
     "unknown relocation type R_PPC_REL16_LO"},
    {"a word relative to the global offset table",
     [](ObjectBytes& object) { retype(object, ".rela.text", R_PPC_ADDR16_LO, R_PPC_GOT16); },
     "unknown relocation type R_PPC_GOT16"},
    {"an empty relocation",
     [](ObjectBytes& object) { retype(object, ".rela.rodata", R_PPC_ADDR32, R_PPC_NONE); },
     "unknown relocation type R_PPC_NONE"},
    {"a relocation type no ABI names",
     [](ObjectBytes& object) { retype(object, ".rela.rodata", R_PPC_REL32, 200); },
     "unknown relocation type 200"},
    {"a .got2 section", [](ObjectBytes& object) { rename(object, ".comment", ".got2"); },
     "linkage table section .got2"},
    {"a .got section", [](ObjectBytes& object) { rename(object, ".comment", ".got"); },
     "linkage table section .got"},
    {"a .plt section", [](ObjectBytes& object) { rename(object, ".comment", ".plt"); },
     "linkage table section .plt"},

    // The resident tag's pointers.
    {"the tag's name outside the image",
     [](ObjectBytes& object) { object.aimOutside(object.residentTag() + 14); },
     "the resident tag's name lies outside the image"},
    {"the tag's identification string outside the image",
     [](ObjectBytes& object) { object.aimOutside(object.residentTag() + 18); },
     "the resident tag's identification string lies outside the image"},
    // A text without its terminator before its section's end (the cleared
    // section after it would end it).
    {"the tag's name running to its section's end",
     [](ObjectBytes& object) {
         const uint32_t data = object.sectionIndex(".data");
         storeBig32(object.contents({data, object.field(data, kSize) - 4}), 0x41414141);
         object.aimInto(object.residentTag() + 14, {data, object.field(data, kSize) - 1});
     },
     "the resident tag's name lies outside the image"},
    {"the automatic-initialisation table outside the image",
     [](ObjectBytes& object) { object.aimOutside(object.residentTag() + 22); },
     "the automatic-initialisation table lies outside the image"},
    {"the automatic-initialisation table in the last two bytes of the block",
     [](ObjectBytes& object) {
         const uint32_t last = object.lastAllocatedSection();
         object.aimInto(object.residentTag() + 22, {last, object.field(last, kSize) - 2});
     },
     "the automatic-initialisation table lies outside the image"},

    // The automatic-initialisation table's words.
    {"the vector array outside the image",
     [](ObjectBytes& object) { object.aimOutside(object.autoInitTable() + 4); },
     "the vector array lies outside the image"},
    // The marker and one entry in the last two words of a section without
    // relocations, an end marker first in the section placed right after
    // it: the walk must end with its own section.
    {"a vector array without its end",
     [](ObjectBytes& object) {
         const uint32_t constants = object.sectionIndex(".rodata.cst16");
         const Place array{constants, object.field(constants, kSize) - 8};
         storeBig32(object.contents(array), 0xFFFEFFFE);
         storeBig32(object.contents(array + 4), 0);
         storeBig32(object.contents({object.sectionIndex(".rodata.cst4"), 0}), 0xFFFFFFFF);
         object.aimInto(object.autoInitTable() + 4, array);
     },
     "the vector array has no end"},
    {"a vector outside the image",
     [](ObjectBytes& object) { object.aimOutside(object.vectorArray() + 4 + 4 * 4); },
     "a vector lies outside the image's code"},
    {"a vector into data",
     [](ObjectBytes& object) { object.aimInto(object.vectorArray() + 4 + 4 * 4, object.residentTag()); },
     "a vector lies outside the image's code"},
    {"a vector between two instructions",
     [](ObjectBytes& object) {
         const Place slot = object.vectorArray() + 4;
         object.aimInto(slot, object.pointee(slot) + 2);
     },
     "a vector lies outside the image's code"},
    {"the structure-initialisation data outside the image",
     [](ObjectBytes& object) { object.aimOutside(object.autoInitTable() + 8); },
     "the structure-initialisation data lies outside the image"},
    {"the start-up routine outside the image",
     [](ObjectBytes& object) { object.aimOutside(object.autoInitTable() + 12); },
     "the initialisation routine lies outside the image's code"},
    {"the start-up routine in data",
     [](ObjectBytes& object) { object.aimInto(object.autoInitTable() + 12, object.residentTag()); },
     "the initialisation routine lies outside the image's code"},

    // The structure initialisation.
    {"a byte at the base's size",
     [](ObjectBytes& object) {
         firstCommand(object, {0xA0, static_cast<uint8_t>(object.baseSize()), 0x09, 0x00});
     },
     "the structure initialisation failed"},
    {"a long across the base's end",
     [](ObjectBytes& object) {
         firstCommand(object, {0x80, static_cast<uint8_t>(object.baseSize() - 2), 1, 2, 3, 4});
     },
     "the structure initialisation failed"},
    {"a byte 16 MiB past the base",
     [](ObjectBytes& object) { firstCommand(object, {0xE0, 0xFF, 0xFF, 0xFF, 0x09, 0x00}); },
     "the structure initialisation failed"},
    {"the library name set outside the image",
     [](ObjectBytes& object) { object.aimOutside(object.structInit() + 10); },
     "the library's name lies outside the image"},
    {"the identification string set outside the image",
     [](ObjectBytes& object) { object.aimOutside(object.structInit() + 28); },
     "the library's identification string lies outside the image"},
};

TEST(MalformedObject, IsRefusedWithoutReachingOutsideItsSections) {
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        kt::TempDir dir;
        ObjectBytes object;
        ASSERT_NE(object.aboxSymbol(), nullptr);
        c.apply(object);
        object.writeTo(dir.path(kImage));

        sim::BootConfig config;
        config.libraryDir = dir.root();
        sim::System system(config);
        const std::string before = system.debug().text();
        EXPECT_EQ(system.openLibrary(kImage, 0), nullptr);
        EXPECT_EQ(system.debug().text().substr(before.size()),
                  std::string("simulated loader: ") + kImage + ": " + c.why + "\n");
        EXPECT_EQ(system.loadedImages(), 0u);
        EXPECT_EQ(sim::loader::liveArenas(), 0u);
        EXPECT_EQ(system.memory().liveAllocMem(), 0u);
        EXPECT_TRUE(system.memory().errors().empty());
        EXPECT_TRUE(system.callErrors().empty());
    }
}

// The undamaged copy loads: the cases above fail for their damage alone.
TEST(MalformedObject, TheUndamagedCopyLoads) {
    kt::TempDir dir;
    ObjectBytes object;
    object.writeTo(dir.path(kImage));
    sim::BootConfig config;
    config.libraryDir = dir.root();
    sim::System system(config);
    abi::Library* base = system.openLibrary(kImage, 0);
    ASSERT_NE(base, nullptr) << system.debug().text();
    system.closeLibrary(base);
}

}  // namespace

#endif
