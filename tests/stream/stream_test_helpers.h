// Small host-side helpers of the stream tests, over the shared PluginHost.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "abi/byteorder.h"
#include "protocol/stream_handle.h"
#include "tests/support/plugin_host.h"
#include "tests/support/temp_dir.h"

namespace stream_test {

inline const StreamHandle& handleAt(uint32_t address) {
    return *abi::pointerAt<const StreamHandle>(address);
}

// OpenStream with no hook in the tag list.
inline kt::OpenOptions withoutHook() {
    kt::OpenOptions options;
    options.withHook = false;
    return options;
}

// Names a parameterised test after its case's `name`.
template <class Case>
std::string caseName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// One DecodeStream call, its answer and frames appended to `into`.
int32_t decodeOnce(kt::PluginHost& plugin, uint32_t handle, kt::Playback& into);

// What is left of `reference` from sample instant `first` on.
std::vector<uint8_t> pcmFrom(const std::vector<uint8_t>& reference, uint64_t first);

}  // namespace stream_test
