/*
 * Steps a stream one decode call at a time and cuts reference PCM at a sample, for comparing
 * playback piece by piece.
 */
#include "tests/stream/stream_test_helpers.h"

#include <algorithm>

namespace stream_test {

int32_t decodeOnce(kt::PluginHost& plugin, uint32_t handle, kt::Playback& into) {
    const kt::Playback one = plugin.playToEnd(handle, 1);
    into.pcm.insert(into.pcm.end(), one.pcm.begin(), one.pcm.end());
    into.results.push_back(one.results.front());
    // Once set, the overrun mark survives later calls that stay within bounds.
    into.overran |= one.overran;
    return one.results.front();
}

std::vector<uint8_t> pcmFrom(const std::vector<uint8_t>& reference, uint64_t first) {
    const uint64_t offset = std::min<uint64_t>(first * 4, reference.size());
    return {reference.begin() + static_cast<std::ptrdiff_t>(offset), reference.end()};
}

}  // namespace stream_test
