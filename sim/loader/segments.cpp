/*
 * Owns the loaded images and finds them by segment list value, with one mutex guarding both the
 * map and the counter behind the values. A value that is not loaded is an ordinary case, answered
 * with false, an empty name or no change.
 */
#include "sim/loader/segments.h"

namespace sim::loader {

uint32_t Segments::add(std::unique_ptr<LoadedCode> code, const std::string& name) {
    std::lock_guard lock(mutex_);
    // Segment list values are BPTR-like: small, non-zero, never reused.
    uint32_t segList = next_++ << 2;
    loaded_[segList] = Segment{std::move(code), name};
    return segList;
}

bool Segments::unload(uint32_t segList) {
    // Outlives the locked block, so that an image whose destructor calls back into this class does
    // not deadlock on the non-recursive mutex.
    std::unique_ptr<LoadedCode> code;
    {
        std::lock_guard lock(mutex_);
        auto found = loaded_.find(segList);
        if (found == loaded_.end()) return false;
        code = std::move(found->second.code);
        loaded_.erase(found);
    }
    return true;  // unloaded here, outside the lock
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

size_t Segments::loaded() const {
    std::lock_guard lock(mutex_);
    return loaded_.size();
}

}  // namespace sim::loader
