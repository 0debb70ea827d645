/*
 * Forwards each dos.library operation through the global DOSBase, which the start-up routine must
 * have set before the first call. Most go through call<>, which looks up the calling task's handle
 * on every call; the 64-bit pair bypasses it. Results go back unchanged.
 */
#include "platform/dos_calls.h"

#include "abi/operations.h"
#include "platform/register_calls.h"
#include "platform/system_bases.h"

namespace platform {

namespace op = abi::op::dos;

uint32_t dosOpen(const char* path, int32_t mode) { return call<op::Open>(DOSBase, path, mode); }
void dosClose(uint32_t file) { call<op::Close>(DOSBase, file); }
int32_t dosRead(uint32_t file, void* buffer, int32_t length) { return call<op::Read>(DOSBase, file, buffer, length); }
const char* filePart(const char* path) { return call<op::FilePart>(DOSBase, path); }

// The two 64-bit operations are native calls taking the base first.
int64_t dosSeek64(uint32_t file, int64_t offset, int32_t mode) { return op::Seek64::call(DOSBase, file, offset, mode); }
int32_t examineFH64(uint32_t file, abi::FileInfoBlock* fib, const abi::TagItem* tags) {
    return op::ExamineFH64::call(DOSBase, file, fib, tags);
}

}  // namespace platform
