// Long streams made cheaply: 48 kHz 16-bit stereo frames of 65535 samples,
// each channel one constant value (different in every frame), written by
// hand, so minutes of audio cost a few bytes a frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace player_test {

constexpr uint32_t kConstantRate = 48000;
constexpr uint32_t kConstantBlock = 65535;

// Frame `index` of such a stream.
std::vector<uint8_t> constantFrame(uint64_t index);

// "fLaC", STREAMINFO (stating `frames` * 65535 samples, or no length
// unless `stateLength`) and `frames` frames one after the other; false
// when the file cannot be written.
bool writeConstantStream(const std::string& path, uint64_t frames, bool stateLength = true);

}  // namespace player_test
