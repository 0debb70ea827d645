/*
 * Opens streams on the plug-in, drives decoding while gathering PCM and answers, and reports
 * problems as gtest results. Closing and leftover checks rest on the session base class, whose
 * problem lists are joined into one assertion message.
 */
#include "tests/support/plugin_host.h"

#include <cstring>

#include "host/decode_loop.h"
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

// The hook's callback captures this, so the object must stay at its address while the hook can
// fire. EXPECT_TRUE records a failed open without stopping construction.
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
    // Tests presence, not value, so a host value of 0 is still passed.
    if (options.hostValue) tags.add(host::TagHostValue, *options.hostValue);
    return client().openStream(path.c_str(), tags.items());
}

Playback PluginHost::playToEnd(uint32_t handle, uint32_t maxCalls) {
    Playback playback;
    std::vector<uint8_t> buffer(kBufferBytes + kGuardBytes);
    // The bytes past one call's largest output are filled with 0xA5; a changed one sets overran
    // after the run.
    std::memset(buffer.data() + kBufferBytes, kGuard, kGuardBytes);
    const host::DecodeRun run = host::decodeLoop(
        client(), handle, buffer.data(),
        [&playback](const unsigned char* pcm, uint32_t frames) {
            playback.results.push_back(static_cast<int32_t>(frames));
            playback.pcm.insert(playback.pcm.end(), pcm, pcm + frames * host::BytesPerFrame);
            return true;
        },
        maxCalls);
    // The callback has already recorded answers that carried frames, so a run cut off by maxCalls
    // does not list its last answer twice.
    if (run.calls > 0 && host::meaningOf(run.lastAnswer) != host::DecodeAnswer::Frames)
        playback.results.push_back(run.lastAnswer);
    for (size_t i = kBufferBytes; i < buffer.size(); ++i) playback.overran |= buffer[i] != kGuard;
    playback.ended = run.ended();
    return playback;
}

::testing::AssertionResult PluginHost::nothingLeft() const { return noProblems(leftBehind()); }

::testing::AssertionResult PluginHost::closeAndCheck() { return noProblems(closeAndAccount()); }

}  // namespace kt
