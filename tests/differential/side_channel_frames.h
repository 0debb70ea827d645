// Streams whose frames pass their CRC-16 and yet decode to samples outside
// the frame's depth: stereo frames with a difference channel (left/side,
// side/right, mid/side), VERBATIM subframes holding values that undo to one
// step beyond the depth's range, or exactly to its ends. libFLAC reports
// such a frame as an error and looks for the next one; its check runs over
// whole blocks, so the values sit first, last and in between, in blocks of
// sizes a vector loop divides unevenly.
#pragma once

#include <cstdint>
#include <string>

namespace differential {

// Writes the stream at `path` for samples of `bitsPerSample` (8 to 24).
void writeSideChannelStream(const std::string& path, uint32_t bitsPerSample);

}  // namespace differential
