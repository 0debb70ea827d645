// The images the loader has loaded, named by the segment list value that
// their start-up routine receives and their Close/Expunge hands back.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace sim::loader {

// An image's code and data as the loader placed them; unloaded when destroyed.
class LoadedCode {
public:
    virtual ~LoadedCode() = default;
};

class Segments {
public:
    Segments() = default;
    Segments(const Segments&) = delete;
    Segments& operator=(const Segments&) = delete;

    // Takes over the loaded image; answers its non-zero segment list value.
    uint32_t add(std::unique_ptr<LoadedCode> code, const std::string& name);
    // Unloads the segment; false when no such segment is loaded.
    bool unload(uint32_t segList);
    std::string nameOf(uint32_t segList) const;
    // The name the loaded library calls itself, once known.
    void rename(uint32_t segList, const std::string& name);
    size_t loaded() const;

private:
    struct Segment {
        std::unique_ptr<LoadedCode> code;
        std::string name;
    };
    mutable std::mutex mutex_;
    std::map<uint32_t, Segment> loaded_;
    uint32_t next_ = 1;
};

}  // namespace sim::loader
