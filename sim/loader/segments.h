// The images the loader has loaded, named by the segment list value that
// their start-up routine receives and their Close/Expunge hands back.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace sim::loader {

class Segments {
public:
    Segments() = default;
    Segments(const Segments&) = delete;
    Segments& operator=(const Segments&) = delete;
    ~Segments() { unloadAll(); }

    // Takes over a dlopen handle; answers its non-zero segment list value.
    uint32_t add(void* handle, const std::string& name);
    // dlcloses the segment; false when no such segment is loaded.
    bool unload(uint32_t segList);
    std::string nameOf(uint32_t segList) const;
    // The name the loaded library calls itself, once known.
    void rename(uint32_t segList, const std::string& name);
    void unloadAll();

private:
    struct Segment {
        void* handle;
        std::string name;
    };
    mutable std::mutex mutex_;
    std::map<uint32_t, Segment> loaded_;
    uint32_t next_ = 1;
};

}  // namespace sim::loader
