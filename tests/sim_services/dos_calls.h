// dos.library's calls the way the image makes them: register-convention
// slots with D1 to D3, the 64-bit seek and examination as native slots.
#pragma once

#include <string>

#include "abi/dos_types.h"
#include "abi/offsets.h"
#include "abi/registers.h"

namespace services_test {

// Offers dos.library calls with C++ arguments and reaches the library in two ways. Most go through
// the private call(), which loads up to three arguments into D1, D2 and D3 and jumps through a
// register slot, while seek() and examine() call native slots with typed arguments. The object
// keeps only the base pointer and does not own it, so the library must stay open while it is used.
class DosCalls {
public:
    explicit DosCalls(abi::Library* base) : base_(base) {}

    uint32_t open(const std::string& path, int32_t mode = abi::MODE_OLDFILE) const {
        // The library gets the address of the string's own buffer, which stays valid for the call
        // because path outlives it.
        return call(abi::dos::Open, abi::addressOf(path.c_str()), static_cast<uint32_t>(mode));
    }
    int32_t close(uint32_t file) const { return static_cast<int32_t>(call(abi::dos::Close, file)); }
    int32_t read(uint32_t file, void* buffer, int32_t length) const {
        return static_cast<int32_t>(call(abi::dos::Read, file, abi::addressOf(buffer), static_cast<uint32_t>(length)));
    }
    int32_t write(uint32_t file, const void* buffer, int32_t length) const {
        return static_cast<int32_t>(call(abi::dos::Write, file, abi::addressOf(buffer), static_cast<uint32_t>(length)));
    }
    int32_t setComment(const std::string& path, const char* comment) const {
        return static_cast<int32_t>(call(abi::dos::SetComment, abi::addressOf(path.c_str()), abi::addressOf(comment)));
    }
    uint32_t filePart(const char* path) const { return call(abi::dos::FilePart, abi::addressOf(path)); }
    int64_t seek(uint32_t file, int64_t offset, int32_t mode = abi::OFFSET_BEGINNING) const {
        // A native slot takes the library base as an explicit first argument, and the 64-bit
        // offset passes whole instead of being squeezed into a 32-bit register.
        return abi::nativeSlot<abi::DosSeek64>(base_, abi::dos::Seek64)(abi::addressOf(base_), file, offset, mode);
    }
    int32_t examine(uint32_t file, abi::FileInfoBlock& fib) const {
        return abi::nativeSlot<abi::DosExamineFH64>(base_, abi::dos::ExamineFH64)(abi::addressOf(base_), file, &fib,
                                                                                 nullptr);
    }

private:
    // Arguments left out become zero in D2 and D3, as for close(), which passes only D1.
    uint32_t call(int32_t offset, uint32_t d1, uint32_t d2 = 0, uint32_t d3 = 0) const {
        abi::Registers regs{};
        regs.d[1] = d1;
        regs.d[2] = d2;
        regs.d[3] = d3;
        return abi::callSlot(base_, offset, regs);
    }

    abi::Library* base_;
};

}  // namespace services_test
