// dos.library's calls the way the image makes them: register-convention
// slots with D1 to D3, the 64-bit seek and examination as native slots.
#pragma once

#include <string>

#include "abi/operations.h"
#include "sim/emulation/thread_handle.h"

namespace sim_test {

namespace op = abi::op::dos;

// Passes each call straight to the library base it was given and adds no checks or state, so a
// test sees dos.library's raw answers. Open answers 0 when it fails; Close and SetComment answer
// -1 for success and 0 for failure, so a plain truth test reads them correctly but a comparison
// with 1 does not.
class DosCalls {
public:
    explicit DosCalls(abi::Library* base) : base_(base) {}

    uint32_t open(const std::string& path, int32_t mode = abi::MODE_OLDFILE) const {
        return sim::call<op::Open>(base_, path.c_str(), mode);
    }
    int32_t close(uint32_t file) const { return sim::call<op::Close>(base_, file); }
    int32_t read(uint32_t file, void* buffer, int32_t length) const {
        return sim::call<op::Read>(base_, file, buffer, length);
    }
    int32_t write(uint32_t file, const void* buffer, int32_t length) const {
        return sim::call<op::Write>(base_, file, buffer, length);
    }
    int32_t setComment(const std::string& path, const char* comment) const {
        return sim::call<op::SetComment>(base_, path.c_str(), comment);
    }
    uint32_t filePart(const char* path) const { return abi::addressOf(sim::call<op::FilePart>(base_, path)); }
    // Answers the position before the move, or -1 on failure: moving from 100 to 50 answers 100.
    int64_t seek(uint32_t file, int64_t offset, int32_t mode = abi::OFFSET_BEGINNING) const {
        return sim::callNative<op::Seek64>(base_, file, offset, mode);
    }
    int32_t examine(uint32_t file, abi::FileInfoBlock& fib) const {
        return sim::callNative<op::ExamineFH64>(base_, file, &fib, nullptr);
    }

private:
    abi::Library* base_;
};

}  // namespace sim_test
