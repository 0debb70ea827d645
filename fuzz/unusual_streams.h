// Streams of the shapes users' files have and the small seeds lack: depths
// from 4 to 32 bits, every stereo decorrelation mode, variable block sizes
// from 1 to 65535, rates from 1 Hz to 655 kHz, eight channels, and frames
// that begin after more metadata than a short fuzz run's length limit.
// Generated at build time, never checked in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

struct NamedStream {
    std::string name;
    std::vector<uint8_t> bytes;
};

// `scratch` is a file the fixture generator may write and overwrite.
std::vector<NamedStream> unusualStreams(const std::string& scratch);

}  // namespace fuzz
