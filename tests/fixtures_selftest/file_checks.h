// Checks shared by the generator's self-tests.
#pragma once

#include <gtest/gtest.h>

#include "tests/fixtures/fixtures.h"

namespace fixtures_test {

// The flac program decodes the file cleanly to exactly the samples the
// generator wrote.
inline ::testing::AssertionResult decodesToGenerated(const fixtures::FlacFile& file) {
    const fixtures::ReferenceDecode decoded = fixtures::referenceDecode(file.path);
    if (!decoded.ok()) return ::testing::AssertionFailure() << "flac program failed: " << decoded.errors;
    // Checked before the samples, since decoded.samples is indexed below by the generated file's
    // channels.
    if (decoded.channels != file.spec.channels || decoded.bitsPerSample != file.spec.bitsPerSample) {
        return ::testing::AssertionFailure() << "decoded " << decoded.channels << " channels at "
                                             << decoded.bitsPerSample << " bits";
    }
    for (size_t c = 0; c < file.samples.size(); ++c) {
        const auto& want = file.samples[c];
        const auto& got = decoded.samples[c];
        // Equal lengths keep got[i] in range and make surplus samples fail as well as missing
        // ones. For an empty stream both are zero and the channel passes.
        if (got.size() != want.size()) {
            return ::testing::AssertionFailure() << "channel " << c << ": " << got.size() << " samples, wanted "
                                                 << want.size();
        }
        for (size_t i = 0; i < want.size(); ++i) {
            if (got[i] != want[i]) {
                return ::testing::AssertionFailure() << "channel " << c << " sample " << i << ": " << got[i]
                                                     << ", wanted " << want[i];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The reported frames lie back to back from the audio offset to the end of
// the file and cover every sample once.
inline ::testing::AssertionResult framesTileTheFile(const fixtures::FlacFile& file) {
    // Running totals of where the next frame must start. From audio offset 100, a 40-byte frame of
    // 16 samples puts the next at byte 140, sample 16; a gap or an overlap shows up at the first
    // frame out of place.
    uint64_t offset = file.audioOffset;
    uint64_t sample = 0;
    for (size_t i = 0; i < file.frames.size(); ++i) {
        const auto& f = file.frames[i];
        if (f.offset != offset || f.firstSample != sample) {
            return ::testing::AssertionFailure() << "frame " << i << " at " << f.offset << " sample "
                                                 << f.firstSample << ", wanted " << offset << " / " << sample;
        }
        offset += f.size;
        sample += f.blockSize;
    }
    // The loop can't notice frames missing at the end, but these totals do. With no frames at all,
    // the audio offset must equal the file size and the spec must ask for zero samples.
    if (offset != file.size) return ::testing::AssertionFailure() << "frames end at " << offset << " of " << file.size;
    if (sample != file.spec.frames) return ::testing::AssertionFailure() << "frames hold " << sample << " samples";
    return ::testing::AssertionSuccess();
}

}  // namespace fixtures_test
