// Where a loaded image lies: its loaded sections (or segments), each with
// whether code may run from it. Every address the loader takes from the
// image is checked against these, with all the bytes it reads or runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim::loader {

class ImageRegions {
public:
    ImageRegions() = default;
    // `codeAlignment`: the alignment of an instruction of the image's code.
    explicit ImageRegions(uint32_t codeAlignment) : codeAlignment_(codeAlignment) {}

    // `cleared`: zero-filled by the loader, with nothing of the image in it.
    void add(const void* start, size_t size, bool executable, bool cleared = false);

    // The bytes from `address` to the end of the region that holds it; 0
    // when none does.
    size_t room(uint32_t address) const;
    // `size` bytes from `address` lie inside one region.
    bool holds(uint32_t address, size_t size) const { return size > 0 && room(address) >= size; }
    // Code may run at `address`: an aligned instruction in an executable
    // region that holds the image's bytes (a cleared one holds none).
    bool holdsCode(uint32_t address) const;
    // A text that ends inside the region it starts in.
    bool holdsText(uint32_t address) const;

    struct Region {
        const unsigned char* start;
        size_t size;
        bool executable;
        bool cleared;
    };
    const std::vector<Region>& all() const { return regions_; }

private:
    const Region* find(uint32_t address) const;

    uint32_t codeAlignment_ = 1;
    std::vector<Region> regions_;
};

}  // namespace sim::loader
