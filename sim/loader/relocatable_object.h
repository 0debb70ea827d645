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
#include "sim/loader/segments.h"

namespace sim::loader {

class RelocatedObject final : public LoadedCode {
public:
    struct Range {
        unsigned char* start;
        size_t size;
    };
    RelocatedObject(void* arena, size_t arenaSize) : arena_(arena), arenaSize_(arenaSize) {}
    RelocatedObject(const RelocatedObject&) = delete;
    RelocatedObject& operator=(const RelocatedObject&) = delete;
    ~RelocatedObject() override;

    void addSection(Range range) { sections_.push_back(range); }
    // The first resident tag within the loaded sections, or null.
    const abi::Resident* findResident() const;

private:
    void* arena_;
    size_t arenaSize_;
    std::vector<Range> sections_;
};

struct RelocationResult {
    std::unique_ptr<RelocatedObject> object;  // null when refused
    std::string refusal;                      // why, one line
};

// Loads `file`, the object's bytes. Refuses, with nothing left allocated:
// anything but a relocatable PowerPC object, an undefined or common
// symbol, a relocation type it does not know or one that does not fit, a
// constructor, destructor or dynamic section, no global __abox__, or an
// __abox__ other than 1.
RelocationResult loadRelocatable(const std::vector<unsigned char>& file);

}  // namespace sim::loader
