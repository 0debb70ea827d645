// What the play target compares the plug-in's samples with: libFLAC's own
// decode of the input, each frame brought to 16 bits by the test fixtures'
// model of the plug-in's rule (tests/fixtures/dither_model.h). It applies
// only to an input that libFLAC decodes to its end without reporting an
// error, within a bound on the samples. It follows seeks only when the
// frames are numbered one after the other from sample 0, libFLAC put in no
// silence for missing ones and the frames it decoded fill the file to its
// end, so that a sample number is a place in the decode and a seek finds
// no frame that playing does not (a frame cut short by the file's end is
// no error to libFLAC, yet its bytes may hold what a seek takes for one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

class PlayOracle {
public:
    PlayOracle(const uint8_t* file, size_t size);

    bool applies() const { return applies_; }
    bool followsSeeks() const { return applies_ && followsSeeks_; }
    // The whole stream as the plug-in must deliver it, four bytes a frame.
    const std::vector<uint8_t>& pcm() const { return pcm_; }
    uint64_t frames() const { return pcm_.size() / 4; }

private:
    bool applies_ = false;
    bool followsSeeks_ = true;
    std::vector<uint8_t> pcm_;
};

}  // namespace fuzz
