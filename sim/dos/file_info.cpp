/*
 * Translates host file metadata into a FileInfoBlock. fillFileInfo zeroes the block first, then
 * takes the name through filePart, the date from dateStampOf and both texts through copyText,
 * which cuts them to their fields and ends them with a NUL.
 */
#include "sim/dos/file_info.h"

#include <algorithm>
#include <cstring>

namespace sim {
namespace {

// Eight years of 365 days plus the leap days of 1972 and 1976.
constexpr int64_t kEpochOffset = 2922 * 86400LL;  // 1970-01-01 to 1978-01-01
constexpr int64_t kTicksPerSecond = 50;

template <size_t N>
void copyText(char (&field)[N], const char* text) {
    const size_t length = std::min(std::strlen(text), N - 1);
    std::memcpy(field, text, length);
    field[length] = '\0';
}

}  // namespace

const char* filePart(const char* path) {
    if (path == nullptr) return nullptr;
    const char* part = path;
    for (const char* p = path; *p != '\0'; ++p) {
        // "work:docs/a.txt" gives "a.txt"; a path ending in a separator gives the empty text. The
        // result points into `path`.
        if (*p == '/' || *p == ':') part = p + 1;
    }
    return part;
}

abi::DateStamp dateStampOf(int64_t seconds, int64_t nanoseconds) {
    abi::DateStamp stamp{};
    const int64_t since = seconds - kEpochOffset;
    if (since < 0) return stamp;
    stamp.ds_Days = static_cast<int32_t>(since / 86400);
    stamp.ds_Minute = static_cast<int32_t>(since % 86400 / 60);
    // 5.5 seconds into a minute gives 250 + 25 = 275 ticks; the highest value is 2999.
    stamp.ds_Tick = static_cast<int32_t>(since % 60 * kTicksPerSecond + nanoseconds * kTicksPerSecond / 1000000000);
    return stamp;
}

void fillFileInfo(abi::FileInfoBlock& fib, const std::string& path, const struct stat64& info,
                  const std::string& comment) {
    std::memset(&fib, 0, sizeof fib);
    const auto size = static_cast<uint64_t>(info.st_size);
    fib.fib_DirEntryType = ST_FILE;
    fib.fib_EntryType = ST_FILE;
    copyText(fib.fib_FileName, filePart(path.c_str()));
    fib.fib_Size = static_cast<int32_t>(std::min<uint64_t>(size, 0x7FFFFFFF));
    // Rounds up to blocks of 512 bytes: 513 bytes take 2, an empty file 0.
    fib.fib_NumBlocks = static_cast<int32_t>(std::min<uint64_t>((size + 511) / 512, 0x7FFFFFFF));
    fib.fib_Date = dateStampOf(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    copyText(fib.fib_Comment, comment.c_str());
    fib.fib_Size64 = size;
}

}  // namespace sim
