// dos.library operations the image uses, through DOSBase's jump table.
#pragma once

#include <cstdint>

#include "abi/dos_types.h"

namespace platform {

uint32_t dosOpen(const char* path, int32_t mode);  // handle, or 0
void dosClose(uint32_t file);
int32_t dosRead(uint32_t file, void* buffer, int32_t length);  // count, 0 at end, negative on error
const char* filePart(const char* path);
// Previous position, or -1 (both words) on failure.
int64_t dosSeek64(uint32_t file, int64_t offset, int32_t mode);
int32_t examineFH64(uint32_t file, abi::FileInfoBlock* fib, const abi::TagItem* tags);

}  // namespace platform
