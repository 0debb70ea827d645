// Memory the simulated system keeps for itself (the system libraries'
// bases and names): zeroed, never handed to the image's accounts, freed
// when the System goes.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace sim::exec {

class InternalMemory {
public:
    InternalMemory() = default;
    InternalMemory(const InternalMemory&) = delete;
    InternalMemory& operator=(const InternalMemory&) = delete;
    ~InternalMemory();

    void* allocate(size_t size);
    char* copyText(const char* text);

private:
    std::mutex mutex_;
    std::vector<void*> blocks_;
};

}  // namespace sim::exec
