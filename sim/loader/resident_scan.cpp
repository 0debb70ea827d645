/*
 * Finds the resident tag in a loaded image's memory. For an image opened with dlopen,
 * loadedSegments() gets the link map and walks the loaded objects to collect the readable segments
 * as regions. findResident() then scans the regions it is given in address order, leaving each
 * byte range to scanForResident(). An image that cannot be matched gives no regions, for which
 * findResident() answers null.
 */
#include "sim/loader/resident_scan.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace sim::loader {

namespace {
struct Search {
    ElfW(Addr) loadBias;
    const char* path;
    ImageRegions regions;
};

int searchObject(struct dl_phdr_info* info, size_t, void* data) {
    auto& search = *static_cast<Search*>(data);
    // The load bias alone does not identify an object, since those linked at fixed addresses share
    // a bias of 0; the path must match too.
    if (info->dlpi_addr != search.loadBias || info->dlpi_name == nullptr ||
        std::strcmp(info->dlpi_name, search.path) != 0) {
        return 0;
    }
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_R) == 0) continue;
        search.regions.add(reinterpret_cast<const void*>(info->dlpi_addr + segment.p_vaddr), segment.p_memsz,
                           (segment.p_flags & PF_X) != 0);
    }
    // A non-zero answer makes dl_iterate_phdr stop, as the image has been found.
    return 1;
}
}  // namespace

// The scan reads every byte of the segments, the padding between an image's
// globals included, which AddressSanitizer poisons as redzones in the
// fuzzing build: the scan is not instrumented and reads bytes by hand.
#if defined(__clang__)
#define KESTREL_NO_ADDRESS_CHECKS __attribute__((no_sanitize("address")))
#else
#define KESTREL_NO_ADDRESS_CHECKS
#endif

KESTREL_NO_ADDRESS_CHECKS
const abi::Resident* scanForResident(const unsigned char* start, const unsigned char* end) {
    // An odd start moves up one byte, and steps of 2 then keep p even.
    const unsigned char* p = start + (abi::addressOf(start) & 1);
    for (; p + sizeof(abi::Resident) <= end; p += 2) {
        if (((p[0] << 8) | p[1]) != abi::RTC_MATCHWORD) continue;
        const uint32_t matchTag = (uint32_t{p[2]} << 24) | (uint32_t{p[3]} << 16) | (uint32_t{p[4]} << 8) | p[5];
        // The match word can occur by chance in code or data; only a tag also holds its own
        // address right after it.
        if (matchTag == abi::addressOf(p)) return reinterpret_cast<const abi::Resident*>(p);
    }
    return nullptr;
}

ImageRegions loadedSegments(void* handle) {
    struct link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return {};
    Search search{map->l_addr, map->l_name, {}};
    dl_iterate_phdr(searchObject, &search);
    return search.regions;
}

const abi::Resident* findResident(const ImageRegions& regions) {
    for (const ImageRegions::Region& region : regions.all()) {
        if (region.cleared) continue;  // all zero: no tag
        if (const abi::Resident* tag = scanForResident(region.start, region.start + region.size)) return tag;
    }
    return nullptr;
}

}  // namespace sim::loader
