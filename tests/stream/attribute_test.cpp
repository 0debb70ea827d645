// GetAttribute for every identifier the host may ask, and the addresses it
// answers.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/fixtures/fixtures.h"
#include "tests/stream/stream_test_helpers.h"

namespace {

// Opens streams on a generated FLAC file and asks the plugin for attributes by identifier. An
// answer is a plain 32-bit value that may be a number or an address, so the tests turn it into a
// pointer where text or a 64-bit size is expected. The constructor writes the file before each
// test, and the tests close the handles they open.
class Attribute : public testing::Test {
protected:
    Attribute() {
        fixtures::FlacSpec spec;
        spec.frames = 3000;
        file = fixtures::writeFlac(scratch.path("a.flac"), spec);
    }
    uint32_t get(uint32_t handle, uint32_t identifier) { return plugin.client().getAttribute(handle, identifier); }

    // Declared first and so destroyed last, which keeps the directory in place until plugin is
    // gone.
    kt::TempDir scratch;
    kt::PluginHost plugin;
    fixtures::FlacFile file;
};

TEST_F(Attribute, EveryIdentifier) {
    const uint32_t handle = plugin.openStream(file.path);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(get(handle, host::AttrPosition), 0u) << "right after opening";
    EXPECT_STREQ(abi::pointerAt<const char>(get(handle, host::AttrFormatName)), "FLAC");
    // The answer is the address of the size, not the size: it lies 8 bytes into the handle.
    EXPECT_EQ(get(handle, host::AttrFileSize), handle + 8);
    EXPECT_EQ(get(handle, host::AttrHundred), 100u);
    // Unknown identifiers answer zero, including neighbours of the known range and the extremes of
    // 32 bits.
    for (uint32_t identifier : {0x80080104u, 0x80080105u, 0x80080106u, 0x80080107u, 0x800800FFu, 0u,
                                0x7FFFFFFFu, 0xFFFFFFFFu, 0x80080001u, 0x80090001u})
        EXPECT_EQ(get(handle, identifier), 0u) << std::hex << identifier;
    plugin.client().closeStream(handle);
}

TEST_F(Attribute, FileSizeReadsAsOneBigEndianValueInsideTheHandle) {
    const uint32_t handle = plugin.openStream(file.path, stream_test::withoutHook());
    ASSERT_NE(handle, 0u);
    const uint32_t address = get(handle, host::AttrFileSize);
    EXPECT_GE(address, handle);
    // The value is 8 bytes long, so its end, not just its start, must lie within the handle.
    EXPECT_LE(address + 8, handle + sizeof(StreamHandle));
    EXPECT_EQ(abi::loadBig64(abi::pointerAt<const void>(address)), file.size);
    plugin.client().closeStream(handle);
}

TEST_F(Attribute, FormatNameIsOneCopyForEveryStream) {
    const uint32_t first = plugin.openStream(file.path, stream_test::withoutHook());
    const uint32_t second = plugin.openStream(file.path);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    const uint32_t name = get(first, host::AttrFormatName);
    // Equal addresses, not merely equal text, show that streams opened with and without the hook
    // share one string.
    EXPECT_EQ(get(second, host::AttrFormatName), name);
    // Five bytes take in the terminating zero.
    EXPECT_EQ(std::memcmp(abi::pointerAt<const char>(name), "FLAC", 5), 0);
    plugin.client().closeStream(first);
    plugin.client().closeStream(second);
    EXPECT_TRUE(plugin.nothingLeft());
}

// Only the position and the file size look at the handle.
TEST_F(Attribute, AnswersThatNeedNoHandle) {
    // Handle 0 is no stream, so an answer here shows that the name does not depend on one.
    EXPECT_NE(get(0, host::AttrFormatName), 0u);
    EXPECT_EQ(get(0, host::AttrHundred), 100u);
    for (uint32_t identifier = 0x80080104u; identifier <= 0x80080107u; ++identifier)
        EXPECT_EQ(get(0, identifier), 0u);
    EXPECT_EQ(get(0, 0x800800FFu), 0u);
}

}  // namespace
