#include "sim/loader/relocatable_object.h"

#include <elf.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <limits>

namespace sim::loader {

namespace {

// Assembled byte by byte, so the result depends neither on the host's byte order nor on the
// alignment of p.
uint32_t big32(const unsigned char* p) { return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]; }
uint16_t big16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
void storeBig32(unsigned char* p, uint32_t v) {
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}
// Drops the upper half of v, which lets applyOne() pass a whole address for the _LO types.
void storeBig16(unsigned char* p, uint32_t v) { p[0] = uint8_t(v >> 8), p[1] = uint8_t(v); }

constexpr uint32_t kInstructionSize = 4;
// Names are read up to this length, so that reading them all costs no more
// than the object's size times a constant; longer ones are cut (they only
// name things in refusals, and the loader compares only short ones).
constexpr uint32_t kLongestName = 256;

struct Section {
    uint32_t nameOffset;
    std::string name;
    uint32_t type, flags, offset, size, link, info, align, entrySize;
    // Null until loadRelocatable() places the section, and null for good when the section is
    // empty. Later steps test it to learn whether the section has memory.
    unsigned char* loaded = nullptr;  // allocated sections only
};

struct Symbol {
    std::string name;
    uint32_t value;
    uint32_t size;
    uint16_t sectionIndex;
    uint8_t binding;
};

// Thrown by the helpers to abandon a load. It does not derive from std::exception, so
// loadRelocatable() catches it separately and passes its text on.
class Refusal {
public:
    explicit Refusal(std::string why) : why_(std::move(why)) {}
    const std::string& why() const { return why_; }

private:
    std::string why_;
};

// The object's bytes with bounds checked on every read.
class ObjectFile {
public:
    explicit ObjectFile(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}
    const unsigned char* at(uint64_t offset, uint32_t size) const {
        // Comparing against the remaining bytes avoids a sum that could overflow. In an object of
        // 100 bytes, offset 96 with size 8 is refused, because 8 > 100 - 96.
        if (offset > bytes_.size() || size > bytes_.size() - offset) throw Refusal("truncated object");
        return bytes_.data() + offset;
    }
    size_t size() const { return bytes_.size(); }
    // The name at `offset` in a string table.
    std::string string(const Section& table, uint32_t offset) const;

private:
    // A reference, not a copy: the vector must outlive this object and every pointer that at()
    // returned.
    const std::vector<unsigned char>& bytes_;
};

std::string ObjectFile::string(const Section& table, uint32_t offset) const {
    const auto* strings = reinterpret_cast<const char*>(at(table.offset, table.size));
    if (offset >= table.size) throw Refusal("malformed string table");
    // The length is bounded by the table's end as well as by kLongestName, so a last name without
    // a terminator does not read past the table.
    return std::string(strings + offset, strnlen(strings + offset, std::min(table.size - offset, kLongestName)));
}

bool isConstructorSection(const Section& s) {
    if (s.type == SHT_INIT_ARRAY || s.type == SHT_FINI_ARRAY || s.type == SHT_PREINIT_ARRAY) return true;
    // Matching the prefix also catches names with a suffix, such as .init_array.00100, whatever
    // the type of the section.
    for (const char* prefix : {".init_array", ".fini_array", ".preinit_array", ".ctors", ".dtors"}) {
        if (s.name.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

bool isDynamicSection(const Section& s) {
    return s.type == SHT_DYNAMIC || s.type == SHT_DYNSYM || s.type == SHT_HASH || s.type == SHT_GNU_HASH ||
           s.name == ".interp";
}

// A global offset table or procedure linkage table, which the platform's
// loader does not build: position-independent code needs them.
bool isLinkageTable(const Section& s) { return s.name == ".got" || s.name == ".got2" || s.name == ".plt"; }

// What may be loaded: contents, cleared memory and notes. A type the loader
// does not know could hold anything and is refused where it matters: when
// allocated, or when it names another section as relocations do.
bool isLoadableType(uint32_t type) { return type == SHT_PROGBITS || type == SHT_NOBITS || type == SHT_NOTE; }

void checkType(const Section& s) {
    if ((s.flags & SHF_ALLOC) != 0 && !isLoadableType(s.type)) {
        throw Refusal("allocated section " + s.name + " of unknown type " + std::to_string(s.type));
    }
    if ((s.flags & SHF_INFO_LINK) != 0 && s.type != SHT_RELA && s.type != SHT_REL) {
        throw Refusal("section " + s.name + " of type " + std::to_string(s.type) + " names a section");
    }
}

// Each byte of the file belongs to one part of it at most: the header, the
// section table or one section's contents. An offset or size that damage
// moved makes a section overlap another part.
void checkDisjoint(const std::vector<Section>& sections, uint32_t tableOffset) {
    struct Part {
        uint64_t start, end;
        std::string name;
    };
    std::vector<Part> parts{{0, sizeof(Elf32_Ehdr), "the header"},
                            {tableOffset, tableOffset + uint64_t{sizeof(Elf32_Shdr)} * sections.size(),
                             "the section table"}};
    for (const Section& s : sections) {
        if (s.type != SHT_NOBITS && s.size != 0) {
            parts.push_back({s.offset, uint64_t{s.offset} + s.size, "section " + s.name});
        }
    }
    std::sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.start < b.start; });
    for (size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].start < parts[i - 1].end) throw Refusal(parts[i - 1].name + " overlaps " + parts[i].name);
    }
}

std::vector<Section> readSections(const ObjectFile& file) {
    const unsigned char* header = file.at(0, sizeof(Elf32_Ehdr));
    if (std::memcmp(header, ELFMAG, SELFMAG) != 0 || header[EI_CLASS] != ELFCLASS32 ||
        header[EI_DATA] != ELFDATA2MSB || big16(header + 16) != ET_REL || big16(header + 18) != EM_PPC) {
        throw Refusal("not a relocatable 32-bit big-endian PowerPC object");
    }
    const uint32_t tableOffset = big32(header + 32);
    const uint16_t entrySize = big16(header + 46), count = big16(header + 48), namesIndex = big16(header + 50);
    if (entrySize != sizeof(Elf32_Shdr) || namesIndex >= count) throw Refusal("malformed section table");
    std::vector<Section> sections(count);
    for (uint16_t i = 0; i < count; ++i) {
        const unsigned char* s = file.at(uint64_t{tableOffset} + i * entrySize, entrySize);
        sections[i] = {big32(s), {}, big32(s + 4), big32(s + 8), big32(s + 16), big32(s + 20),
                       big32(s + 24), big32(s + 28), big32(s + 32), big32(s + 36)};
    }
    // The sections' contents together are no larger than the object, so
    // that copying them, reading the symbols and applying the relocations
    // cost no more than its size.
    uint64_t contents = 0;
    for (const Section& s : sections) contents += s.type == SHT_NOBITS ? 0 : s.size;
    if (contents > file.size()) throw Refusal("the sections are larger than the object");
    const Section& names = sections[namesIndex];
    for (Section& s : sections) {
        s.name = file.string(names, s.nameOffset);
        if (isConstructorSection(s)) throw Refusal("constructor or destructor section " + s.name);
        if (isDynamicSection(s)) throw Refusal("dynamic section " + s.name);
        if (isLinkageTable(s)) throw Refusal("linkage table section " + s.name);

        checkType(s);
    }
    checkDisjoint(sections, tableOffset);
    return sections;
}

// The object's symbol table and its section number.
struct SymbolTable {
    // Kept so that relocate() can check that each relocation section it reads is linked to this
    // very table.
    uint32_t index;
    std::vector<Symbol> symbols;
};

// A symbol other than the null one is defined, as an absolute value or
// inside its section: its value and its end no further than the section's.
void checkDefined(const Symbol& symbol, const std::vector<Section>& sections) {
    if (symbol.sectionIndex == SHN_UNDEF) throw Refusal("undefined symbol " + symbol.name);
    if (symbol.sectionIndex == SHN_COMMON) throw Refusal("common symbol " + symbol.name);
    if (symbol.sectionIndex == SHN_ABS) return;
    if (symbol.sectionIndex >= sections.size()) throw Refusal("symbol " + symbol.name + " in no section");
    const Section& section = sections[symbol.sectionIndex];
    if (uint64_t{symbol.value} + symbol.size > section.size) {
        throw Refusal("symbol " + symbol.name + " lies outside " + section.name);
    }
}

std::vector<Symbol> readSymbols(const ObjectFile& file, const std::vector<Section>& sections, const Section& table) {
    if (table.link >= sections.size()) throw Refusal("malformed symbol table");
    const Section& strings = sections[table.link];
    file.at(table.offset, table.size);
    std::vector<Symbol> symbols(table.size / sizeof(Elf32_Sym));
    for (size_t i = 0; i < symbols.size(); ++i) {
        const unsigned char* s = file.at(uint64_t{table.offset} + i * sizeof(Elf32_Sym), sizeof(Elf32_Sym));
        symbols[i] = {file.string(strings, big32(s)), big32(s + 4), big32(s + 8), big16(s + 14),
                      static_cast<uint8_t>(ELF32_ST_BIND(s[12]))};
        if (i != 0) checkDefined(symbols[i], sections);
    }
    return symbols;
}

// An object has one symbol table.
SymbolTable readSymbolTable(const ObjectFile& file, const std::vector<Section>& sections) {
    const auto isTable = [](const Section& s) { return s.type == SHT_SYMTAB; };
    const auto table = std::find_if(sections.begin(), sections.end(), isTable);
    if (table == sections.end()) throw Refusal("no symbol table");
    if (std::find_if(table + 1, sections.end(), isTable) != sections.end()) throw Refusal("more than one symbol table");
    return {static_cast<uint32_t>(table - sections.begin()), readSymbols(file, sections, *table)};
}

// Where the allocated sections go within one arena, and how big it is.
// Counted in 64 bits: cleared sections take no room in the file, so their
// sizes alone could wrap a 32-bit sum and overlap what follows.
size_t layOut(std::vector<Section>& sections, std::vector<uint32_t>& offsets) {
    uint64_t end = 0;
    offsets.assign(sections.size(), 0);
    for (size_t i = 0; i < sections.size(); ++i) {
        const Section& s = sections[i];
        if ((s.flags & SHF_ALLOC) == 0 || s.size == 0) continue;
        const uint64_t align = s.align > 1 ? s.align : 1;
        // Rounds up to the alignment: an end of 10 with alignment 8 becomes (10 + 7) / 8 * 8 = 16.
        // The offsets are relative to the arena, which mmap starts on a page boundary.
        end = (end + align - 1) / align * align;
        // If rounding has already pushed end past 32 bits, this cast truncates, but the size added
        // next is not zero and the check after it refuses the object before the offset is used.
        offsets[i] = static_cast<uint32_t>(end);
        end += s.size;
        if (end > std::numeric_limits<uint32_t>::max()) throw Refusal("the sections do not fit in memory");
    }
    return static_cast<size_t>(end);
}

uint32_t symbolAddress(const Symbol& symbol, const std::vector<Section>& sections) {
    // The null symbol (the only undefined one let through) stands for 0.
    if (symbol.sectionIndex == SHN_ABS || symbol.sectionIndex == SHN_UNDEF) return symbol.value;
    // A symbol in a section that is not allocated, or is empty, has no address in the arena. The
    // index is tested first because it comes straight from the object.
    if (symbol.sectionIndex >= sections.size() || sections[symbol.sectionIndex].loaded == nullptr) {
        throw Refusal("relocation against an unloaded section");
    }
    return abi::addressOf(sections[symbol.sectionIndex].loaded) + symbol.value;
}

// Replaces only the bits in `field`, so the opcode and the two lowest bits of the instruction
// survive. The distance must be a multiple of 4 from -reach up to, but not including, reach. For
// example, 0x48000001 with distance -8 and field 0x03FFFFFC becomes 0x4BFFFFF9.
void branch(unsigned char* place, int32_t distance, uint32_t field, int32_t reach) {
    if (distance < -reach || distance >= reach || (distance & 3) != 0) throw Refusal("branch out of reach");
    storeBig32(place, (big32(place) & ~field) | (static_cast<uint32_t>(distance) & field));
}

// The name of a relocation type, for refusals: the original PowerPC ABI's
// and the later PC-relative halves; others by number.
std::string typeName(uint32_t type) {
    static const char* const names[] = {
        "NONE", "ADDR32", "ADDR24", "ADDR16", "ADDR16_LO", "ADDR16_HI", "ADDR16_HA", "ADDR14",
        "ADDR14_BRTAKEN", "ADDR14_BRNTAKEN", "REL24", "REL14", "REL14_BRTAKEN", "REL14_BRNTAKEN",
        "GOT16", "GOT16_LO", "GOT16_HI", "GOT16_HA", "PLTREL24", "COPY", "GLOB_DAT", "JMP_SLOT",
        "RELATIVE", "LOCAL24PC", "UADDR32", "UADDR16", "REL32", "PLT32", "PLTREL32", "PLT16_LO",
        "PLT16_HI", "PLT16_HA", "SDAREL16", "SECTOFF", "SECTOFF_LO", "SECTOFF_HI", "SECTOFF_HA"};
    if (type < std::size(names)) return std::string("R_PPC_") + names[type];
    switch (type) {
        case R_PPC_REL16: return "R_PPC_REL16";
        case R_PPC_REL16_LO: return "R_PPC_REL16_LO";
        case R_PPC_REL16_HI: return "R_PPC_REL16_HI";
        case R_PPC_REL16_HA: return "R_PPC_REL16_HA";
        default: return std::to_string(type);
    }
}

// Bytes a relocation of that type changes. The platform's loader knows the
// types that its compilers emit for code without position independence,
// and no others.
uint32_t fieldSize(uint32_t type) {
    switch (type) {
        case R_PPC_ADDR16_LO:
        case R_PPC_ADDR16_HI:
        case R_PPC_ADDR16_HA: return 2;
        case R_PPC_ADDR32:
        case R_PPC_REL24:
        case R_PPC_REL14:
        case R_PPC_REL32: return 4;
        default: throw Refusal("unknown relocation type " + typeName(type));
    }
}

void applyOne(unsigned char* place, uint32_t type, uint32_t target, int32_t addend) {
    const uint32_t value = target + static_cast<uint32_t>(addend);
    const auto pcRelative = static_cast<int32_t>(value - abi::addressOf(place));
    switch (type) {
        case R_PPC_ADDR32: return storeBig32(place, value);
        case R_PPC_ADDR16_LO: return storeBig16(place, value);
        case R_PPC_ADDR16_HI: return storeBig16(place, value >> 16);
        case R_PPC_ADDR16_HA: return storeBig16(place, (value + 0x8000) >> 16);
        case R_PPC_REL24: return branch(place, pcRelative, 0x03FFFFFC, 1 << 25);
        case R_PPC_REL14: return branch(place, pcRelative, 0x0000FFFC, 1 << 15);
        case R_PPC_REL32: return storeBig32(place, static_cast<uint32_t>(pcRelative));
        default: throw Refusal("unknown relocation type " + typeName(type));
    }
}

// The displacement field of a branch that a relocation of that type fills
// in; 0 for the types that are not branches.
uint32_t branchField(uint32_t type) {
    switch (type) {
        case R_PPC_REL24:
        case R_PPC_PLTREL24: return 0x03FFFFFC;
        case R_PPC_REL14: return 0x0000FFFC;
        default: return 0;
    }
}

// Where the relocated branch at `place` leads: its field, sign-extended,
// from the branch itself.
uint32_t branchDestination(const unsigned char* place, uint32_t field) {
    const uint32_t signBit = (field + 4) >> 1;  // the field's highest bit
    const uint32_t displacement = big32(place) & field;
    return abi::addressOf(place) + ((displacement ^ signBit) - signBit);
}

// The section a relocation section applies to, checked whether or not that
// section is loaded: one of the object's sections whose contents can be
// relocated.
const Section& relocationTarget(const std::vector<Section>& sections, const Section& table,
                                const SymbolTable& symbolTable) {
    if (table.info == 0 || table.info >= sections.size()) {
        throw Refusal("relocations for no section in " + table.name);
    }
    if (table.link != symbolTable.index) throw Refusal("relocations without a symbol table in " + table.name);
    const Section& target = sections[table.info];
    if (target.type == SHT_NOBITS) throw Refusal("relocations into the cleared section " + target.name);
    if (target.type != SHT_PROGBITS) {
        throw Refusal("relocations in " + table.name + " for " + target.name + ", which holds no contents to relocate");
    }
    return target;
}

void relocate(const ObjectFile& file, const std::vector<Section>& sections, const SymbolTable& symbolTable,
              RelocatedObject& object) {
    for (const Section& table : sections) {
        if (table.type == SHT_REL) throw Refusal("relocations without addends in " + table.name);
        if (table.type != SHT_RELA) continue;
        const Section& target = relocationTarget(sections, table, symbolTable);
        const std::vector<Symbol>& symbols = symbolTable.symbols;
        for (uint32_t at = 0; at + sizeof(Elf32_Rela) <= table.size; at += sizeof(Elf32_Rela)) {
            const unsigned char* r = file.at(uint64_t{table.offset} + at, sizeof(Elf32_Rela));
            const uint32_t offset = big32(r), info = big32(r + 4);
            const uint32_t symbolIndex = ELF32_R_SYM(info);
            if (symbolIndex >= symbols.size()) throw Refusal("relocation with no symbol");
            const uint32_t type = ELF32_R_TYPE(info);
            const uint32_t size = fieldSize(type);
            if (offset > target.size || target.size - offset < size) throw Refusal("relocation outside " + target.name);
            if (target.loaded == nullptr) continue;  // debugging information, not loaded
            applyOne(target.loaded + offset, type, symbolAddress(symbols[symbolIndex], sections),
                     static_cast<int32_t>(big32(r + 8)));
            object.addRelocated({target.loaded + offset, size});
            if (const uint32_t field = branchField(type)) object.addBranch({target.loaded + offset, field});
        }
    }
}

// The instruction a branch relocation completes: b or bl for the 24-bit
// field, bc for the 14-bit one, relative (AA clear) either way.
bool isRelativeBranch(const unsigned char* place, uint32_t field) {
    constexpr uint32_t kAbsolute = 2;
    const uint32_t opcode = field == branchField(R_PPC_REL14) ? 16 : 18;
    return big32(place) >> 26 == opcode && (big32(place) & kAbsolute) == 0;
}

// Every branch, as the relocations left it (a later one may have changed
// its bits), is a relative branch to an instruction of the object's code.
void checkBranches(const RelocatedObject& object) {
    for (const RelocatedObject::Branch& branch : object.branches()) {
        if (!isRelativeBranch(branch.place, branch.field)) throw Refusal("branch relocation on no relative branch");
        if (!object.regions().holdsCode(branchDestination(branch.place, branch.field))) {
            throw Refusal("branch outside the object's code");
        }
    }
}

// Reads the word from the arena, so this must follow the copying; running after relocate() it sees
// the value as the loaded code will.
void checkAbox(const std::vector<Symbol>& symbols, const std::vector<Section>& sections) {
    const auto abox = std::find_if(symbols.begin(), symbols.end(), [](const Symbol& symbol) {
        return symbol.name == "__abox__" && symbol.binding == STB_GLOBAL;
    });
    if (abox == symbols.end()) throw Refusal("no __abox__");
    const Symbol& symbol = *abox;
    // The size test comes before the subtraction, which would wrap for a section shorter than the
    // four-byte word.
    const bool inSection = symbol.sectionIndex < sections.size() && sections[symbol.sectionIndex].loaded != nullptr &&
                           sections[symbol.sectionIndex].size >= 4 &&
                           symbol.value <= sections[symbol.sectionIndex].size - 4;
    if (!inSection) throw Refusal("__abox__ is not within a loaded section");
    const uint32_t value = big32(abi::pointerAt<const unsigned char>(symbolAddress(symbol, sections)));
    if (value != 1) throw Refusal("__abox__ is " + std::to_string(value) + ", not 1");
}

// Raised by the constructor and lowered by the destructor of RelocatedObject; atomic, so that
// objects may come and go on different threads.
std::atomic<size_t> arenas{0};

}  // namespace

// Takes ownership of the arena. The destructor hands the same pointer and size to munmap, so they
// must be those of a mapping made by mmap.
RelocatedObject::RelocatedObject(void* arena, size_t arenaSize)
    : arena_(arena), arenaSize_(arenaSize), regions_(kInstructionSize) {
    ++arenas;
}

RelocatedObject::~RelocatedObject() {
    munmap(arena_, arenaSize_);
    --arenas;
}

size_t liveArenas() { return arenas; }

RelocationResult loadRelocatable(const std::vector<unsigned char>& bytes) {
    try {
        const ObjectFile file(bytes);
        std::vector<Section> sections = readSections(file);
        const SymbolTable symbols = readSymbolTable(file, sections);
        std::vector<uint32_t> offsets;
        const size_t size = layOut(sections, offsets);
        if (size == 0) throw Refusal("nothing to load");
        // Code runs from here: under the emulator only memory mapped
        // executable can be run, which the system's ordinary memory is not.
        void* arena = mmap(nullptr, size, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (arena == MAP_FAILED) throw Refusal("no memory for the sections");
        auto object = std::make_unique<RelocatedObject>(arena, size);
        for (size_t i = 0; i < sections.size(); ++i) {
            Section& s = sections[i];
            if ((s.flags & SHF_ALLOC) == 0 || s.size == 0) continue;
            s.loaded = static_cast<unsigned char*>(arena) + offsets[i];
            if (s.type != SHT_NOBITS) std::memcpy(s.loaded, file.at(s.offset, s.size), s.size);
            object->addSection({s.loaded, s.size}, (s.flags & SHF_EXECINSTR) != 0, s.type == SHT_NOBITS);
        }
        relocate(file, sections, symbols, *object);
        checkBranches(*object);
        checkAbox(symbols.symbols, sections);
        for (const Section& s : sections) {
            if (s.loaded == nullptr || (s.flags & SHF_EXECINSTR) == 0 || s.type == SHT_NOBITS) continue;
            auto* start = reinterpret_cast<char*>(s.loaded);
            __builtin___clear_cache(start, start + s.size);
        }
        return {std::move(object), {}};
    } catch (const Refusal& refusal) {
        return {nullptr, refusal.why()};
    } catch (const std::exception&) {
        return {nullptr, "malformed object"};
    }
}

}  // namespace sim::loader
