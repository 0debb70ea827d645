// dos records and constants.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/byteorder.h"
#include "abi/utility_types.h"

namespace abi {

struct DateStamp {
    BeS32 ds_Days;
    BeS32 ds_Minute;
    BeS32 ds_Tick;
};
ABI_SIZE(DateStamp, 12);

// Fixed at 260 bytes with no padding: fib_Date starts at 132 (124 + 4 + 4) and its 12 bytes end at
// 144, where fib_Comment begins.
struct FileInfoBlock {
    BeS32 fib_DiskKey;
    BeS32 fib_DirEntryType;
    char fib_FileName[108];
    BeS32 fib_Protection;
    BeS32 fib_EntryType;
    BeS32 fib_Size;
    BeS32 fib_NumBlocks;
    DateStamp fib_Date;
    char fib_Comment[80];
    Be16 fib_OwnerUID;
    Be16 fib_OwnerGID;
    // Offset 228 is no multiple of 8, so a plain int64_t could be padded away from it; Be64 has
    // alignment 1.
    Be64 fib_Size64;
    unsigned char fib_Reserved[24];
};
ABI_SIZE(FileInfoBlock, 260);
ABI_OFFSET(FileInfoBlock, fib_FileName, 8);
ABI_OFFSET(FileInfoBlock, fib_Size, 124);
ABI_OFFSET(FileInfoBlock, fib_Comment, 144);
ABI_OFFSET(FileInfoBlock, fib_Size64, 228);

constexpr int32_t MODE_OLDFILE = 1005;
constexpr int32_t MODE_NEWFILE = 1006;
// Origins for the mode of DosSeek64. Zero is the current position, so the start must be asked for
// as -1.
constexpr int32_t OFFSET_BEGINNING = -1;
constexpr int32_t OFFSET_CURRENT = 0;
constexpr int32_t OFFSET_END = 1;

// The two native 64-bit operations: the library base first.
using DosSeek64 = int64_t(uint32_t dosBase, uint32_t file, int64_t offset, int32_t mode);
using DosExamineFH64 = int32_t(uint32_t dosBase, uint32_t file, FileInfoBlock* fib, const TagItem* tags);

}  // namespace abi
