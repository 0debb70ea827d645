#include "platform/dos_calls.h"

#include "abi/offsets.h"
#include "abi/registers.h"
#include "platform/system_bases.h"

namespace platform {

namespace {
uint32_t callDos(int32_t offset, abi::Registers& regs) { return abi::callSlot(DOSBase, offset, regs); }
}  // namespace

uint32_t dosOpen(const char* path, int32_t mode) {
    abi::Registers regs{};
    regs.d[1] = abi::addressOf(path);
    regs.d[2] = static_cast<uint32_t>(mode);
    return callDos(abi::dos::Open, regs);
}

void dosClose(uint32_t file) {
    abi::Registers regs{};
    regs.d[1] = file;
    callDos(abi::dos::Close, regs);
}

int32_t dosRead(uint32_t file, void* buffer, int32_t length) {
    abi::Registers regs{};
    regs.d[1] = file;
    regs.d[2] = abi::addressOf(buffer);
    regs.d[3] = static_cast<uint32_t>(length);
    return static_cast<int32_t>(callDos(abi::dos::Read, regs));
}

const char* filePart(const char* path) {
    abi::Registers regs{};
    regs.d[1] = abi::addressOf(path);
    return abi::pointerAt<const char>(callDos(abi::dos::FilePart, regs));
}

// The two 64-bit operations are native calls taking the base first.
int64_t dosSeek64(uint32_t file, int64_t offset, int32_t mode) {
    auto* seek = abi::nativeSlot<abi::DosSeek64>(DOSBase, abi::dos::Seek64);
    return seek(abi::addressOf(DOSBase), file, offset, mode);
}

int32_t examineFH64(uint32_t file, abi::FileInfoBlock* fib, const abi::TagItem* tags) {
    auto* examine = abi::nativeSlot<abi::DosExamineFH64>(DOSBase, abi::dos::ExamineFH64);
    return examine(abi::addressOf(DOSBase), file, fib, tags);
}

}  // namespace platform
