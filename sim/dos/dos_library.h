// dos.library over host files: Open, Close, Read, Write, SetComment and
// FilePart in the register convention, the 64-bit seek and examination as
// native calls, and the control interface a test drives. The system's
// names and comments are ISO-8859-1, the host's UTF-8: dos translates
// them both ways. The control interface takes host paths and local comments.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "abi/dos_types.h"
#include "abi/utility_types.h"
#include "sim/dos/dos_account.h"
#include "sim/dos/file_comments.h"
#include "sim/dos/open_files.h"
#include "sim/exec/built_in_libraries.h"
#include "sim/system.h"

namespace sim {

class DosLibrary final : public Dos, public exec::BuiltInLibrary {
public:
    abi::Library* build(exec::ExecLibrary& exec, const LibrarySpec& spec) override;

    void failCall(DosOp op, uint64_t nth) override { account_.failCall(op, nth); }
    void failAnyCall(uint64_t nth) override { account_.failAnyCall(nth); }
    void failReadAtOffset(uint64_t offset) override { account_.failReadAtOffset(offset); }
    void setShortReads(uint32_t maxBytes) override { account_.setShortReads(maxBytes); }
    void clearFailures() override { account_.clearFailures(); }
    uint64_t callCount(DosOp op) const override { return account_.callCount(op); }
    uint64_t bytesRead() const override { return account_.bytesRead(); }
    uint32_t openFiles() const override { return files_.count(); }
    std::vector<std::string> errors() const override;
    bool setComment(const std::string& path, const std::string& comment) override;
    std::string comment(const std::string& path) const override;

private:
    static DosLibrary& of(uint32_t base);

    // The file behind `handle`, or null after recording the misuse: on the
    // system a handle that is not open is a dangling pointer.
    std::shared_ptr<OpenFile> openFile(const char* operation, uint32_t handle);
    void recordError(const char* operation, uint32_t handle);

    uint32_t open(const char* path, int32_t mode);
    int32_t close(uint32_t handle);
    int32_t read(uint32_t handle, void* buffer, int32_t length);
    int32_t write(uint32_t handle, const void* buffer, int32_t length);
    int32_t setCommentOf(const char* path, const char* comment);
    int64_t seek(uint32_t handle, int64_t offset, int32_t mode);
    int32_t examine(uint32_t handle, abi::FileInfoBlock* fib);

    static uint32_t openEntry(DosLibrary* self, const char* path, int32_t mode);
    static int32_t closeEntry(DosLibrary* self, uint32_t handle);
    static int32_t readEntry(DosLibrary* self, uint32_t handle, void* buffer, int32_t length);
    static int32_t writeEntry(DosLibrary* self, uint32_t handle, const void* buffer, int32_t length);
    static int32_t setCommentEntry(DosLibrary* self, const char* path, const char* comment);
    static const char* filePartEntry(abi::Library*, const char* path);
    static int64_t seek64(uint32_t base, uint32_t file, int64_t offset, int32_t mode);
    static int32_t examineFH64(uint32_t base, uint32_t file, abi::FileInfoBlock* fib, const abi::TagItem*);

    DosAccount account_;
    OpenFiles files_;
    FileComments comments_;
    mutable std::mutex errorsMutex_;
    std::vector<std::string> errors_;
};

}  // namespace sim
