// The plug-in called as the platform calls it: through the task's
// EmulHandle, the caller's D2-D7 and A2-A6 left as they were, and calls
// nested on one handle (the host's hook calling a vector from inside
// OpenStream).
#include <gtest/gtest.h>

#include <vector>

#include "sim/emulation/thread_handle.h"
#include "tests/fixtures/fixtures.h"
#include "tests/stream/stream_test_helpers.h"

namespace {

class CallingConvention : public testing::Test {
protected:
    CallingConvention() {
        fixtures::FlacSpec spec;
        spec.frames = 3000;
        file = fixtures::writeFlac(scratch.path("a.flac"), spec);
    }

    kt::TempDir scratch;
    kt::PluginHost plugin;
    fixtures::FlacFile file;
};

// OpenStream reads through dos (D1-D3) and notifies through CallHookPkt
// (A0-A2): registers the callee and its own calls use.
TEST_F(CallingConvention, ACallLeavesD2ToD7AndA2ToA6AsTheyWere) {
    abi::EmulHandle& handle = sim::emulHandle();
    for (int i = 2; i < 8; ++i) handle.Dn[i] = 0xD0D00000u + i;
    for (int i = 2; i < 6; ++i) handle.An[i] = 0xA0A00000u + i;

    const uint32_t stream = plugin.openStream(file.path);
    ASSERT_NE(stream, 0u);
    EXPECT_FALSE(plugin.messages().empty()) << "the hook was called, nested inside OpenStream";
    for (int i = 2; i < 8; ++i) EXPECT_EQ(handle.Dn[i], 0xD0D00000u + i) << "D" << i;
    for (int i = 2; i < 6; ++i) EXPECT_EQ(handle.An[i], 0xA0A00000u + i) << "A" << i;
    EXPECT_EQ(handle.An[6], abi::addressOf(plugin.base())) << "A6";
    EXPECT_EQ(handle.Dn[0], stream) << "the answer is in D0 as well";
    plugin.client().closeStream(stream);
    EXPECT_TRUE(plugin.closeAndCheck());
}

TEST_F(CallingConvention, AHookCallsAVectorFromInsideOpenStream) {
    std::vector<uint32_t> answers;
    host::NotificationHook hook([&](const host::ReceivedMessage& message) {
        answers.push_back(plugin.client().getAttribute(message.object, host::AttrHundred));
    });
    host::TagList tags;
    tags.add(host::TagHook, hook.hook());

    const uint32_t stream = plugin.client().openStream(file.path.c_str(), tags.items());
    ASSERT_NE(stream, 0u);
    ASSERT_FALSE(answers.empty());
    for (uint32_t answer : answers) EXPECT_EQ(answer, 100u);
    const kt::Playback playback = plugin.playToEnd(stream);
    EXPECT_TRUE(playback.ended);
    EXPECT_EQ(playback.frames(), 3000u) << "the nested calls left the stream as it was";
    plugin.client().closeStream(stream);
    EXPECT_TRUE(plugin.closeAndCheck());
}

}  // namespace
