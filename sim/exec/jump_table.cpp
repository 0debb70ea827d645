/*
 * Turns a vector array into a plain list of entries and writes such a list as the slots below a
 * library base. The vectorEntries overloads and vectorEntriesBig share collectEntries and differ
 * in how a word is read; writeJumpTable takes the result, where index 0 is slot 1.
 */
#include "sim/exec/jump_table.h"

#include <algorithm>

#include "abi/registers.h"

namespace sim::exec {

namespace {
template <class Read>
std::vector<uint32_t> collectEntries(size_t limit, Read read) {
    std::vector<uint32_t> entries;
    size_t i = 0;
    // The native marker is skipped only as the first word: native, a, b, end gives a and b.
    if (limit > 0 && read(0) == abi::kVectorsNative) ++i;
    for (; i < limit; ++i) {
        uint32_t word = read(i);
        if (word == abi::kVectorsEnd) return entries;
        entries.push_back(word);
    }
    // Without an end marker the entries read so far are dropped too.
    return {};
}
}  // namespace

std::vector<uint32_t> vectorEntries(const uint32_t* array, size_t limit) {
    return collectEntries(limit, [array](size_t i) { return array[i]; });
}

std::vector<uint32_t> vectorEntries(const std::vector<uint32_t>& array) {
    return vectorEntries(array.data(), array.size());
}

std::vector<uint32_t> vectorEntriesBig(const abi::Be32* array, size_t limit) {
    return collectEntries(limit, [array](size_t i) { return array[i].get(); });
}

void writeJumpTable(abi::Library* base, const std::vector<uint32_t>& entries,
                    const std::vector<int32_t>& nativeOffsets) {
    auto* bytes = reinterpret_cast<unsigned char*>(base);
    for (size_t n = 1; n <= entries.size(); ++n) {
        // The first entry goes to base - 6, the fifth to base - 30.
        const int32_t offset = abi::slotOffset(static_cast<int>(n));
        const bool native = std::find(nativeOffsets.begin(), nativeOffsets.end(), offset) != nativeOffsets.end();
        auto* slot = reinterpret_cast<abi::JumpSlot*>(bytes + offset);
        slot->opcode = native ? abi::kJumpOpcode : abi::kTrapOpcode;
        slot->entry = entries[n - 1];
    }
}

}  // namespace sim::exec
