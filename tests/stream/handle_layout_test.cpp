// The StreamHandle as the host finds it after opening a known file: every
// byte of the record, the InfoBlock constants, and the length in seconds
// computed from a 64-bit sample count.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "abi/byteorder.h"
#include "tests/fixtures/fixtures.h"
#include "tests/stream/stream_test_helpers.h"

namespace {

using stream_test::handleAt;

// The numbers and texts in expected() follow from this spec, so a change here needs one there:
// 4096 returns as the block size and as the first frame's count, and 100000 / 44100 truncates to 2
// seconds.
fixtures::FlacSpec knownSpec() {
    fixtures::FlacSpec spec;
    spec.sampleRate = 44100;
    spec.channels = 2;
    spec.bitsPerSample = 16;
    spec.frames = 100000;  // 2.27 seconds
    spec.blockSize = 4096;
    spec.comments = {"TITLE=Song", "ARTIST=Band", "ALBUM=Hits", "DATE=2008"};
    return spec;
}

// Compares the handle as raw bytes with a record built by offset, so a field that moved, changed
// width or changed byte order shows even where the StreamHandle members still agree with each
// other.
class HandleLayout : public testing::Test {
protected:
    // Fresh memory full of a pattern shows any field left uncleared.
    HandleLayout() { plugin.system().memory().setGarbage(0xA5); }

    // Takes a copy, so the comparison works on one snapshot of the record whatever happens to the
    // handle afterwards.
    std::vector<uint8_t> bytesOf(uint32_t handle) {
        const auto* p = abi::pointerAt<const uint8_t>(handle);
        return {p, p + sizeof(StreamHandle)};
    }
    // The put helpers store big-endian whatever the machine running the test uses, as the record's
    // numbers are laid out.
    void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { abi::storeBig32(&b[at], v); }
    void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { abi::storeBig16(&b[at], v); }
    void put64(std::vector<uint8_t>& b, size_t at, uint64_t v) { abi::storeBig64(&b[at], v); }
    void putText(std::vector<uint8_t>& b, size_t at, const char* text) {
        std::memcpy(&b[at], text, std::strlen(text));
    }

    // The record of the known file, with the fields whose values only the
    // plug-in knows (addresses, libFLAC's read-ahead) copied from `actual`
    // after they have been checked.
    std::vector<uint8_t> expected(const fixtures::FlacFile& file, const std::vector<uint8_t>& actual,
                                  uint32_t hook, uint32_t hostValue) {
        // Starting from zeros makes each byte not set below, gaps between fields included, an
        // expected zero. Against memory filled with 0xA5, a byte the plug-in forgot to clear then
        // fails the comparison.
        std::vector<uint8_t> b(sizeof(StreamHandle), 0);
        put32(b, 0, abi::addressOf(plugin.base()));
        put64(b, 8, file.size);
        put32(b, 16, hook);
        put32(b, 20, hostValue);
        // Two 32-bit addresses side by side. A copied field compares equal to itself, so the
        // calling test has to check it separately.
        std::memcpy(&b[24], &actual[24], 8);  // playerName, copyright
        put32(b, 32, 2);                       // duration
        put32(b, 40, 44100);
        put16(b, 44, 128);
        put16(b, 46, 2);
        put16(b, 48, 2);
        put16(b, 50, 2);
        put16(b, 52, 4096);
        // The same 2 seconds as the duration at offset 32; the record holds the value twice.
        put32(b, 64, 2);                       // totalSeconds
        std::memcpy(&b[72], &actual[72], 4);  // decoder
        put16(b, 80, 1);                       // streamInfoSeen
        // The sample count takes eight bytes, so 100000 sits in the low word at offset 92 and the
        // word at 88 is zero.
        put64(b, 88, 100000);
        put32(b, 96, 44100);
        put32(b, 100, 2);
        put32(b, 104, 16);
        std::memcpy(&b[112], &actual[112], 4);  // fileHandle
        put64(b, 120, file.size);
        std::memcpy(&b[128], &actual[128], 8);  // readPosition
        // The text fields start 128 bytes apart: 156, 284, 412, 540, and 668 for the display line.
        // What follows a short text has to be zero too, up to the next field.
        putText(b, 156, "Song");
        putText(b, 284, "Band");
        putText(b, 412, "Hits");
        putText(b, 540, "2008");
        return b;
    }

    kt::TempDir scratch;
    kt::PluginHost plugin;
};

// Without a hook no frame is decoded ahead and no display line is built, so offsets 144, 148 and
// 668 keep the zeros of expected(), and no message is sent.
TEST_F(HandleLayout, EveryByteAfterOpeningWithoutHook) {
    const auto file = fixtures::writeFlac(scratch.path("known.flac"), knownSpec());
    kt::OpenOptions options = stream_test::withoutHook();
    options.hostValue = 0x12345678u;
    const uint32_t handle = plugin.openStream(file.path, options);
    ASSERT_NE(handle, 0u);
    const std::vector<uint8_t> actual = bytesOf(handle);
    const StreamHandle& h = handleAt(handle);

    // These checks cover the fields expected() copies from `actual`, which the byte comparison
    // below cannot judge.
    EXPECT_STREQ(h.info.playerName.get(), "Kestrel");
    ASSERT_NE(h.info.copyright.get(), nullptr);
    EXPECT_NE(std::strstr(h.info.copyright.get(), "the kestrel authors"), nullptr);
    EXPECT_NE(h.decoder.get(), 0u);
    EXPECT_NE(h.fileHandle.get(), 0u);
    // Greater than audioOffset - 1 means at least audioOffset: the position may stand exactly at
    // the first audio byte, or beyond it by what was read ahead, but not past the file's size.
    EXPECT_GT(h.readPosition.get(), file.audioOffset - 1) << "libFLAC has read the metadata";
    EXPECT_LE(h.readPosition.get(), file.size);
    EXPECT_EQ(actual, expected(file, actual, 0, 0x12345678u));
    EXPECT_EQ(plugin.messages().size(), 0u);
    plugin.client().closeStream(handle);
    EXPECT_TRUE(plugin.nothingLeft());
}

// The open tags by the values the host uses, and where their data lands.
TEST_F(HandleLayout, OpenTagsLandAtTheirOffsets) {
    const auto file = fixtures::writeFlac(scratch.path("known.flac"), knownSpec());
    host::TagList tags;
    tags.add(0x80080001, plugin.hook());
    tags.add(0x80080003, 0xCAFEF00Du);
    const uint32_t handle = plugin.client().openStream(file.path.c_str(), tags.items());
    ASSERT_NE(handle, 0u);
    const std::vector<uint8_t> actual = bytesOf(handle);
    // Read at raw offsets rather than through StreamHandle, so a moved member cannot hide the
    // error.
    EXPECT_EQ(abi::loadBig32(&actual[16]), abi::addressOf(plugin.hook())) << "hook at offset 16";
    EXPECT_EQ(abi::loadBig32(&actual[20]), 0xCAFEF00Du) << "hostValue at offset 20";
    EXPECT_FALSE(plugin.messages().empty()) << "the hook under 0x80080001 is notified";
    plugin.client().closeStream(handle);
    EXPECT_TRUE(plugin.nothingLeft());
}

// With a hook, opening already decodes the first frame. The record differs from the one without a
// hook in the hook address, frameBuffer, frameCount and the display line.
TEST_F(HandleLayout, WithHookTheFirstFrameWaitsAndTheDisplayLineIsBuilt) {
    const auto file = fixtures::writeFlac(scratch.path("known.flac"), knownSpec());
    const uint32_t handle = plugin.openStream(file.path);
    ASSERT_NE(handle, 0u);
    std::vector<uint8_t> actual = bytesOf(handle);
    const StreamHandle& h = handleAt(handle);
    EXPECT_NE(h.frameBuffer.get(), 0u);

    std::vector<uint8_t> want = expected(file, actual, h.hook.get(), 0);
    // The hook address in `want` came from the handle itself, so only this check shows that one
    // was stored.
    EXPECT_NE(h.hook.get(), 0u);
    std::memcpy(&want[144], &actual[144], 4);  // frameBuffer
    put32(want, 148, 4096);                     // frameCount: the first frame
    // Joined from the ARTIST and ALBUM comments; TITLE has its own field and is not part of the
    // line.
    putText(want, 668, "Band / Hits");
    EXPECT_EQ(actual, want);
    EXPECT_GT(plugin.messages().size(), 0u);
    plugin.client().closeStream(handle);
    EXPECT_TRUE(plugin.nothingLeft());
}

// Compares addresses, not texts, while both streams are open: a copy per stream would read the
// same and still fail here.
TEST_F(HandleLayout, PlayerNameAndCopyrightAreOneCopyForAllStreams) {
    const auto file = fixtures::writeFlac(scratch.path("known.flac"), knownSpec());
    const uint32_t first = plugin.openStream(file.path, stream_test::withoutHook());
    const uint32_t second = plugin.openStream(file.path, stream_test::withoutHook());
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(handleAt(first).info.playerName.address(), handleAt(second).info.playerName.address());
    EXPECT_EQ(handleAt(first).info.copyright.address(), handleAt(second).info.copyright.address());
    plugin.client().closeStream(first);
    plugin.client().closeStream(second);
    EXPECT_TRUE(plugin.nothingLeft());
}

// A stream followed by a sparse tail to just above 4 GiB: libFLAC's
// length and every end-of-input test use the full 64-bit size, while
// fileSize keeps what the 32-bit size field of the examination says.
TEST_F(HandleLayout, AFileAboveFourGiBKeepsItsFullSizeAsStreamLength) {
    const auto file = fixtures::writeFlac(scratch.path("big.flac"), knownSpec());
    // The low word alone is 12345, so a length cut to 32 bits would end the stream after 12345
    // bytes instead of looking nearly right.
    const uint64_t size = (uint64_t{1} << 32) + 12345;
    ASSERT_EQ(::truncate64(file.path.c_str(), static_cast<off64_t>(size)), 0);

    const uint32_t handle = plugin.openStream(file.path, stream_test::withoutHook());
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(handleAt(handle).streamLength.get(), size);
    EXPECT_EQ(handleAt(handle).fileSize.get(), 0x7FFFFFFFu) << "the simulated dos clamps the 32-bit size";
    plugin.client().closeStream(handle);
    EXPECT_TRUE(plugin.nothingLeft());
}

// A rate and sample count to state in STREAMINFO, and the whole seconds both duration fields must
// then hold.
struct DurationCase {
    const char* name;
    uint32_t sampleRate;
    uint64_t totalSamples;
    uint32_t duration;
};
// gtest finds this through the argument's namespace and names the case in its messages instead of
// dumping the struct's bytes.
void PrintTo(const DurationCase& c, std::ostream* os) { *os << c.name; }

// The division uses all 64 bits and the result keeps its low 32. (2^33 + 5) / 44100 is 194783,
// where the count's low word alone would give 5 / 44100 = 0. At 1 Hz, 2^36 - 1 gives 0xFFFFFFFF,
// which clamping would give as well; 2^32 + 3 gives 3, which it would not. A total of 0 gives 0
// seconds.
const DurationCase kDurations[] = {
    {"above_2_to_32_samples", 44100, (uint64_t{1} << 33) + 5, 194783},
    {"quotient_above_2_to_32_keeps_low_word", 1, (uint64_t{1} << 36) - 1, 0xFFFFFFFFu},
    {"quotient_2_to_32_plus_3", 1, (uint64_t{1} << 32) + 3, 3},
    {"truncates", 48000, 47999, 0},
    {"unstated_total", 44100, 0, 0},
};

// Inherits the garbage-filled memory, so a duration left unset would show as the pattern rather
// than as a plausible 0.
class Duration : public HandleLayout, public testing::WithParamInterface<DurationCase> {};

TEST_P(Duration, IsTheFullSampleCountOverTheRate) {
    const DurationCase& c = GetParam();
    fixtures::FlacSpec spec = knownSpec();
    spec.frames = 5000;
    const auto file = fixtures::writeFlac(scratch.path("lying.flac"), spec);
    // The file really holds 5000 frames at 44100 Hz. Only the stated rate and total are
    // overwritten, which gives counts above 2^32 without a huge file.
    fixtures::StreamInfoLie lie;
    lie.sampleRate = c.sampleRate;
    lie.totalSamples = c.totalSamples;
    fixtures::lieInStreamInfo(file.path, lie);

    const uint32_t handle = plugin.openStream(file.path, stream_test::withoutHook());
    ASSERT_NE(handle, 0u);
    const StreamHandle& h = handleAt(handle);
    EXPECT_EQ(h.totalSamples.get(), c.totalSamples);
    EXPECT_EQ(h.info.duration.get(), c.duration);
    EXPECT_EQ(h.totalSeconds.get(), c.duration);
    EXPECT_EQ(h.info.sampleRate.get(), c.sampleRate);
    plugin.client().closeStream(handle);
}

INSTANTIATE_TEST_SUITE_P(Lengths, Duration, testing::ValuesIn(kDurations),
                         stream_test::caseName<DurationCase>);

}  // namespace
