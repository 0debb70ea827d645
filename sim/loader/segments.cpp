#include "sim/loader/segments.h"

#include <dlfcn.h>

namespace sim::loader {

uint32_t Segments::add(void* handle, const std::string& name) {
    std::lock_guard lock(mutex_);
    // Segment list values are BPTR-like: small, non-zero, never reused.
    uint32_t segList = next_++ << 2;
    loaded_[segList] = Segment{handle, name};
    return segList;
}

bool Segments::unload(uint32_t segList) {
    void* handle;
    {
        std::lock_guard lock(mutex_);
        auto found = loaded_.find(segList);
        if (found == loaded_.end()) return false;
        handle = found->second.handle;
        loaded_.erase(found);
    }
    dlclose(handle);
    return true;
}

std::string Segments::nameOf(uint32_t segList) const {
    std::lock_guard lock(mutex_);
    auto found = loaded_.find(segList);
    return found == loaded_.end() ? std::string() : found->second.name;
}

void Segments::rename(uint32_t segList, const std::string& name) {
    std::lock_guard lock(mutex_);
    auto found = loaded_.find(segList);
    if (found != loaded_.end()) found->second.name = name;
}

void Segments::unloadAll() {
    std::map<uint32_t, Segment> loaded;
    {
        std::lock_guard lock(mutex_);
        loaded.swap(loaded_);
    }
    for (auto& [segList, segment] : loaded) dlclose(segment.handle);
}

}  // namespace sim::loader
