/*
 * Keeps the table from handles to open host files under one mutex. open() gets the descriptor
 * before it takes the lock, so a slow host open does not hold up other handles. find() shares
 * ownership, so close() only removes the entry, and the descriptor is closed when the last holder
 * lets go.
 */
#include "sim/dos/open_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "abi/byteorder.h"
#include "abi/dos_types.h"

namespace sim {
namespace {

int openDescriptor(const char* path, int32_t mode) {
    if (mode == abi::MODE_NEWFILE) return ::open64(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (mode != abi::MODE_OLDFILE) return -1;
    const int fd = ::open64(path, O_RDONLY | O_CLOEXEC);
    struct stat64 info;
    // A read-only open64 also succeeds on a directory, so directories are turned away here.
    if (fd >= 0 && (::fstat64(fd, &info) != 0 || S_ISDIR(info.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

OpenFile::~OpenFile() { ::close(fd); }

uint32_t OpenFiles::open(const char* path, int32_t mode) {
    if (path == nullptr) return 0;
    const int fd = openDescriptor(path, mode);
    if (fd < 0) return 0;
    auto file = std::make_shared<OpenFile>(fd, path, mode == abi::MODE_NEWFILE);
    std::lock_guard lock(mutex_);
    const uint32_t handle = nextHandle_;
    // Moving on for each file keeps a closed handle from soon naming another one.
    nextHandle_ += 4;
    files_.emplace(handle, std::move(file));
    return handle;
}

bool OpenFiles::close(uint32_t handle) {
    std::lock_guard lock(mutex_);
    return files_.erase(handle) != 0;
}

std::shared_ptr<OpenFile> OpenFiles::find(uint32_t handle) const {
    std::lock_guard lock(mutex_);
    const auto found = files_.find(handle);
    return found != files_.end() ? found->second : nullptr;
}

uint32_t OpenFiles::count() const {
    std::lock_guard lock(mutex_);
    return static_cast<uint32_t>(files_.size());
}

}  // namespace sim
