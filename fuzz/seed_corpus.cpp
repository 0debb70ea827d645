/*
 * Builds each seed stream in one scratch file, damages it where the seed asks for that, reads it
 * back and writes it out for the play and the examine target with different control bytes at its
 * end. A counter that runs on through both stream loops picks those bytes, so the place of a seed
 * in its list decides how it is opened and sought. Comment seeds take a separate path and carry no
 * control bytes.
 */
#include "fuzz/seed_corpus.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fuzz/comment_file.h"
#include "fuzz/unusual_streams.h"
#include "tests/fixtures/damage.h"
#include "tests/fixtures/file_bytes.h"
#include "tests/fixtures/flac_writer.h"

namespace {

namespace fs = std::filesystem;

// The name becomes the file name under both play and examine, so it must be unique among all
// streams. An empty damage function leaves the stream as the writer made it.
struct StreamSeed {
    const char* name;
    fixtures::FlacSpec spec;
    std::function<void(const fixtures::FlacFile&)> damage;
};

fixtures::FlacSpec shortSpec(uint32_t rate, uint32_t channels, uint32_t bits, uint64_t frames, uint32_t block) {
    return {.sampleRate = rate, .channels = channels, .bitsPerSample = bits, .frames = frames, .blockSize = block};
}

// Order matters: putting a seed in the middle shifts the control bytes of all the seeds after it,
// the unusual streams included.
std::vector<StreamSeed> streamSeeds() {
    std::vector<StreamSeed> seeds;
    auto tagged = shortSpec(1000, 2, 16, 3000, 1024);
    tagged.comments = {"TITLE=Song", "ARTIST=Band", "ALBUM=Hits", "DATE=2008"};
    tagged.seekTable = true;
    seeds.push_back({"tagged-seektable", tagged, {}});

    // 9000 frames at 4000 Hz last 2.25 s, so the seek to 2 s that this second seed gets lands
    // inside the stream.
    auto mono = shortSpec(4000, 1, 8, 9000, 576);
    mono.stateTotalSamples = false;
    mono.signal = fixtures::SignalKind::Silence;
    seeds.push_back({"mono-8bit-no-total", mono, {}});

    // The block size is passed as 0 because blockSizes gives the sizes instead.
    auto variable = shortSpec(500, 2, 24, 1000, 0);
    variable.writer = fixtures::FrameWriter::Verbatim;
    variable.blockSizes = {100, 500, 300};
    variable.signal = fixtures::SignalKind::Extremes;
    seeds.push_back({"variable-verbatim-24bit", variable, {}});

    // 9216 frames are exactly two blocks of 4608, with no short block at the end.
    auto large = shortSpec(8000, 2, 16, 9216, 4608);
    large.signal = fixtures::SignalKind::Silence;
    large.paddingBytes = 16;
    large.pictureBytes = 8;
    seeds.push_back({"block-4608-padding-picture", large, {}});

    seeds.push_back({"id3v2", shortSpec(3000, 2, 16, 3000, 1152),
                     [](const fixtures::FlacFile& f) { fixtures::prependId3v2(f.path, 32); }});
    seeds.push_back({"crc-error", shortSpec(3000, 2, 16, 3000, 1024),
                     [](const fixtures::FlacFile& f) { fixtures::flipInFrame(f, 1); }});
    // Keeps about two thirds of the file: 900 bytes would become 600.
    seeds.push_back({"truncated", shortSpec(3000, 2, 16, 3000, 1024),
                     [](const fixtures::FlacFile& f) { fixtures::truncateFile(f.path, f.size - f.size / 3); }});
    seeds.push_back({"no-streaminfo", shortSpec(3000, 2, 16, 2048, 1024),
                     [](const fixtures::FlacFile& f) { fixtures::dropStreamInfo(f.path); }});
    seeds.push_back({"three-channels", shortSpec(3000, 3, 16, 1024, 1024), {}});
    // The frames stay stereo at 3000 Hz, 3000 of them, while the header claims one channel, 48000
    // Hz and a single sample.
    seeds.push_back({"lying-streaminfo", shortSpec(3000, 2, 16, 3000, 1024), [](const fixtures::FlacFile& f) {
                         fixtures::lieInStreamInfo(f.path, {.channels = 1, .sampleRate = 48000, .totalSamples = 1});
                     }});
    return seeds;
}

// The rows go from plain entries to mixed case and longer names that contain a known one, then
// multi-byte text, malformed UTF-8, and entries without a value, without a name or without "=".
// The last row gives its length, 13, because a string built from the literal alone would stop at
// the zero byte after 8 characters.
std::vector<std::vector<std::string>> commentSeeds() {
    return {
        {"TITLE=Song", "ARTIST=Band", "ALBUM=Hits", "DATE=2008"},
        {"title=lower", "Artist=mixed", "TITLESORT=Sort", "ALBUMARTIST=Various", "DATETIME=now"},
        {"TITLE=Caf\xC3\xA9", "ARTIST=\xE2\x82\xAC\xF0\x9F\x8E\xB5", "ALBUM=\xFC\x84\x80\x80\x80\x80"},
        {"TITLE=\xC3", "ARTIST=\xE2\x82", "ALBUM=\xC0\xAF\xED\xA0\x80", "DATE=\xFE\xFF"},
        {"TITLE", "ARTIST=A=B", "DATE=", "", "ALBUM=" + std::string(200, 'x')},
        {std::string("TITLE=in\0side", 13), "ARTIST=" + std::string(130, '\xE9')},
    };
}

// Takes the stream by value, since the control bytes are appended to the copy and the caller
// writes the same stream again for the other target.
void writeSeed(const fs::path& path, std::vector<uint8_t> bytes, const std::vector<uint8_t>& control) {
    bytes.insert(bytes.end(), control.begin(), control.end());
    fixtures::writeFile(path.string(), bytes);
}

}  // namespace

namespace fuzz {

void writeSeedCorpora(const std::string& directory) {
    const fs::path root = directory;
    for (const char* target : {"play", "examine", "comments"}) fs::create_directories(root / target);

    // Lies beside the target directories, not in one, so that it is never among a target's seeds.
    const fs::path scratch = root / "scratch.flac";
    uint8_t variant = 0;
    for (const auto& seed : streamSeeds()) {
        const auto file = fixtures::writeFlac(scratch.string(), seed.spec);
        if (seed.damage) seed.damage(file);
        // Read only after the damage, which changes the file on disk and not anything held in
        // memory.
        const auto bytes = fixtures::readFile(scratch.string());
        // Seek to 1 s and back to 0, or (every other seed) to 2 s, beyond
        // the end and backwards; every other pair of seeds opens without a hook.
        const uint8_t flags = variant % 4;
        // The sixth seed, for example, has variant 5, so flags is 1 and the control bytes are 1,
        // 2, 100, 0xFF.
        const std::vector<uint8_t> play = variant % 2 == 0 ? std::vector<uint8_t>{flags, 1, 0, 0}
                                                           : std::vector<uint8_t>{flags, 2, 100, 0xFF};
        writeSeed(root / "play" / seed.name, bytes, play);
        writeSeed(root / "examine" / seed.name, bytes, {static_cast<uint8_t>(variant % 4)});
        ++variant;
    }
    // The scratch file is overwritten again here, so it can be removed only after this loop's
    // streams are made.
    for (const auto& stream : fuzz::unusualStreams(scratch.string())) {
        // With a hook and without in turn; a seek into the stream, one to
        // its start, and every other time a third into the second second.
        const uint8_t flags = variant % 4;
        writeSeed(root / "play" / stream.name, stream.bytes, {flags, 1, 0, 2});
        writeSeed(root / "examine" / stream.name, stream.bytes, {flags});
        ++variant;
    }
    fs::remove(scratch);

    // Files are numbered from 1 in row order, entries-1 to entries-6.
    int n = 0;
    for (const auto& entries : commentSeeds()) {
        const std::string input = fuzz::commentInput(entries);
        fixtures::writeFile((root / "comments" / ("entries-" + std::to_string(++n))).string(),
                            std::vector<uint8_t>(input.begin(), input.end()));
    }
}

}  // namespace fuzz
