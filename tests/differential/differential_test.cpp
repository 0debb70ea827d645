// The project's libFLAC against the distribution's unchanged one: the same
// bytes through each, under the same calls, must give the same trace
// (samples, frame headers, metadata, error statuses in their order, seek
// results, states and positions). Over a table of fixtures, sound and
// damaged, the fuzz seed corpora and the inputs fuzz runs found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/seed_corpus.h"
#include "tests/differential/decoder_trace.h"
#include "tests/differential/side_channel_frames.h"
#include "tests/fixtures/fixtures.h"
#include "tests/support/directory_files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using differential::Bytes;
using differential::MetadataFilter;
using differential::Operation;
using differential::Script;
using differential::Step;

constexpr Operation kAll{Step::UntilEndOfStream};
constexpr Operation kMetadata{Step::UntilEndOfMetadata};
constexpr Operation kSingle{Step::Single};
constexpr Operation seekTo(uint32_t fraction1024, int64_t offset = 0) { return {Step::Seek, fraction1024, offset}; }

struct NamedScript {
    const char* name;
    Script script;
};

// The calls every stream goes through; read and seek failures at places
// that depend on the stream's length.
std::vector<NamedScript> scriptsFor(uint64_t size) {
    std::vector<NamedScript> scripts;
    scripts.push_back({"whole", {}});
    scripts.push_back({"unseekable-small-reads",
                       {.seekable = false, .metadata = MetadataFilter::Default, .readSizes = {1, 7, 3, 1000, 2},
                        .operations = {kMetadata, kSingle, kSingle, kAll}}});
    // Into the middle, back to the start, to the last sample, to the
    // stated total (an error) and on after a flush, to samples near block
    // boundaries, and backwards.
    scripts.push_back({"seeks",
                       {.operations = {kMetadata, seekTo(512), kSingle, seekTo(0), kSingle, seekTo(1024, -1), kSingle,
                                       seekTo(1024), {Step::Flush}, seekTo(0, 4095), kSingle, seekTo(0, 4097), kSingle,
                                       seekTo(256, 1), seekTo(100), kAll}}});
    scripts.push_back({"seeks-without-length",
                       {.lengthKnown = false, .md5Checking = false, .readSizes = {4096, 5},
                        .operations = {seekTo(768), kSingle, seekTo(3), seekTo(1000), kAll}}});
    scripts.push_back({"seeks-with-small-reads",
                       {.readSizes = {1, 2, 9}, .operations = {seekTo(900), kSingle, seekTo(40), kAll}}});
    scripts.push_back({"read-aborts-midway",
                       {.readFailsAt = size / 2, .operations = {kAll, kSingle, seekTo(10), kAll}}});
    scripts.push_back({"read-ends-early",
                       {.readFailsAt = size * 2 / 3, .readFailureIsEnd = true, .operations = {kAll, seekTo(512), kAll}}});
    scripts.push_back({"read-aborts-in-metadata", {.readFailsAt = 60, .operations = {kMetadata, kAll}}});
    scripts.push_back({"first-seek-fails",
                       {.seekFailsFrom = 0,
                        .operations = {kMetadata, seekTo(512), kSingle, {Step::Flush}, kSingle, {Step::Reset}, kAll}}});
    scripts.push_back({"later-seeks-fail", {.seekFailsFrom = 3, .operations = {seekTo(700), seekTo(300), seekTo(600), kAll}}});
    scripts.push_back({"skips-and-write-abort",
                       {.md5Checking = false, .metadata = MetadataFilter::IgnoreAll, .writeAbortsAt = 3,
                        .operations = {kMetadata, {Step::Skip}, {Step::Skip}, kSingle, kAll, kSingle, {Step::Flush},
                                       kAll, {Step::Reset}, kAll}}});
    scripts.push_back({"comments-only-and-reset",
                       {.metadata = MetadataFilter::CommentsOnly,
                        .operations = {kSingle, {Step::Reset}, kMetadata, {Step::Skip}, kAll, {Step::Reset}, kAll}}});
    return scripts;
}

// Runs every script over the bytes; fails with the first difference.
void expectSameTraces(const Bytes& bytes, const std::string& what) {
    for (const auto& [name, script] : scriptsFor(bytes.size())) {
        const auto difference = differential::compareBuilds(bytes, script, differential::plantedSampleChange());
        EXPECT_FALSE(difference) << what << ", script " << name << ": " << *difference;
    }
}

fixtures::FlacSpec spec(uint32_t rate, uint32_t channels, uint32_t bits, uint64_t frames, uint32_t block) {
    return {.sampleRate = rate, .channels = channels, .bitsPerSample = bits, .frames = frames, .blockSize = block};
}

struct Fixture {
    std::string name;
    std::function<void(const std::string& path)> write;
};

void addSpec(std::vector<Fixture>& table, std::string name, fixtures::FlacSpec s,
             std::function<void(const fixtures::FlacFile&)> damage = {}) {
    table.push_back({std::move(name), [s, damage](const std::string& path) {
                         const auto file = fixtures::writeFlac(path, s);
                         if (damage) damage(file);
                     }});
}

std::vector<Fixture> fixtureTable() {
    using fixtures::SignalKind;
    std::vector<Fixture> table;
    // Depths, from the shallowest libFLAC writes to 32 bits (whose side
    // channel needs 33).
    for (uint32_t bits : {4u, 8u, 12u, 16u, 20u, 24u, 32u}) {
        addSpec(table, "depth-" + std::to_string(bits), spec(44100, 2, bits, 20000, 4096));
        auto noisy = spec(44100, 2, bits, 5000, 1152);
        noisy.signal = SignalKind::Extremes;
        addSpec(table, "extremes-" + std::to_string(bits), noisy);
    }
    auto noise32 = spec(48000, 2, 32, 6000, 2048);
    noise32.signal = SignalKind::Noise;
    addSpec(table, "noise-32", noise32);
    // Every compression level: fixed and LPC predictors of every order,
    // rice partitions and escape codes.
    for (uint32_t level = 0; level <= 8; ++level) {
        auto s = spec(44100, 2, 16, 30000, 4096);
        s.compressionLevel = level;
        addSpec(table, "level-" + std::to_string(level), s);
        auto deep = spec(96000, 2, 24, 30000, 4096);
        deep.compressionLevel = level;
        addSpec(table, "level-" + std::to_string(level) + "-24bit", deep);
    }
    for (uint32_t channels = 1; channels <= 8; ++channels) {
        auto s = spec(22050, channels, 16, 9000, 2048);
        s.compressionLevel = 8;
        addSpec(table, "channels-" + std::to_string(channels), s);
    }
    addSpec(table, "mono-24bit-96k", spec(96000, 1, 24, 20000, 4096));
    for (uint32_t block : {16u, 192u, 576u, 1152u, 4608u, 16384u}) {
        addSpec(table, "block-" + std::to_string(block), spec(44100, 2, 16, 40000, block));
    }
    for (auto [name, signal] : {std::pair{"silence", SignalKind::Silence}, {"noise", SignalKind::Noise},
                                {"one-step-sine", SignalKind::OneStepSine}, {"wasted-bits", SignalKind::MusicLowBitsZero},
                                {"music-then-silence", SignalKind::MusicThenSilence}}) {
        for (uint32_t bits : {16u, 24u}) {
            auto s = spec(48000, 2, bits, 60000, 4096);
            s.signal = signal;
            addSpec(table, std::string(name) + "-" + std::to_string(bits), s);
        }
    }
    // Variable block sizes, written by hand; rates and lengths libFLAC
    // codes in the frame header's tail.
    auto variable = spec(44100, 2, 16, 12000, 0);
    variable.blockSizes = {1000, 17, 4608, 256};
    addSpec(table, "variable-blocks", variable);
    for (uint32_t rate : {8000u, 11025u, 37800u, 192000u, 655350u, 1000u}) {
        addSpec(table, "rate-" + std::to_string(rate), spec(rate, 2, 16, 6000, 1024));
    }
    // Metadata and seeking aids.
    auto tagged = spec(44100, 2, 16, 44100 * 3, 4096);
    tagged.seekTable = true;
    tagged.comments = {"TITLE=Song", "ARTIST=Band", std::string("ALBUM=in\0side", 13), "NOEQUALS"};
    tagged.paddingBytes = 100;
    tagged.pictureBytes = 300;
    addSpec(table, "tagged-seektable-picture", tagged);
    auto unstated = spec(8000, 2, 16, 8000 * 3, 1024);
    unstated.stateTotalSamples = false;
    addSpec(table, "total-unstated", unstated);
    auto noComment = spec(44100, 1, 8, 9000, 1152);
    noComment.vorbisComment = false;
    addSpec(table, "no-comment-8bit", noComment);
    // The flac program's own encoding.
    for (uint32_t level : {5u, 8u}) {
        auto s = spec(44100, 2, 16, 44100 * 2, 4096);
        s.compressionLevel = level;
        s.seekTable = true;
        table.push_back({"program-" + std::to_string(level), [s](const std::string& path) {
                             fixtures::writeFlacWithProgram(path, s);
                         }});
    }
    auto deepProgram = spec(96000, 2, 24, 96000 * 2, 4096);
    deepProgram.compressionLevel = 8;
    table.push_back({"program-24bit-96k", [deepProgram](const std::string& path) {
                         fixtures::writeFlacWithProgram(path, deepProgram);
                     }});
    // Damage: each of the decoder's error statuses and its recoveries.
    const auto base = spec(44100, 2, 16, 44100, 4096);
    addSpec(table, "flipped-frame-1", base, [](const auto& f) { fixtures::flipInFrame(f, 1); });
    addSpec(table, "flipped-sync", base, [](const auto& f) { fixtures::flipBytes(f.path, f.frames[2].offset + 1, 1, 0x01); });
    addSpec(table, "flipped-header", base, [](const auto& f) { fixtures::flipBytes(f.path, f.frames[3].offset + 2, 1, 0x40); });
    addSpec(table, "flipped-header-crc", base, [](const auto& f) { fixtures::flipBytes(f.path, f.frames[3].offset + 5, 1, 0x01); });
    addSpec(table, "broken-crc", base, [](const auto& f) { fixtures::breakFrameCrc(f, 4); });
    addSpec(table, "frames-removed", base, [](const auto& f) { fixtures::removeFrames(f, {2, 3, 7}); });
    addSpec(table, "truncated-mid-frame", base, [](const auto& f) { fixtures::truncateFile(f.path, f.size - f.size / 3); });
    addSpec(table, "truncated-in-metadata", base, [](const auto& f) { fixtures::truncateFile(f.path, 50); });
    addSpec(table, "id3v2", base, [](const auto& f) { fixtures::prependId3v2(f.path, 64); });
    addSpec(table, "garbage-before", base, [](const auto& f) { fixtures::prependGarbage(f.path, 300); });
    addSpec(table, "no-streaminfo", base, [](const auto& f) { fixtures::dropStreamInfo(f.path); });
    addSpec(table, "streaminfo-bits-lie", base, [](const auto& f) { fixtures::lieInStreamInfo(f.path, {.bitsPerSample = 24}); });
    addSpec(table, "streaminfo-channels-lie", base, [](const auto& f) { fixtures::lieInStreamInfo(f.path, {.channels = 1}); });
    addSpec(table, "streaminfo-blocks-lie", base,
            [](const auto& f) { fixtures::lieInStreamInfo(f.path, {.minBlockSize = 16, .maxBlockSize = 1024}); });
    addSpec(table, "streaminfo-total-lie", base, [](const auto& f) { fixtures::lieInStreamInfo(f.path, {.totalSamples = 1000000}); });
    addSpec(table, "many-flips", spec(44100, 2, 24, 44100, 1152), [](const auto& f) {
        for (size_t i = 1; i < f.frames.size(); i += 3) fixtures::flipBytes(f.path, f.frames[i].offset + f.frames[i].size / 3, 4, 0x5A);
    });
    // Frames that pass their CRC and undo to samples beyond their depth.
    for (uint32_t bits : {8u, 16u, 24u}) {
        table.push_back({"beyond-depth-" + std::to_string(bits),
                         [bits](const std::string& path) { differential::writeSideChannelStream(path, bits); }});
    }
    for (const auto& gap : fixtures::gapStreams()) {
        table.push_back({std::string("gap-") + gap.name, [&gap](const std::string& path) { fixtures::writeGapStream(path, gap); }});
    }
    return table;
}

// A failing case names its fixture.
void PrintTo(const Fixture& fixture, std::ostream* out) { *out << fixture.name; }

class Fixtures : public ::testing::TestWithParam<Fixture> {};

TEST_P(Fixtures, SameTraceInBothBuilds) {
    kt::TempDir dir;
    const std::string path = dir.path("fixture.flac");
    GetParam().write(path);
    expectSameTraces(fixtures::readFile(path), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Differential, Fixtures, ::testing::ValuesIn(fixtureTable()),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The stream seeds of the fuzz targets, every input runs of the play,
// examine and differential targets found, and the inputs kept in
// tests/differential/inputs (each a stream and the differential target's
// control bytes, named after the path it reaches): under the scripts above
// and under the differential target's own reading of the input.
// rice-code-reaching-the-tail-word has rice codes straddling the bit
// reader's last whole word; the differential target found it against a
// rice fast path that also took codes running into the partial tail word,
// which then read past its data. No fixture reaches that path.
TEST(DifferentialCorpus, SameTraceInBothBuilds) {
    kt::TempDir seeds;
    fuzz::writeSeedCorpora(seeds.root());
    std::vector<fs::path> inputs;
    for (const char* target : {"play", "examine"}) {
        for (const auto& file : kt::filesIn(fs::path(seeds.root()) / target)) inputs.push_back(file);
    }
    for (const char* target : {"play", "examine", "differential"}) {
        for (const auto& file : kt::filesIn(fs::path(KESTREL_FUZZ_INPUTS) / target)) inputs.push_back(file);
    }
    for (const auto& file : kt::filesIn(KESTREL_DIFFERENTIAL_INPUTS)) inputs.push_back(file);
    ASSERT_FALSE(inputs.empty());
    for (const fs::path& input : inputs) {
        const Bytes bytes = fixtures::readFile(input.string());
        expectSameTraces(bytes, input.string());
        const size_t control = std::min<size_t>(bytes.size(), 8);
        const Bytes stream(bytes.begin(), bytes.end() - control);
        const auto difference = differential::compareBuilds(
            stream, differential::scriptFromControl(bytes.data() + stream.size(), control, stream.size()),
            differential::plantedSampleChange());
        EXPECT_FALSE(difference) << input << ", its own control bytes: " << *difference;
    }
}

// The streams beyond their depth do what they are for: the unchanged
// libFLAC reports each frame that undoes past the range (six pairs in 16
// places) and delivers each that reaches its ends exactly (five pairs; the
// frames it writes in place of the refused ones are not VERBATIM).
TEST(DifferentialFixtures, BeyondDepthFramesAreRefusedOneByOne) {
    kt::TempDir dir;
    for (uint32_t bits : {8u, 16u, 24u}) {
        differential::writeSideChannelStream(dir.path("beyond.flac"), bits);
        const auto trace = differential::reference::trace(fixtures::readFile(dir.path("beyond.flac")), {});
        size_t errors = 0, frames = 0;
        for (const auto& event : trace) {
            errors += event.what.starts_with("error 2 ");  // FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH
            frames += event.what.starts_with("frame ") && event.what.find(" subframe0=1/") != std::string::npos;
        }
        EXPECT_EQ(errors, 6u * 16) << bits;
        EXPECT_EQ(frames, 5u * 16) << bits;
    }
}

// The check itself: a one-sample change in the project's trace is found
// and located, in a sound stream and in a damaged one.
TEST(DifferentialCheck, FindsAndLocatesAOneSampleChange) {
    kt::TempDir dir;
    for (const bool damaged : {false, true}) {
        const auto file = fixtures::writeFlac(dir.path("plant.flac"), spec(44100, 2, 16, 20000, 4096));
        if (damaged) fixtures::flipInFrame(file, 3);
        const Bytes bytes = fixtures::readFile(file.path);
        for (const auto& [name, script] : scriptsFor(bytes.size())) {
            if (std::string(name) == "read-aborts-in-metadata") continue;  // no frame is decoded
            const auto difference = differential::compareBuilds(bytes, script, true);
            ASSERT_TRUE(difference) << name;
            EXPECT_NE(difference->find("first differing sample: 0 of the frame"), std::string::npos) << *difference;
        }
    }
}

}  // namespace
