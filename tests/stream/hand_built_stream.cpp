/*
 * Assembles the whole file in memory, marker, STREAMINFO block and frames in the order given, and
 * writes it once at the end, so the size answered is the count of assembled bytes.
 */
#include "tests/stream/hand_built_stream.h"

#include "tests/fixtures/file_bytes.h"

namespace stream_test {

uint64_t writeHandBuiltFlac(const std::string& path, const fixtures::StreamInfo& info,
                            const std::vector<fixtures::VerbatimFrame>& frames,
                            const std::vector<std::vector<int32_t>>& samples) {
    std::vector<uint8_t> bytes = {'f', 'L', 'a', 'C'};
    const auto block = fixtures::metadataBlock(fixtures::BlockType::StreamInfo, true,
                                               fixtures::streamInfoBody(info));
    bytes.insert(bytes.end(), block.begin(), block.end());
    // Frames follow the block directly; each is encoded from the same shared `samples`.
    for (const auto& frame : frames) {
        const auto encoded = fixtures::verbatimFrame(frame, samples);
        bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    }
    fixtures::writeFile(path, bytes);
    return bytes.size();
}

}  // namespace stream_test
