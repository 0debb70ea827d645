// The files dos.library has open. Handles are never reused, so a handle
// kept after Close stays recognisable as not open; each file keeps its own
// position, so tasks reading different files never wait for one another.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace sim {

struct OpenFile {
    OpenFile(int descriptor, std::string hostPath, bool canWrite)
        : fd(descriptor), path(std::move(hostPath)), writable(canWrite) {}
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    const int fd;
    const std::string path;
    const bool writable;
    std::mutex mutex;       // guards position and the file's use
    uint64_t position = 0;  // of the next byte read or written
};

class OpenFiles {
public:
    // Opens `path` in dos mode 1005 (an existing file, read-only) or 1006
    // (a new, empty file, read and write): the handle, or 0.
    uint32_t open(const char* path, int32_t mode);
    // Forgets the handle; the file is closed once no call still uses it.
    bool close(uint32_t handle);
    std::shared_ptr<OpenFile> find(uint32_t handle) const;
    uint32_t count() const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<uint32_t, std::shared_ptr<OpenFile>> files_;
    uint32_t nextHandle_ = 0x00010000;  // BPTR-like: a multiple of 4, never 0
};

}  // namespace sim
