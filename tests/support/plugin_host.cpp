#include "tests/support/plugin_host.h"

#include <cstring>

#include "protocol/host_conventions.h"

namespace kt {
namespace {

constexpr size_t kBufferBytes = host::MaxFramesPerCall * host::BytesPerFrame;
constexpr size_t kGuardBytes = 64;
constexpr uint8_t kGuard = 0xA5;

::testing::AssertionResult noProblems(const host::Problems& problems) {
    if (problems.empty()) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    for (const auto& problem : problems) failure << problem << "; ";
    return failure;
}

}  // namespace

PluginHost::PluginHost(sim::BootConfig config, bool openNow)
    : host::PluginSession(std::move(config)),
      hook_([this](const host::ReceivedMessage& m) { messages_.push_back(m); }) {
    if (openNow) {
        EXPECT_TRUE(openPlugin()) << openFailure();
    }
}

uint32_t PluginHost::openStream(const std::string& path, const OpenOptions& options) {
    host::TagList tags;
    if (options.withHook) tags.add(host::TagHook, hook());
    if (options.hostValue) tags.add(host::TagHostValue, *options.hostValue);
    return client().openStream(path.c_str(), tags.items());
}

Playback PluginHost::playToEnd(uint32_t handle, uint32_t maxCalls) {
    Playback playback;
    std::vector<uint8_t> buffer(kBufferBytes + kGuardBytes);
    for (uint32_t call = 0; call < maxCalls; ++call) {
        std::memset(buffer.data() + kBufferBytes, kGuard, kGuardBytes);
        const int32_t n = client().decodeStream(handle, buffer.data());
        playback.results.push_back(n);
        for (size_t i = kBufferBytes; i < buffer.size(); ++i) playback.overran |= buffer[i] != kGuard;
        if (n < 1 || n > static_cast<int32_t>(host::MaxFramesPerCall)) {
            playback.ended = n == -1;
            break;
        }
        playback.pcm.insert(playback.pcm.end(), buffer.begin(), buffer.begin() + n * host::BytesPerFrame);
    }
    return playback;
}

::testing::AssertionResult PluginHost::nothingLeft() const { return noProblems(leftBehind()); }

::testing::AssertionResult PluginHost::closeAndCheck() { return noProblems(closeAndAccount()); }

}  // namespace kt
