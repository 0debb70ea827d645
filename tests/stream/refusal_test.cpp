// Files OpenStream refuses: the answer is 0 and nothing the attempt took
// (memory, the file, the decoder) is left behind.
#include <gtest/gtest.h>

#include <functional>

#include "tests/fixtures/fixtures.h"
#include "tests/stream/stream_test_helpers.h"

namespace {

fixtures::FlacSpec playable() {
    fixtures::FlacSpec spec;
    spec.frames = 5000;
    spec.comments = {"TITLE=Song"};
    spec.paddingBytes = 64;
    return spec;
}

// Makes the VORBIS_COMMENT block state more comments than libFLAC accepts
// (100000), so it gives up on the block and reports bad metadata.
void overstateCommentCount(const std::string& path) {
    auto bytes = fixtures::readFile(path);
    for (const auto& block : fixtures::metadataBlocks(bytes)) {
        if (block.type != static_cast<uint8_t>(fixtures::BlockType::VorbisComment)) continue;
        uint8_t* body = bytes.data() + block.headerOffset + 4;
        const uint32_t vendorLength = body[0] | (body[1] << 8) | (body[2] << 16) | (uint32_t{body[3]} << 24);
        uint8_t* count = body + 4 + vendorLength;
        const uint32_t tooMany = 200000;
        for (int i = 0; i < 4; ++i) count[i] = static_cast<uint8_t>(tooMany >> (8 * i));
    }
    fixtures::writeFile(path, bytes);
}

struct RefusalCase {
    const char* name;
    // Writes the file to refuse at the path it is given.
    std::function<void(const std::string&)> make;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

void writeBytes(const std::string& path, std::vector<uint8_t> bytes) { fixtures::writeFile(path, bytes); }

fixtures::FlacFile writePlayable(const std::string& path, uint32_t channels = 2) {
    fixtures::FlacSpec spec = playable();
    spec.channels = channels;
    return fixtures::writeFlac(path, spec);
}

const RefusalCase kRefusals[] = {
    {"missing_file", [](const std::string&) {}},
    {"empty_file", [](const std::string& p) { writeBytes(p, {}); }},
    {"three_bytes_of_the_marker", [](const std::string& p) { writeBytes(p, {'f', 'L', 'a'}); }},
    {"marker_only", [](const std::string& p) { writeBytes(p, {'f', 'L', 'a', 'C'}); }},
    {"marker_in_wrong_case", [](const std::string& p) {
         writePlayable(p);
         fixtures::flipBytes(p, 0, 1, 0x20);  // "FLaC"
     }},
    {"garbage_before_the_marker", [](const std::string& p) {
         writePlayable(p);
         fixtures::prependGarbage(p, 100);
     }},
    {"id3v2_tag_before_the_marker", [](const std::string& p) {
         writePlayable(p);
         fixtures::prependId3v2(p);
     }},
    {"three_channels", [](const std::string& p) { writePlayable(p, 3); }},
    {"eight_channels", [](const std::string& p) { writePlayable(p, 8); }},
    {"streaminfo_claims_three_channels", [](const std::string& p) {
         writePlayable(p);
         fixtures::StreamInfoLie lie;
         lie.channels = 3;
         fixtures::lieInStreamInfo(p, lie);
     }},
    {"no_streaminfo", [](const std::string& p) {
         writePlayable(p);
         fixtures::dropStreamInfo(p);
     }},
    {"bad_metadata_block", [](const std::string& p) {
         writePlayable(p);
         overstateCommentCount(p);
     }},
    {"truncated_inside_streaminfo", [](const std::string& p) {
         writePlayable(p);
         fixtures::truncateFile(p, 4 + 4 + 20);
     }},
};

class Refusal : public testing::TestWithParam<RefusalCase> {
protected:
    kt::TempDir scratch;
    kt::PluginHost plugin;
};

TEST_P(Refusal, AnswersZeroAndReleasesEverything) {
    const std::string path = scratch.path("refused.flac");
    GetParam().make(path);
    plugin.system().memory().setGarbage(0xA5);
    EXPECT_EQ(plugin.openStream(path), 0u);
    EXPECT_EQ(plugin.openStream(path, stream_test::withoutHook()), 0u);
    EXPECT_EQ(plugin.messages().size(), 0u);
    EXPECT_TRUE(plugin.nothingLeft());
}

INSTANTIATE_TEST_SUITE_P(Files, Refusal, testing::ValuesIn(kRefusals),
                         stream_test::caseName<RefusalCase>);

// A dos call of opening failing refuses a good file: without the
// examination there is no size, without the four bytes no marker, and
// without the seek back libFLAC would not start at the file's beginning.
struct DosFailureCase {
    const char* name;
    sim::DosOp op;
};
void PrintTo(const DosFailureCase& c, std::ostream* os) { *os << c.name; }

const DosFailureCase kDosFailures[] = {
    {"open", sim::DosOp::Open},
    {"examination", sim::DosOp::ExamineFH64},
    {"marker_read", sim::DosOp::Read},
    {"seek_back", sim::DosOp::Seek64},
};

class DosFailureAtOpening : public testing::TestWithParam<DosFailureCase> {
protected:
    kt::TempDir scratch;
    kt::PluginHost plugin;
};

TEST_P(DosFailureAtOpening, RefusesAndReleasesEverything) {
    const auto file = writePlayable(scratch.path("good.flac"));
    plugin.system().dos().failCall(GetParam().op, 1);
    EXPECT_EQ(plugin.openStream(file.path), 0u);
    EXPECT_TRUE(plugin.messages().empty());
    EXPECT_TRUE(plugin.nothingLeft());
    plugin.system().dos().clearFailures();
    const uint32_t handle = plugin.openStream(file.path);
    EXPECT_NE(handle, 0u) << "the same file opens once dos works";
    plugin.client().closeStream(handle);
}

INSTANTIATE_TEST_SUITE_P(Calls, DosFailureAtOpening, testing::ValuesIn(kDosFailures),
                         stream_test::caseName<DosFailureCase>);

// The same files without their damage open, so each refusal above is for
// the reason its name gives.
TEST(RefusalControl, TheUndamagedFilesOpen) {
    kt::TempDir scratch;
    kt::PluginHost plugin;
    for (uint32_t channels : {1u, 2u}) {
        const auto file = writePlayable(scratch.path("ok.flac"), channels);
        const uint32_t handle = plugin.openStream(file.path, stream_test::withoutHook());
        ASSERT_NE(handle, 0u) << channels << " channels";
        plugin.client().closeStream(handle);
    }
    EXPECT_TRUE(plugin.nothingLeft());
}

}  // namespace
