// The simulated PowerPC loader on the input as a relocatable object: read,
// laid out, relocated and checked as for loading, the resident tag found
// and its automatic-initialisation tables read, the base built in memory of
// exactly its size (jump table and structure initialisation), and nothing
// of the object's code run. Either the object is refused with a reason, or
// every word the relocations changed lies inside the loaded sections and
// every relocated branch, decoded from the instruction as written, is a
// relative branch to an instruction of a loaded executable section that
// holds bytes; after unloading no arena is left mapped.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "abi/byteorder.h"
#include "sim/loader/auto_init_tables.h"
#include "sim/loader/relocatable_object.h"
#include "sim/loader/resident_scan.h"

namespace {

// The other targets' fuzz::require, without their host (which would bring a
// second, uninstrumented copy of the loader).
void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

// Where a branch leads: its displacement field, sign-extended, from its own address.
uint32_t destination(const sim::loader::RelocatedObject::Branch& branch) {
    const int above = __builtin_clz(branch.field);  // the bits above the field
    const auto displacement = static_cast<int32_t>((abi::loadBig32(branch.place) & branch.field) << above) >> above;
    return abi::addressOf(branch.place) + static_cast<uint32_t>(displacement);
}

// Code may run there: aligned, in an executable region the loader filled from the object.
bool isCode(const sim::loader::ImageRegions& regions, uint32_t address) {
    if (address % 4 != 0) return false;
    for (const auto& region : regions.all()) {
        const uint32_t start = abi::addressOf(region.start);
        if (address - start < region.size && region.size - (address - start) >= 4) {
            return region.executable && !region.cleared;
        }
    }
    return false;
}

void checkLoaded(const sim::loader::RelocatedObject& object) {
    const sim::loader::ImageRegions& regions = object.regions();
    for (const auto& place : object.relocated()) {
        require(regions.holds(abi::addressOf(place.start), place.size),
                      "every relocated word lies inside the loaded sections");
    }
    for (const auto& branch : object.branches()) {
        const uint32_t word = abi::loadBig32(branch.place);
        require(word >> 26 == (branch.field == 0xFFFC ? 16u : 18u) && (word & 2) == 0,
                "every relocated branch is a relative branch");
        require(isCode(regions, destination(branch)), "every relocated branch leads to the object's code");
    }
    const abi::Resident* tag = sim::loader::findResident(regions);
    if (tag == nullptr) return;
    sim::loader::AutoInitTables tables;
    std::string refusal;
    if (!sim::loader::readAutoInit(*tag, regions, tables, refusal)) {
        require(!refusal.empty(), "a refused tag says why");
        return;
    }
    // Exactly the base's size, so that AddressSanitizer sees a write past it.
    const auto memory = std::make_unique<unsigned char[]>(tables.baseSize());
    if (sim::loader::buildBase(tables, memory.get(), regions, refusal) == nullptr) {
        require(!refusal.empty(), "a refused base says why");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        const sim::loader::RelocationResult loaded = sim::loader::loadRelocatable({data, data + size});
        if (loaded.object == nullptr) {
            require(!loaded.refusal.empty(), "a refused object says why");
        } else {
            checkLoaded(*loaded.object);
        }
    }
    require(sim::loader::liveArenas() == 0, "nothing stays mapped after unloading");
    return 0;
}
