// Filling a FileInfoBlock from what the host file system knows of a file.
#pragma once

#include <sys/stat.h>

#include <string>

#include "abi/dos_types.h"

namespace sim {

constexpr int32_t ST_FILE = -3;

// The last component of a dos path: what follows its last '/' or ':'.
const char* filePart(const char* path);

// A modification time as days since 1 January 1978, minutes into the day
// and ticks (1/50 s) into the minute, in UTC. Earlier times give zero.
abi::DateStamp dateStampOf(int64_t seconds, int64_t nanoseconds);

// Clears `fib` and fills it for a plain file: name, entry type, sizes (the
// 32-bit size clamped to 0x7FFFFFFF), blocks, date and the comment (at most
// 79 characters).
void fillFileInfo(abi::FileInfoBlock& fib, const std::string& path, const struct stat64& info,
                  const std::string& comment);

}  // namespace sim
