#include "stream/info_block.h"

#include "library/constants.h"
#include "library/host_conventions.h"

namespace {

// The full 64-bit sample count over the rate, truncated; 0 for a damaged
// STREAMINFO that states no rate.
uint32_t wholeSeconds(uint64_t totalSamples, uint32_t sampleRate) {
    if (sampleRate == 0) return 0;
    return static_cast<uint32_t>(totalSamples / sampleRate);
}

}  // namespace

void fillInfoBlock(StreamHandle* handle) {
    const uint32_t seconds = wholeSeconds(handle->totalSamples, handle->sampleRate);
    InfoBlock& info = handle->info;
    info.playerName = kPlayerName;
    info.copyright = kCopyright;
    info.duration = seconds;
    info.unspecified = 0;
    info.sampleRate = handle->sampleRate.get();
    info.constant128 = 128;
    info.channels = static_cast<uint16_t>(handle->channels.get());
    info.outputChannels = 2;
    info.outputBytesPerSample = 2;
    info.maxFramesPerCall = static_cast<uint16_t>(host::MaxFramesPerCall);
    handle->totalSeconds = seconds;
}
