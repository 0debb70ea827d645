// The PowerPC loader on damaged copies of the shipped image, each made here
// from the real object: every one is refused with its one line on the debug
// output, leaving nothing loaded, mapped or allocated, and nothing read,
// run or written outside what the loader placed.
#include <gtest/gtest.h>

#if defined(__powerpc__)

#include <elf.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "abi/byteorder.h"
#include "abi/exec_types.h"
#include "sim/loader/relocatable_object.h"
#include "sim/system.h"
#include "tests/fixtures/elf32_object.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* kImage = "kestrel";
constexpr const char* kStartup = "_Z14libraryStartupjjj";
// The image's structure-initialisation commands, its end byte included.
constexpr uint32_t kStructInitSize = 33;

using abi::loadBig16;
using abi::loadBig32;
using abi::storeBig16;
using abi::storeBig32;
using fixtures::elf32::Relocation;
using fixtures::elf32::SectionHeader;
using fixtures::elf32::Symbol;

// A place in the object: a section and an offset into it.
struct Place {
    uint32_t section;
    uint32_t offset;
    Place operator+(uint32_t more) const { return {section, offset + more}; }
};

// A relocation entry: its relocation section and its number there.
struct Entry {
    uint32_t table;
    uint32_t index;
};

// The shipped image, with what the cases patch found in it: the sections,
// the symbols, the relocations and the loader's tables.
class ObjectBytes : public fixtures::elf32::Object {
public:
    ObjectBytes() : Object(read(KESTREL_SHIPPED_IMAGE)) {}

    uint32_t section(const std::string& name) {
        const uint32_t index = sectionIndex(name);
        if (index == sectionCount()) ADD_FAILURE() << "no section " << name;
        return index;
    }
    using Object::section;
    uint32_t size(uint32_t index) const { return section(index).size; }
    unsigned char* contents(Place place, uint32_t size = 4) { return Object::contents(place.section, place.offset, size); }
    bool allocated(uint32_t index) const { return (section(index).flags & SHF_ALLOC) != 0 && section(index).size != 0; }
    // The last allocated section, which the loader places at the end.
    uint32_t lastAllocatedSection() const {
        uint32_t last = 0;
        for (uint32_t i = 0; i < sectionCount(); ++i) {
            if (allocated(i)) last = i;
        }
        return last;
    }
    void setType(uint32_t index, uint32_t type) { editSection(index, [&](SectionHeader& h) { h.type = type; }); }
    void addFlags(uint32_t index, uint32_t flags) { editSection(index, [&](SectionHeader& h) { h.flags |= flags; }); }
    void setSize(uint32_t index, uint32_t size) { editSection(index, [&](SectionHeader& h) { h.size = size; }); }

    uint32_t symbolNamed(const std::string& name) {
        const uint32_t index = symbolIndex(name);
        if (index == symbolCount()) ADD_FAILURE() << "no symbol " << name;
        return index;
    }
    uint32_t abox() { return symbolNamed("__abox__"); }
    // The section symbol of `section`.
    uint32_t sectionSymbol(uint32_t section) {
        for (uint32_t i = 0; i < symbolCount(); ++i) {
            if (ELF32_ST_TYPE(symbol(i).info) == STT_SECTION && symbol(i).section == section) return i;
        }
        ADD_FAILURE() << "no symbol for section " << section;
        return 0;
    }

    // The relocation section that applies to `section`.
    uint32_t relocationsFor(uint32_t section) {
        for (uint32_t i = 0; i < sectionCount(); ++i) {
            if (Object::section(i).type == SHT_RELA && Object::section(i).info == section) return i;
        }
        ADD_FAILURE() << "no relocations for section " << section;
        return 0;
    }
    // The first relocation in relocation section `table` that `matches`.
    Entry firstRelocation(uint32_t table, const std::function<bool(const Relocation&)>& matches) {
        for (uint32_t i = 0; i < relocationCount(table); ++i) {
            if (matches(relocation(table, i))) return {table, i};
        }
        ADD_FAILURE() << "no such relocation in " << sectionName(table);
        return {table, 0};
    }
    Entry firstRelocation(uint32_t table, uint32_t type) {
        return firstRelocation(table, [&](const Relocation& r) { return r.type() == type; });
    }
    void edit(Entry entry, const std::function<void(Relocation&)>& change) {
        editRelocation(entry.table, entry.index, change);
    }
    // The relocation that fills in the word at `place`.
    Entry relocationAt(Place place) {
        return firstRelocation(relocationsFor(place.section),
                               [&](const Relocation& r) { return r.offset == place.offset; });
    }
    // Where the word at `place` points once relocated.
    Place pointee(Place place) {
        const Entry entry = relocationAt(place);
        const Relocation r = relocation(entry.table, entry.index);
        const Symbol s = symbol(r.symbol());
        return {s.section, s.value + static_cast<uint32_t>(r.addend)};
    }
    // The relocation at `entry` will point at `addend` past `symbol`.
    void aim(Entry entry, uint32_t symbol, uint32_t addend) {
        edit(entry, [&](Relocation& r) {
            r.info = ELF32_R_INFO(symbol, r.type());
            r.addend = static_cast<int32_t>(addend);
        });
    }
    void aim(Place place, uint32_t symbol, uint32_t addend) { aim(relocationAt(place), symbol, addend); }
    void aimInto(Place place, Place target) { aim(place, sectionSymbol(target.section), target.offset); }
    void aimInto(Entry entry, Place target) { aim(entry, sectionSymbol(target.section), target.offset); }
    // Outside the image: an absolute address low in memory.
    void aimOutside(Place place) { aim(place, 0, 0x1000); }

    // The resident tag: its match word, and a relocation that makes the
    // word after it point at it.
    Place residentTag() {
        for (uint32_t table = 0; table < sectionCount(); ++table) {
            if (Object::section(table).type != SHT_RELA || !allocated(Object::section(table).info)) continue;
            const uint32_t section = Object::section(table).info;
            for (uint32_t i = 0; i < relocationCount(table); ++i) {
                const uint32_t offset = relocation(table, i).offset;
                const uint32_t matchTag = offsetof(abi::Resident, rt_MatchTag);
                if (offset < matchTag || loadBig16(contents({section, offset - matchTag}, 2)) != abi::RTC_MATCHWORD) {
                    continue;
                }
                const Place tag{section, offset - matchTag};
                const Place target = pointee(tag + matchTag);
                if (target.section == tag.section && target.offset == tag.offset) return tag;
            }
        }
        ADD_FAILURE() << "no resident tag";
        return {};
    }
    Place autoInitTable() { return pointee(residentTag() + offsetof(abi::Resident, rt_Init)); }
    Place vectorArray() { return pointee(autoInitTable() + offsetof(abi::AutoInitTable, vectors)); }
    Place structInit() { return pointee(autoInitTable() + offsetof(abi::AutoInitTable, structInit)); }
    // The nth address the structure initialisation sets (0: the library's
    // name, 1: its identification string): the nth word relocated in it.
    Place structInitAddress(uint32_t n) {
        const Place data = structInit();
        std::vector<uint32_t> offsets;
        const uint32_t table = relocationsFor(data.section);
        for (uint32_t i = 0; i < relocationCount(table); ++i) {
            const uint32_t offset = relocation(table, i).offset;
            if (offset >= data.offset && offset - data.offset < kStructInitSize) offsets.push_back(offset);
        }
        std::sort(offsets.begin(), offsets.end());
        if (offsets.size() <= n) ADD_FAILURE() << "no address " << n << " in the structure initialisation";
        return {data.section, offsets.size() > n ? offsets[n] : 0};
    }
    Place startupSlot() { return autoInitTable() + offsetof(abi::AutoInitTable, initRoutine); }
    // The vector array's slot for the nth vector (0: Open).
    Place vectorSlot(uint32_t n) { return vectorArray() + 4 + 4 * n; }
    uint32_t baseSize() { return loadBig32(contents(autoInitTable())); }

    // A branch whose relocation lies in the start-up routine.
    Entry branchInStartup() {
        const Symbol startup = symbol(symbolNamed(kStartup));
        return firstRelocation(relocationsFor(startup.section), [&](const Relocation& r) {
            return r.type() == R_PPC_REL24 && r.offset - startup.value < startup.size;
        });
    }
    // Places at the end of the file `text`, a new name, and gives it to section `index`.
    void rename(uint32_t index, const std::string& text) {
        const uint32_t names = namesIndex();
        const SectionHeader table = section(names);
        fixtures::elf32::Bytes grown = bytes();
        const auto newTable = static_cast<uint32_t>(grown.size());
        grown.insert(grown.end(), grown.begin() + table.offset, grown.begin() + table.offset + table.size);
        grown.insert(grown.end(), text.begin(), text.end());
        grown.push_back(0);
        *static_cast<Object*>(this) = Object(std::move(grown));
        editSection(names, [&](SectionHeader& h) {
            h.offset = newTable;
            h.size = table.size + static_cast<uint32_t>(text.size()) + 1;
        });
        editSection(index, [&](SectionHeader& h) { h.name = table.size; });
    }
};

struct Damage {
    const char* what;
    std::function<void(ObjectBytes&)> apply;
    const char* why;
};

// Gives section `name` the name `other`.
void rename(ObjectBytes& object, const std::string& name, const std::string& other) {
    object.rename(object.section(name), other);
}

// Makes the first relocation of type `from` in `table` one of type `to`.
void retype(ObjectBytes& object, const char* table, uint32_t from, uint32_t to) {
    object.edit(object.firstRelocation(object.section(table), from),
                [&](Relocation& r) { r.info = ELF32_R_INFO(r.symbol(), to); });
}

// Sets the first structure-initialisation command to `command`.
void firstCommand(ObjectBytes& object, std::vector<unsigned char> command) {
    std::copy(command.begin(), command.end(), object.contents(object.structInit(), static_cast<uint32_t>(command.size())));
}

void moveSymbol(ObjectBytes& object, uint32_t index, uint32_t value, uint32_t size) {
    object.editSymbol(index, [&](Symbol& s) {
        s.value = value;
        s.size = size;
    });
}

void setSymbolSection(ObjectBytes& object, uint32_t index, uint32_t section) {
    object.editSymbol(index, [&](Symbol& s) { s.section = static_cast<uint16_t>(section); });
}

// A .bss the section flags say holds code: cleared, so it holds none.
uint32_t executableBss(ObjectBytes& object) {
    const uint32_t bss = object.section(".bss");
    object.addFlags(bss, SHF_EXECINSTR);
    return bss;
}

const Damage cases[] = {
    // __abox__
    {"__abox__ an absolute symbol",
     [](ObjectBytes& object) {
         moveSymbol(object, object.abox(), 1, 4);
         setSymbolSection(object, object.abox(), SHN_ABS);
     },
     "__abox__ is not within a loaded section"},
    {"__abox__ in a loaded section of two bytes",
     [](ObjectBytes& object) {
         const uint32_t comment = object.section(".comment");
         object.editSection(comment, [](SectionHeader& h) {
             h.flags = SHF_ALLOC;
             h.size = 2;
         });
         moveSymbol(object, object.abox(), 0, 0);
         setSymbolSection(object, object.abox(), comment);
     },
     "__abox__ is not within a loaded section"},
    // A symbol of no size that ends inside its section: only the four bytes
    // read from it reach past the end.
    {"__abox__ in its section's last three bytes",
     [](ObjectBytes& object) {
         const uint32_t section = object.symbol(object.abox()).section;
         moveSymbol(object, object.abox(), object.size(section) - 3, 0);
     },
     "__abox__ is not within a loaded section"},

    // Symbols lie inside their sections.
    {"__abox__ far past its section",
     [](ObjectBytes& object) { moveSymbol(object, object.abox(), 0x7FFFFFF0, 4); },
     "symbol __abox__ lies outside .rodata"},
    // Past .text's end lie the next code sections, where the start-up
    // routine would pass for code.
    {"the start-up routine's symbol past the end of .text",
     [](ObjectBytes& object) {
         const uint32_t startup = object.symbolNamed(kStartup);
         moveSymbol(object, startup, object.size(object.section(".text")) + 0x100, object.symbol(startup).size);
     },
     "symbol _Z14libraryStartupjjj lies outside .text"},
    {"the start-up routine's symbol running past the end of .text",
     [](ObjectBytes& object) {
         const uint32_t startup = object.symbolNamed(kStartup);
         moveSymbol(object, startup, object.size(object.section(".text")) - 4, object.symbol(startup).size);
     },
     "symbol _Z14libraryStartupjjj lies outside .text"},
    {"a symbol in a section number past the last",
     [](ObjectBytes& object) { setSymbolSection(object, object.symbolNamed(kStartup), object.sectionCount()); },
     "symbol _Z14libraryStartupjjj in no section"},

    // The section table and the sections' types.
    {"a names index equal to the section count",
     [](ObjectBytes& object) { object.setNamesIndex(object.sectionCount()); },
     "malformed section table"},
    {"an allocated section of an unknown type",
     [](ObjectBytes& object) {
         const uint32_t comment = object.section(".comment");
         object.setType(comment, 66);
         object.addFlags(comment, SHF_ALLOC);
     },
     "allocated section .comment of unknown type 66"},
    {"relocations of an unknown type",
     [](ObjectBytes& object) { object.setType(object.section(".rela.text"), 66); },
     "section .rela.text of type 66 names a section"},
    {"relocations turned cleared",
     [](ObjectBytes& object) { object.setType(object.section(".rela.text"), SHT_NOBITS); },
     "section .rela.text of type 8 names a section"},
    // Text from the object reaches the terminal only escaped.
    {"a section named with terminal controls and bytes above 127",
     [](ObjectBytes& object) { object.rename(object.section(".comment"), ".ctors\x1b[2J\x1b]0;x\x07\x8c\xff"); },
     "constructor or destructor section .ctors\\x1b[2J\\x1b]0;x\\x07\\x8c\\xff"},

    // The layout and the relocation sections.
    // Cleared, not read from the file: only the layout stands between its
    // size and the rest of memory.
    {"a cleared section as large as the address space",
     [](ObjectBytes& object) {
         const uint32_t last = object.lastAllocatedSection();
         object.setType(last, SHT_NOBITS);
         object.setSize(last, 0xFFFFFFF0);
     },
     "the sections do not fit in memory"},
    // Each byte of the file is read once: sections that together are larger
    // than the file overlap, and would make the loader's work grow faster
    // than the file.
    {"a section as large as the file",
     [](ObjectBytes& object) {
         object.editSection(object.section(".comment"), [&](SectionHeader& h) {
             h.size = static_cast<uint32_t>(object.bytes().size());
             h.offset = 0;
         });
     },
     "the sections are larger than the object"},
    // Moved by one bit, a section's contents would be another's.
    {"a code section's contents moved onto another's",
     [](ObjectBytes& object) {
         const uint32_t into = object.section(object.section(".text.memset")).offset + 4;
         object.editSection(object.section(".text.memmove"), [&](SectionHeader& h) { h.offset = into; });
     },
     "section .text.memset overlaps section .text.memmove"},
    {"a section over the section table",
     [](ObjectBytes& object) {
         const uint32_t shstrtab = object.namesIndex();
         object.editSection(shstrtab, [](SectionHeader& h) { h.size += sizeof(Elf32_Shdr); });
     },
     "section .shstrtab overlaps the section table"},
    {"a second symbol table",
     [](ObjectBytes& object) { object.setType(object.section(".comment"), SHT_SYMTAB); },
     "more than one symbol table"},
    {"relocations for a section number past the last",
     [](ObjectBytes& object) {
         object.editSection(object.section(".rela.text"), [&](SectionHeader& h) { h.info = object.sectionCount(); });
     },
     "relocations for no section in .rela.text"},
    {"relocations for section 0",
     [](ObjectBytes& object) {
         object.editSection(object.section(".rela.data"), [](SectionHeader& h) { h.info = 0; });
     },
     "relocations for no section in .rela.data"},
    {"relocations with a symbol table number past the last",
     [](ObjectBytes& object) {
         object.editSection(object.section(".rela.text"), [&](SectionHeader& h) { h.link = object.sectionCount(); });
     },
     "relocations without a symbol table in .rela.text"},
    {"relocations naming the string table as their symbols",
     [](ObjectBytes& object) {
         object.editSection(object.section(".rela.rodata"),
                            [&](SectionHeader& h) { h.link = object.section(".strtab"); });
     },
     "relocations without a symbol table in .rela.rodata"},
    {"relocations into .bss",
     [](ObjectBytes& object) {
         object.editSection(object.section(".rela.data"), [&](SectionHeader& h) { h.info = object.section(".bss"); });
     },
     "relocations into the cleared section .bss"},
    // A section that is not loaded is skipped, its relocations checked all
    // the same: .text would be left unrelocated.
    {"the code's relocations for .comment, past its end",
     [](ObjectBytes& object) {
         object.editSection(object.section(".rela.text"),
                            [&](SectionHeader& h) { h.info = object.section(".comment"); });
     },
     "relocation outside .comment"},
    {"relocations for themselves",
     [](ObjectBytes& object) {
         const uint32_t table = object.section(".rela.text");
         object.editSection(table, [&](SectionHeader& h) { h.info = table; });
     },
     "relocations in .rela.text for .rela.text, which holds no contents to relocate"},
    {"relocations for the symbol table",
     [](ObjectBytes& object) {
         object.editSection(object.section(".rela.text"),
                            [&](SectionHeader& h) { h.info = object.section(".symtab"); });
     },
     "relocations in .rela.text for .symtab, which holds no contents to relocate"},
    {"relocations without addends",
     [](ObjectBytes& object) { object.setType(object.section(".rela.data"), SHT_REL); },
     "relocations without addends in .rela.data"},
    {"a relocation whose offset and size wrap",
     [](ObjectBytes& object) {
         object.edit(object.firstRelocation(object.section(".rela.rodata"), R_PPC_ADDR32),
                     [](Relocation& r) { r.offset = 0xFFFFFFFE; });
     },
     "relocation outside .rodata"},
    {"a four-byte relocation in a section's last two bytes",
     [](ObjectBytes& object) {
         const uint32_t end = object.size(object.section(".rodata"));
         object.edit(object.firstRelocation(object.section(".rela.rodata"), R_PPC_ADDR32),
                     [&](Relocation& r) { r.offset = end - 2; });
     },
     "relocation outside .rodata"},

    // Branches: within their reach, and to the object's code.
    {"a branch of exactly +32 MiB",
     [](ObjectBytes& object) {
         const uint32_t text = object.section(".text");
         const Entry entry = object.firstRelocation(object.relocationsFor(text), R_PPC_REL24);
         object.aim(entry, object.sectionSymbol(text), object.relocation(entry.table, entry.index).offset + (1u << 25));
     },
     "branch out of reach"},
    // Short enough to land inside .text: only the reach refuses it.
    {"a conditional branch of exactly +32 KiB",
     [](ObjectBytes& object) {
         const uint32_t text = object.section(".text");
         const Entry entry = object.firstRelocation(object.relocationsFor(text), R_PPC_REL24);
         object.edit(entry, [&](Relocation& r) {
             r.info = ELF32_R_INFO(object.sectionSymbol(text), R_PPC_REL14);
             r.addend = static_cast<int32_t>(r.offset + (1u << 15));
         });
     },
     "branch out of reach"},
    {"a branch in the start-up routine 64 KiB past the end of .text",
     [](ObjectBytes& object) {
         const uint32_t text = object.section(".text");
         object.aimInto(object.branchInStartup(), {text, object.size(text) + 0x10000});
     },
     "branch outside the object's code"},
    {"a branch in the start-up routine to before the sections",
     [](ObjectBytes& object) {
         object.aim(object.branchInStartup(), object.sectionSymbol(object.section(".text")), 0xFFFFF000);
     },
     "branch outside the object's code"},
    {"a branch in the start-up routine into .rodata",
     [](ObjectBytes& object) { object.aimInto(object.branchInStartup(), {object.section(".rodata"), 0x100}); },
     "branch outside the object's code"},
    {"a branch in the start-up routine into an executable .bss",
     [](ObjectBytes& object) { object.aimInto(object.branchInStartup(), {executableBss(object), 0}); },
     "branch outside the object's code"},
    // Checked as the relocations leave it: a later relocation of the same
    // word makes it a branch of its own.
    {"a branch in the start-up routine rewritten by a later relocation",
     [](ObjectBytes& object) {
         const Entry branch = object.branchInStartup();
         const uint32_t place = object.relocation(branch.table, branch.index).offset;
         object.setRelocation(branch.table, branch.index + 1,
                              {place, ELF32_R_INFO(0, R_PPC_ADDR32), 0x48000000 | 0x01FFFFF0});
     },
     "branch outside the object's code"},
    // The routine's first instruction saves the stack pointer, no branch.
    {"a branch relocation moved onto the start-up routine's first instruction",
     [](ObjectBytes& object) {
         const Symbol startup = object.symbol(object.symbolNamed(kStartup));
         ASSERT_NE(loadBig32(object.contents({startup.section, startup.value})) >> 26, 18u);
         object.edit(object.branchInStartup(), [&](Relocation& r) { r.offset = startup.value; });
     },
     "branch relocation on no relative branch"},
    {"an absolute branch completed by a relocation",
     [](ObjectBytes& object) {
         const Entry entry = object.branchInStartup();
         const uint32_t place = object.relocation(entry.table, entry.index).offset;
         object.contents({object.section(".text"), place})[3] |= 2;
     },
     "branch relocation on no relative branch"},
    {"a branch in the start-up routine at __abox__",
     [](ObjectBytes& object) { object.aim(object.branchInStartup(), object.abox(), 0); },
     "branch outside the object's code"},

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
     [](ObjectBytes& object) { object.aimOutside(object.residentTag() + offsetof(abi::Resident, rt_Name)); },
     "the resident tag's name lies outside the image"},
    {"the tag's identification string outside the image",
     [](ObjectBytes& object) { object.aimOutside(object.residentTag() + offsetof(abi::Resident, rt_IdString)); },
     "the resident tag's identification string lies outside the image"},
    // A text without its terminator before its section's end (the cleared
    // section after it would end it).
    {"the tag's name running to its section's end",
     [](ObjectBytes& object) {
         const uint32_t data = object.section(".data");
         storeBig32(object.contents({data, object.size(data) - 4}), 0x41414141);
         object.aimInto(object.residentTag() + offsetof(abi::Resident, rt_Name), {data, object.size(data) - 1});
     },
     "the resident tag's name lies outside the image"},
    {"the automatic-initialisation table outside the image",
     [](ObjectBytes& object) { object.aimOutside(object.residentTag() + offsetof(abi::Resident, rt_Init)); },
     "the automatic-initialisation table lies outside the image"},
    {"the automatic-initialisation table in the last two bytes of the block",
     [](ObjectBytes& object) {
         const uint32_t last = object.lastAllocatedSection();
         object.aimInto(object.residentTag() + offsetof(abi::Resident, rt_Init), {last, object.size(last) - 2});
     },
     "the automatic-initialisation table lies outside the image"},

    // The automatic-initialisation table's words.
    {"the vector array outside the image",
     [](ObjectBytes& object) { object.aimOutside(object.autoInitTable() + offsetof(abi::AutoInitTable, vectors)); },
     "the vector array lies outside the image"},
    // The marker and one entry in the last two words of a section without
    // relocations, an end marker first in the section placed right after
    // it: the walk must end with its own section.
    {"a vector array without its end",
     [](ObjectBytes& object) {
         const uint32_t constants = object.section(".rodata.cst16");
         const Place array{constants, object.size(constants) - 8};
         storeBig32(object.contents(array), abi::kVectorsNative);
         storeBig32(object.contents(array + 4), 0);
         storeBig32(object.contents({object.section(".rodata.cst4"), 0}), abi::kVectorsEnd);
         object.aimInto(object.autoInitTable() + offsetof(abi::AutoInitTable, vectors), array);
     },
     "the vector array has no end"},
    {"a vector outside the image",
     [](ObjectBytes& object) { object.aimOutside(object.vectorSlot(4)); },
     "a vector lies outside the image's code"},
    {"a vector into data",
     [](ObjectBytes& object) { object.aimInto(object.vectorSlot(4), object.residentTag()); },
     "a vector lies outside the image's code"},
    {"a vector between two instructions",
     [](ObjectBytes& object) { object.aimInto(object.vectorSlot(0), object.pointee(object.vectorSlot(0)) + 2); },
     "a vector lies outside the image's code"},
    {"the Open vector in an executable .bss",
     [](ObjectBytes& object) { object.aimInto(object.vectorSlot(0), {executableBss(object), 0}); },
     "a vector lies outside the image's code"},
    {"the structure-initialisation data outside the image",
     [](ObjectBytes& object) { object.aimOutside(object.autoInitTable() + offsetof(abi::AutoInitTable, structInit)); },
     "the structure-initialisation data lies outside the image"},
    {"the start-up routine outside the image",
     [](ObjectBytes& object) { object.aimOutside(object.startupSlot()); },
     "the initialisation routine lies outside the image's code"},
    {"the start-up routine in data",
     [](ObjectBytes& object) { object.aimInto(object.startupSlot(), object.residentTag()); },
     "the initialisation routine lies outside the image's code"},
    {"the start-up routine in an executable .bss",
     [](ObjectBytes& object) { object.aimInto(object.startupSlot(), {executableBss(object), 0}); },
     "the initialisation routine lies outside the image's code"},

    // The structure initialisation.
    {"a byte at the base's size",
     [](ObjectBytes& object) {
         firstCommand(object, {abi::INITSTRUCT_BYTE, static_cast<uint8_t>(object.baseSize()), 0x09, 0x00});
     },
     "the structure initialisation failed"},
    {"a long across the base's end",
     [](ObjectBytes& object) {
         firstCommand(object, {abi::INITSTRUCT_LONG, static_cast<uint8_t>(object.baseSize() - 2), 1, 2, 3, 4});
     },
     "the structure initialisation failed"},
    {"a byte 16 MiB past the base",
     [](ObjectBytes& object) { firstCommand(object, {0xE0, 0xFF, 0xFF, 0xFF, 0x09, 0x00}); },
     "the structure initialisation failed"},
    {"the library name set outside the image",
     [](ObjectBytes& object) { object.aimOutside(object.structInitAddress(0)); },
     "the library's name lies outside the image"},
    {"the identification string set outside the image",
     [](ObjectBytes& object) { object.aimOutside(object.structInitAddress(1)); },
     "the library's identification string lies outside the image"},
};

TEST(MalformedObject, IsRefusedWithoutReachingOutsideItsSections) {
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        kt::TempDir dir;
        ObjectBytes object;
        c.apply(object);
        object.write(dir.path(kImage));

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
    object.write(dir.path(kImage));
    sim::BootConfig config;
    config.libraryDir = dir.root();
    sim::System system(config);
    abi::Library* base = system.openLibrary(kImage, 0);
    ASSERT_NE(base, nullptr) << system.debug().text();
    system.closeLibrary(base);
}

}  // namespace

#endif
