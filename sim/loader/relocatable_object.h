// The PowerPC image as the platform's loader reads it: a relocatable ELF
// object (32-bit, big-endian, PowerPC). Each allocated section is placed in
// one executable arena, copied or cleared, and relocated against the
// object's own sections; the code is then synchronised with the
// instruction cache, as a loader must before running what it wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "abi/exec_types.h"
#include "sim/loader/image_regions.h"
#include "sim/loader/segments.h"

namespace sim::loader {

class RelocatedObject final : public LoadedCode {
public:
    struct Range {
        unsigned char* start;
        size_t size;
    };
    RelocatedObject(void* arena, size_t arenaSize);
    RelocatedObject(const RelocatedObject&) = delete;
    RelocatedObject& operator=(const RelocatedObject&) = delete;
    ~RelocatedObject() override;

    void addSection(Range range, bool executable, bool cleared) {
        regions_.add(range.start, range.size, executable, cleared);
    }
    void addRelocated(Range place) { relocated_.push_back(place); }
    // A relocated branch: where it lies, and which of its bits hold the
    // displacement.
    struct Branch {
        const unsigned char* place;
        uint32_t field;
    };
    void addBranch(Branch branch) { branches_.push_back(branch); }

    // The loaded sections; code runs from the executable ones, four-byte aligned.
    const ImageRegions& regions() const { return regions_; }
    // Every word or half word the relocations changed.
    const std::vector<Range>& relocated() const { return relocated_; }
    // Every branch the relocations completed.
    const std::vector<Branch>& branches() const { return branches_; }

private:
    void* arena_;
    size_t arenaSize_;
    ImageRegions regions_;
    std::vector<Range> relocated_;
    std::vector<Branch> branches_;
};

// The arenas of relocated objects that exist now.
size_t liveArenas();

struct RelocationResult {
    std::unique_ptr<RelocatedObject> object;  // null when refused
    std::string refusal;                      // why, one line
};

// Loads `file`, the object's bytes, in time linear in their number.
// Refuses, with nothing left allocated: anything but a relocatable PowerPC
// object, sections that overlap each other, the header or the section table
// in the file, an allocated section of a type it does not know or one that
// names a section without being relocations, other than one symbol table,
// an undefined or common symbol, a symbol that lies outside its section, a
// relocation section that names no section, itself, one without contents
// or not the symbol table, one without addends, a relocation type it does
// not know, one that does not fit its section (loaded or not) or lies in a
// cleared section, a branch relocation on anything but a relative branch
// or one that leads anywhere but the code of a loaded section, a constructor, destructor or dynamic section, no global
// __abox__, or an __abox__ other than 1.
RelocationResult loadRelocatable(const std::vector<unsigned char>& file);

}  // namespace sim::loader
