/*
 * Fills a still empty title from the path, so whatever else sets the title must run first.
 */
#include "stream/title_fallback.h"

#include <cstring>

#include "metadata/text_copy.h"
#include "platform/dos_calls.h"
#include "platform/library_calls.h"

void fallBackToFileName(StreamHandle* handle, abi::Library* utilityBase, const char* path) {
    char* title = handle->title;
    if (title[0] != '\0') return;
    boundedCopy(title, platform::filePart(path), kTextFieldSize);
    constexpr size_t kSuffixLength = 5;
    const size_t length = std::strlen(title);
    // Strictly longer, so a file named just ".flac" keeps a non-empty title; "a.flac", length 6,
    // is cut at index 1.
    if (length > kSuffixLength &&
        platform::stricmp(utilityBase, title + length - kSuffixLength, ".flac") == 0)
        title[length - kSuffixLength] = '\0';
}
