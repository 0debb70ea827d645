// FLAC files put together frame by frame from the fixture generator's
// parts, for streams the generator does not offer: chosen sample values,
// frame headers with chosen rates, frame numbers far beyond 2^32 samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/fixtures/metadata_blocks.h"
#include "tests/fixtures/verbatim_frame.h"

namespace stream_test {

// Writes "fLaC", `info` as the only metadata block, then one VERBATIM frame
// per entry of `frames` (each takes its samples from `samples` at its
// firstSample). Answers the file's size.
uint64_t writeHandBuiltFlac(const std::string& path, const fixtures::StreamInfo& info,
                            const std::vector<fixtures::VerbatimFrame>& frames,
                            const std::vector<std::vector<int32_t>>& samples);

}  // namespace stream_test
