// The plug-in host against the real plug-in: playing a generated file to its
// end gives the reference PCM and the call results the stream's block sizes
// dictate, and a failure sweep over opening and playing leaves nothing behind.
#include <gtest/gtest.h>

#include "protocol/host_conventions.h"
#include "tests/fixtures/fixtures.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/plugin_host.h"
#include "tests/support/temp_dir.h"

namespace {

// Plays a small generated FLAC file through the real plug-in and compares the result with a
// reference decoding. The file has three full blocks and a last one of 100 frames, so the stream
// does not end on a full block. Each test closes its stream before the host is checked for
// leftovers, and the sweep repeats opening and playing with injected failures.
fixtures::FlacFile shortFile(const kt::TempDir& dir, uint32_t blockSize = 4608) {
    fixtures::FlacSpec spec;
    spec.blockSize = blockSize;
    spec.frames = blockSize * 3 + 100;
    spec.comments = {"TITLE=Song", "ARTIST=Band"};
    return fixtures::writeFlac(dir.path("short.flac"), spec);
}

TEST(PluginHostPlayback, PlaysToTheEndAsTheReferenceDecodes) {
    kt::TempDir dir;
    const auto file = shortFile(dir);
    kt::PluginHost host;
    const uint32_t handle = host.openStream(file.path);
    ASSERT_NE(handle, 0u);
    EXPECT_FALSE(host.messages().empty()) << "the hook heard the stream's notifications";
    for (const auto& m : host.messages()) EXPECT_EQ(m.object, handle);
    const auto playback = host.playToEnd(handle);
    host.client().closeStream(handle);
    EXPECT_TRUE(playback.ended);
    EXPECT_FALSE(playback.overran);
    EXPECT_EQ(playback.pcm, fixtures::referencePcm(file.path));
    // One call gives at most 4096 frames, so each block of 4608 arrives as 4096 and 512. The last
    // block gives its 100, and -1 marks the end.
    EXPECT_EQ(playback.results, (std::vector<int32_t>{4096, 512, 4096, 512, 4096, 512, 100, -1}));
    EXPECT_TRUE(host.closeAndCheck());
}

TEST(PluginHostPlayback, WithoutTheHookNothingIsHeard) {
    kt::TempDir dir;
    const auto file = shortFile(dir, 1152);
    kt::PluginHost host;
    const uint32_t handle = host.openStream(file.path, {.withHook = false});
    ASSERT_NE(handle, 0u);
    EXPECT_TRUE(host.messages().empty());
    host.client().closeStream(handle);
    EXPECT_TRUE(host.closeAndCheck());
}

TEST(PluginHostPlayback, SweepOverOpeningAndPlaying) {
    kt::TempDir dir;
    const auto file = shortFile(dir, 1152);
    const auto reference = fixtures::referencePcm(file.path);
    uint64_t opened = 0;
    const auto result = kt::sweep({}, [&](kt::Injection& injection) {
        const uint32_t handle = injection.host.openStream(file.path);
        // An injected failure may refuse the stream, and then there is no handle to close.
        if (!handle) return;
        ++opened;
        const auto playback = injection.host.playToEnd(handle);
        EXPECT_TRUE(playback.ended);
        // A failure that was met may change the sound, so only an untouched run has to match the
        // reference.
        if (!injection.hit()) {
            EXPECT_EQ(playback.pcm, reference);
        }
        injection.host.client().closeStream(handle);
    });
    EXPECT_GT(result.runs.at(kt::FailureKind::Allocation), 5u);
    EXPECT_GT(result.runs.at(kt::FailureKind::DosCall), 5u);
    // The untouched last run of each of the two kinds accounts for two openings; a third needs a
    // stream that opened in a run with a failure.
    EXPECT_GT(opened, 2u);
}

}  // namespace
