// A minimal valid FLAC file whose VORBIS_COMMENT block carries given raw
// entries: the comment fuzzer's input becomes such a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// The entries of a comment input: its bytes split at each newline.
std::vector<std::string> commentEntries(const uint8_t* data, size_t size);
// The inverse, for writing seeds.
std::string commentInput(const std::vector<std::string>& entries);

// A short stream (one small frame) with the entries as its only comments.
std::vector<uint8_t> fileWithComments(const std::vector<std::string>& entries);

}  // namespace fuzz
