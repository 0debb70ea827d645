// Jump tables: the part of library construction that exec's own base,
// the built-in libraries and the image loader share.
#pragma once

#include <cstdint>
#include <vector>

#include "abi/exec_types.h"

namespace sim::exec {

// The entries of a vector array in slot order: the optional native marker
// is skipped, the end marker ends it. Empty when no end marker is found
// within `limit` words.
std::vector<uint32_t> vectorEntries(const uint32_t* array, size_t limit);
std::vector<uint32_t> vectorEntries(const std::vector<uint32_t>& array);

// Same, for a vector array stored big-endian (as an image holds it).
std::vector<uint32_t> vectorEntriesBig(const abi::Be32* array, size_t limit);

// Writes slot n (counted from 1) at base - 6n for each entry: the trap word
// and the entry, or for the slots at `nativeOffsets` a jump to it.
void writeJumpTable(abi::Library* base, const std::vector<uint32_t>& entries,
                    const std::vector<int32_t>& nativeOffsets = {});

// The negative size of a library with this many vectors.
constexpr uint16_t negativeSizeFor(size_t vectorCount) { return static_cast<uint16_t>(vectorCount * 6); }

}  // namespace sim::exec
