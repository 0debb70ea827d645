/*
 * Serves dos calls from host file descriptors. The static entries forward to the member functions,
 * the two native ones after finding their object through of(). Read, Write, Seek64 and ExamineFH64
 * look the handle up in files_ and hold a shared_ptr, so the descriptor outlasts a Close made by
 * another task meanwhile. The first three also lock the file's own mutex, because they share its
 * position. Open, Close, Read, Seek64 and ExamineFH64 are counted in account_ before their
 * arguments are checked, so a refused call counts too.
 */
#include "sim/dos/dos_library.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "abi/dos_types.h"
#include "abi/operations.h"
#include "sim/dos/file_info.h"
#include "sim/dos/local_charset.h"
#include "sim/exec/library_vectors.h"

namespace sim {

namespace {

constexpr int32_t DOSTRUE = -1;
constexpr int32_t DOSFALSE = 0;
constexpr int32_t kReadError = -1;
constexpr int64_t kSeekError = -1;
constexpr size_t kMaxComment = 79;

// Asks the host on each call, so growth through another handle is seen; -1 when fstat64 fails.
int64_t fileSize(const OpenFile& file) {
    struct stat64 info;
    return ::fstat64(file.fd, &info) == 0 ? info.st_size : -1;
}

// Moves up to `length` bytes at the file's position; a short transfer only
// at the end of the file. The count, or -1.
template <class Transfer>
int64_t transferAll(Transfer transfer, uint64_t position, uint64_t length) {
    uint64_t done = 0;
    while (done < length) {
        // The callback gets the bytes done, the bytes left and the absolute offset. At position
        // 100 with length 10, a first transfer of 4 is followed by a request for 6 bytes at 104.
        const ssize_t n = transfer(done, length - done, static_cast<off64_t>(position + done));
        // A signal arrived before anything moved, so the same range is tried again.
        if (n < 0 && errno == EINTR) continue;
        // An error after a partial transfer also answers -1; the callers then leave the position
        // where it was.
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<uint64_t>(n);
    }
    return static_cast<int64_t>(done);
}

}  // namespace

abi::Library* DosLibrary::build(exec::ExecLibrary& exec, const LibrarySpec& spec) {
    namespace op = abi::op::dos;
    LibraryVectors vectors;
    vectors.set<op::Open, openEntry>()
        .set<op::Close, closeEntry>()
        .set<op::Read, readEntry>()
        .set<op::Write, writeEntry>()
        .set<op::SetComment, setCommentEntry>()
        .set<op::FilePart, filePartEntry>()
        .setNative<op::Seek64>(seek64)
        .setNative<op::ExamineFH64>(examineFH64);
    // `this` becomes the context that of() later fetches from the base, so the object has to live
    // as long as calls can arrive.
    return buildLibrary(exec, abi::dos::Name, spec, vectors, this);
}

std::vector<std::string> DosLibrary::errors() const {
    std::lock_guard lock(errorsMutex_);
    return errors_;
}

bool DosLibrary::setComment(const std::string& path, const std::string& comment) {
    return comments_.set(path, hostTextOf(comment));
}

std::string DosLibrary::comment(const std::string& path) const {
    return localTextOrSubstitute(comments_.get(path));
}

DosLibrary& DosLibrary::of(uint32_t base) {
    return *static_cast<DosLibrary*>(libraryContext(abi::pointerAt<abi::Library>(base)));
}

std::shared_ptr<OpenFile> DosLibrary::openFile(const char* operation, uint32_t handle) {
    std::shared_ptr<OpenFile> file = files_.find(handle);
    if (file == nullptr) recordError(operation, handle);
    return file;
}

void DosLibrary::recordError(const char* operation, uint32_t handle) {
    char text[96];
    std::snprintf(text, sizeof text, "%s: handle 0x%08x is not open", operation, static_cast<unsigned>(handle));
    std::lock_guard lock(errorsMutex_);
    errors_.emplace_back(text);
}

uint32_t DosLibrary::open(const char* path, int32_t mode) {
    if (account_.countCall(DosOp::Open)) return 0;
    if (path == nullptr) return 0;
    // The path comes in local text and must be translated before the host sees it: byte E9 becomes
    // C3 A9.
    return files_.open(hostTextOf(path).c_str(), mode);
}

// The file is gone after Close whatever it answers, as on the system.
int32_t DosLibrary::close(uint32_t handle) {
    const bool fails = account_.countCall(DosOp::Close);
    // Closing handle 0 does nothing and succeeds without recording an error, unless this call was
    // planned to fail.
    if (handle == 0) return fails ? DOSFALSE : DOSTRUE;
    const bool closed = files_.close(handle);
    if (!closed) recordError("Close", handle);
    return closed && !fails ? DOSTRUE : DOSFALSE;
}

// The count; 0 at the end of the file; -1 on error.
int32_t DosLibrary::read(uint32_t handle, void* buffer, int32_t length) {
    const bool fails = account_.countCall(DosOp::Read);
    const auto file = openFile("Read", handle);
    // Comes after the lookup, so a handle that is not open is recorded even when the call was
    // planned to fail. A null buffer is accepted for length 0.
    if (fails || file == nullptr || length < 0 || (buffer == nullptr && length > 0)) return kReadError;
    // Held until the position has moved on, so two tasks reading one handle get successive ranges
    // and not the same bytes.
    std::lock_guard lock(file->mutex);
    const int64_t size = fileSize(*file);
    if (size < 0) return kReadError;
    uint64_t wanted = static_cast<uint64_t>(length);
    if (const uint32_t limit = account_.shortReadLimit(); limit != 0) wanted = std::min<uint64_t>(wanted, limit);
    // The comparison keeps the unsigned subtraction from wrapping after a seek past the end; such
    // a read gets 0 bytes. In a file of 100 bytes at position 90, 10 are left.
    const uint64_t left = file->position < static_cast<uint64_t>(size) ? size - file->position : 0;
    wanted = std::min(wanted, left);
    // Tests the range already cut by the limit and the file's end. With a limit of 8 and a failing
    // offset of 10, a long read from 0 succeeds, and the next, covering 8 to 15, fails without
    // moving the position.
    if (account_.readFails(file->position, wanted)) return kReadError;
    auto* bytes = static_cast<char*>(buffer);
    const int64_t got = transferAll(
        [&](uint64_t done, uint64_t count, off64_t at) { return ::pread64(file->fd, bytes + done, count, at); },
        file->position, wanted);
    if (got < 0) return kReadError;
    // pread64 leaves the descriptor's own offset alone, so this field is the only record of the
    // position.
    file->position += static_cast<uint64_t>(got);
    account_.addBytesRead(static_cast<uint64_t>(got));
    return static_cast<int32_t>(got);
}

int32_t DosLibrary::write(uint32_t handle, const void* buffer, int32_t length) {
    const auto file = openFile("Write", handle);
    if (file == nullptr || !file->writable || length < 0 || (buffer == nullptr && length > 0)) return kReadError;
    std::lock_guard lock(file->mutex);
    const auto* bytes = static_cast<const char*>(buffer);
    // After a seek past the end, pwrite64 extends the file and the gap reads as zeros.
    const int64_t put = transferAll(
        [&](uint64_t done, uint64_t count, off64_t at) { return ::pwrite64(file->fd, bytes + done, count, at); },
        file->position, static_cast<uint64_t>(length));
    if (put < 0) return kReadError;
    file->position += static_cast<uint64_t>(put);
    return static_cast<int32_t>(put);
}

// dos refuses comments longer than 79 characters.
int32_t DosLibrary::setCommentOf(const char* path, const char* comment) {
    if (path == nullptr) return DOSFALSE;
    // A null comment counts as an empty one, which removes the stored comment.
    const std::string value = comment != nullptr ? comment : "";
    // Measured in local text, where one byte is one character: 79 accented letters pass, although
    // they take 158 bytes in UTF-8.
    if (value.size() > kMaxComment) return DOSFALSE;
    return comments_.set(hostTextOf(path), hostTextOf(value)) ? DOSTRUE : DOSFALSE;
}

// The previous position, or -1. A position past the end is allowed,
// one before the start is not.
int64_t DosLibrary::seek(uint32_t handle, int64_t offset, int32_t mode) {
    const bool fails = account_.countCall(DosOp::Seek64);
    const auto file = openFile("Seek64", handle);
    if (fails || file == nullptr) return kSeekError;
    std::lock_guard lock(file->mutex);
    int64_t origin;
    switch (mode) {
    case abi::OFFSET_BEGINNING: origin = 0; break;
    case abi::OFFSET_CURRENT: origin = static_cast<int64_t>(file->position); break;
    case abi::OFFSET_END: origin = fileSize(*file); break;
    default: return kSeekError;
    }
    int64_t target;
    // A failed fileSize arrives here as a negative origin. In a file of 100 bytes, OFFSET_END with
    // -10 gives 90, while -101 is refused; a refusal leaves the position unchanged.
    if (origin < 0 || __builtin_add_overflow(origin, offset, &target) || target < 0) return kSeekError;
    const auto previous = static_cast<int64_t>(file->position);
    file->position = static_cast<uint64_t>(target);
    return previous;
}

// DOSTRUE (-1) when filled, 0 on failure.
int32_t DosLibrary::examine(uint32_t handle, abi::FileInfoBlock* fib) {
    const bool fails = account_.countCall(DosOp::ExamineFH64);
    const auto file = openFile("ExamineFH64", handle);
    if (fails || file == nullptr || fib == nullptr) return 0;
    struct stat64 info;
    if (::fstat64(file->fd, &info) != 0) return 0;
    // file->path is the host's UTF-8 name, so it serves directly as the key for the comment but is
    // translated back for the block.
    fillFileInfo(*fib, localTextOrSubstitute(file->path), info, localTextOrSubstitute(comments_.get(file->path)));
    return -1;
}

uint32_t DosLibrary::openEntry(DosLibrary* self, const char* path, int32_t mode) { return self->open(path, mode); }
int32_t DosLibrary::closeEntry(DosLibrary* self, uint32_t handle) { return self->close(handle); }
int32_t DosLibrary::readEntry(DosLibrary* self, uint32_t handle, void* buffer, int32_t length) {
    return self->read(handle, buffer, length);
}
int32_t DosLibrary::writeEntry(DosLibrary* self, uint32_t handle, const void* buffer, int32_t length) {
    return self->write(handle, buffer, length);
}
int32_t DosLibrary::setCommentEntry(DosLibrary* self, const char* path, const char* comment) {
    return self->setCommentOf(path, comment);
}
// The path's last component.
const char* DosLibrary::filePartEntry(abi::Library*, const char* path) { return filePart(path); }

int64_t DosLibrary::seek64(uint32_t base, uint32_t file, int64_t offset, int32_t mode) {
    return of(base).seek(file, offset, mode);
}
// The tag list is accepted and ignored.
int32_t DosLibrary::examineFH64(uint32_t base, uint32_t file, abi::FileInfoBlock* fib, const abi::TagItem*) {
    return of(base).examine(file, fib);
}

}  // namespace sim
