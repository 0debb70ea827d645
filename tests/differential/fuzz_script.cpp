#include <algorithm>

#include "tests/differential/decoder_trace.h"

namespace differential {

namespace {

constexpr uint32_t kReadSizes[8] = {65536, 1, 3, 7, 64, 1000, 4096, 8191};

Operation operationFrom(uint8_t byte) {
    const uint32_t value = byte & 0x1F;
    switch (byte >> 5) {
        case 0: return {Step::UntilEndOfStream};
        case 1: return {Step::UntilEndOfMetadata};
        case 2: return {Step::Single};
        case 3: return {Step::Skip};
        case 4: return {Step::Flush};
        case 5: return {Step::Reset};
        // Seeks to 32 places over the stated length, and to the samples
        // around its ends.
        case 6: return {Step::Seek, value * 32, 0};
        default: return {Step::Seek, value < 16 ? 0u : 1024u, value < 16 ? int64_t(value) : int64_t(value) - 24};
    }
}

}  // namespace

// Control bytes, each read as 0 when the input has fewer:
//   0: bit 0 not seekable, bit 1 length unknown, bit 2 no MD5 check, bits 3-4
//      the metadata filter, bits 5-7 the read size (from kReadSizes)
//   1: bits 0-1 a read failure (none, abort, end of stream), bit 2 a seek
//      failure, bit 3 a write abort; bits 4-7 where (a 16th of the length,
//      of the stream's bytes, or the seek or write call of that number)
//   2-7: the calls, one per byte, until a 0xFF
Script scriptFromControl(const uint8_t* control, size_t size, uint64_t streamBytes) {
    auto at = [&](size_t i) -> uint8_t { return i < size ? control[i] : 0; };
    Script script;
    const uint8_t setup = at(0), failure = at(1);
    script.seekable = !(setup & 1);
    script.lengthKnown = !(setup & 2);
    script.md5Checking = !(setup & 4);
    script.metadata = MetadataFilter((setup >> 3) & 3);
    script.readSizes = {kReadSizes[setup >> 5]};
    const uint32_t where = failure >> 4;
    script.readFailureIsEnd = (failure & 3) == 2;
    if ((failure & 3) != 0) script.readFailsAt = streamBytes * where / 16;
    if (failure & 4) script.seekFailsFrom = where;
    if (failure & 8) script.writeAbortsAt = where;
    script.operations.clear();
    for (size_t i = 2; i < 8; ++i) {
        if (at(i) == 0xFF) break;
        script.operations.push_back(operationFrom(at(i)));
    }
    return script;
}

}  // namespace differential
