/*
 * Describes the benchmark's FLAC files and creates those a cache directory lacks. The functions
 * near the end return BenchFile descriptions; ensureFiles() turns each into a path, skips the ones
 * already present and shares the rest among worker threads. A worker encodes a music signal
 * straight to disk, or encodes silence in memory and writes a selection of its frames. Both ways
 * feed the encoder through feedAndFinish() and publish the result through keepIfWritten(), so a
 * final name appears only for a complete file. The name alone identifies a file's content, so
 * different descriptions need different names.
 */
#include "bench/bench_files.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace bench {

namespace {

// Bump when the signal or the encoder settings change, so that old files in
// a cache are not taken for new ones.
constexpr const char* kGeneration = "g1";

// Appends the generation to the stem, so "s16-44k-mono" becomes "s16-44k-mono-g1". Fields that are
// not parameters keep BenchFile's defaults, and callers change them on the returned value.
BenchFile make(const char* stem, const char* description, uint32_t rate, uint32_t channels,
               uint32_t bits, uint32_t seconds, uint32_t blockSize) {
    BenchFile f;
    f.name = std::string(stem) + "-" + kGeneration;
    f.description = description;
    f.format = {rate, channels, bits};
    f.seconds = seconds;
    f.blockSize = blockSize;
    return f;
}

// Only a regular file counts as present. Its content is not examined, which is why the name has to
// change with the signal or the settings.
bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The metadata every file carries (tags, the optional seek table and
// picture); owned here and handed to the encoder.
class Metadata {
public:
    explicit Metadata(const BenchFile& file) {
        auto* tags = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
        addTag(tags, "TITLE", "Bench signal");
        addTag(tags, "ARTIST", "kestrel");
        addTag(tags, "ALBUM", "Benchmarks");
        addTag(tags, "DATE", "2008");
        blocks_.push_back(tags);
        if (file.seekTable) {
            // The template holds one point per ten seconds of audio: at 44,100 Hz every 441,000
            // samples, so 60 points for 600 seconds. The encoder fills in the byte offsets as it
            // writes the frames.
            auto* table = FLAC__metadata_object_new(FLAC__METADATA_TYPE_SEEKTABLE);
            FLAC__metadata_object_seektable_template_append_spaced_points_by_samples(
                table, file.format.sampleRate * 10, file.totalSamples());
            FLAC__metadata_object_seektable_template_sort(table, true);
            blocks_.push_back(table);
        }
        if (file.pictureBytes > 0) {
            auto* picture = FLAC__metadata_object_new(FLAC__METADATA_TYPE_PICTURE);
            std::vector<FLAC__byte> data(file.pictureBytes);
            // A fixed seed gives the same bytes on every run. The top byte of each 32-bit state is
            // used because the low bits of such a generator repeat after short periods; the first
            // state is 1015568748, which yields the byte 60.
            uint32_t x = 1;
            for (auto& b : data) {
                x = x * 1664525u + 1013904223u;
                b = static_cast<FLAC__byte>(x >> 24);
            }
            picture->data.picture.type = FLAC__STREAM_METADATA_PICTURE_TYPE_FRONT_COVER;
            char mime[] = "image/jpeg";
            // The final true makes libFLAC copy the string, and likewise the data below, so both
            // local buffers may go out of scope while the block lives on.
            FLAC__metadata_object_picture_set_mime_type(picture, mime, true);
            FLAC__metadata_object_picture_set_data(picture, data.data(), file.pictureBytes, true);
            picture->data.picture.width = 1000;
            picture->data.picture.height = 1000;
            picture->data.picture.depth = 24;
            blocks_.push_back(picture);
        }
    }
    ~Metadata() {
        for (auto* b : blocks_) FLAC__metadata_object_delete(b);
    }
    // The blocks are owned through raw pointers, so a copy would delete them twice.
    Metadata(const Metadata&) = delete;
    Metadata& operator=(const Metadata&) = delete;
    std::vector<FLAC__StreamMetadata*>& blocks() { return blocks_; }

private:
    static void addTag(FLAC__StreamMetadata* tags, const char* name, const char* value) {
        FLAC__StreamMetadata_VorbisComment_Entry entry;
        if (FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, name, value))
            FLAC__metadata_object_vorbiscomment_append_comment(tags, entry, false);  // takes the entry
    }
    std::vector<FLAC__StreamMetadata*> blocks_;
};

// The encoder's settings for `file`, with its metadata (which must
// outlive the encoding).
void configure(FLAC__StreamEncoder* encoder, const BenchFile& file, Metadata& metadata) {
    // These setters take effect only before the encoder is initialised, so both encoding functions
    // call configure() ahead of their init call.
    FLAC__stream_encoder_set_channels(encoder, file.format.channels);
    FLAC__stream_encoder_set_bits_per_sample(encoder, file.format.bitsPerSample);
    FLAC__stream_encoder_set_sample_rate(encoder, file.format.sampleRate);
    FLAC__stream_encoder_set_compression_level(encoder, file.compressionLevel);
    FLAC__stream_encoder_set_blocksize(encoder, file.blockSize);
    FLAC__stream_encoder_set_total_samples_estimate(encoder, file.totalSamples());
    FLAC__stream_encoder_set_metadata(encoder, metadata.blocks().data(),
                                      static_cast<uint32_t>(metadata.blocks().size()));
}

// A file is written under a temporary name and renamed when it is whole.
bool keepIfWritten(const std::string& partial, const std::string& path, bool written) {
    // An interrupted run can leave a ".partial" file behind, but exists() never looks for that
    // name, so the file is made again next time. A failed encoding or rename removes it.
    bool ok = written && std::rename(partial.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(partial.c_str());
    return ok;
}

// Unless the encoder failed already (`ok` false), gives it `total` sample
// instants, at most `chunk` at a time, from `samples(n)` (interleaved);
// then finishes and deletes it. Answers whether all of it went well.
bool feedAndFinish(FLAC__StreamEncoder* encoder, bool ok, uint64_t total, uint32_t chunk,
                   const std::function<const int32_t*(uint32_t)>& samples) {
    for (uint64_t done = 0; ok && done < total;) {
        // The last request is whatever remains: 2,646,000 instants in chunks of 65,536 make 40
        // full chunks and one of 24,560. `samples` must return at least n values for each channel.
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(total - done, chunk));
        ok = FLAC__stream_encoder_process_interleaved(encoder, samples(n), n);
        done += n;
    }
    // Finish stands on the left of && so that it runs even after a failure. It flushes the last
    // block, so its own result counts towards success too.
    ok = FLAC__stream_encoder_finish(encoder) && ok;
    FLAC__stream_encoder_delete(encoder);
    return ok;
}

bool encode(const std::string& path, const BenchFile& file) {
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    if (!encoder) return false;
    Metadata metadata(file);
    configure(encoder, file, metadata);
    const std::string partial = path + ".partial";
    bool ok = FLAC__stream_encoder_init_file(encoder, partial.c_str(), nullptr, nullptr) ==
              FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    MusicSignal signal(file.format);
    std::vector<int32_t> chunk;
    // The data pointer is fetched after every next(), because refilling the vector may move its
    // storage. The metadata stays alive throughout, as feedAndFinish() deletes the encoder before
    // this function returns.
    ok = feedAndFinish(encoder, ok, file.totalSamples(), 65536, [&](uint32_t n) {
        signal.next(n, chunk);
        return chunk.data();
    });
    return keepIfWritten(partial, path, ok);
}

// libFLAC's stream encoder writes each frame with one call of its write
// callback, and the metadata before them; without a seek callback it
// leaves STREAMINFO as first written, with the stated total.
struct EncodedStream {
    std::vector<FLAC__byte> head;                 // "fLaC" and the metadata
    std::vector<std::vector<FLAC__byte>> frames;  // each audio frame's bytes
};

FLAC__StreamEncoderWriteStatus collect(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                       uint32_t samples, uint32_t, void* clientData) {
    auto* stream = static_cast<EncodedStream*>(clientData);
    // libFLAC reports zero samples for metadata writes. The second condition keeps anything that
    // follows the first audio frame out of the head.
    if (samples == 0 && stream->frames.empty())
        stream->head.insert(stream->head.end(), buffer, buffer + bytes);
    else
        stream->frames.emplace_back(buffer, buffer + bytes);
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

// Silence with frames cut out: encoded in memory, then the metadata and
// the kept frames (the first and then one after each `framesCutPerKept`)
// written out.
bool encodeSilenceWithCuts(const std::string& path, const BenchFile& file) {
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    if (!encoder) return false;
    Metadata metadata(file);
    configure(encoder, file, metadata);
    // Frames of 65,535 above 48 kHz are outside the streamable subset.
    FLAC__stream_encoder_set_streamable_subset(encoder, false);
    EncodedStream stream;
    bool ok = FLAC__stream_encoder_init_stream(encoder, collect, nullptr, nullptr, nullptr, &stream) ==
              FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    // One block of zeros serves every request, since no request exceeds blockSize instants. For
    // 65,535 instants in stereo it holds 131,070 values.
    const std::vector<int32_t> silence(size_t{file.blockSize} * file.format.channels, 0);
    ok = feedAndFinish(encoder, ok, file.totalSamples(), file.blockSize, [&](uint32_t) { return silence.data(); });
    // Nothing has been written to disk yet, so there is no partial file to remove.
    if (!ok) return false;
    const std::string partial = path + ".partial";
    FILE* out = std::fopen(partial.c_str(), "wb");
    if (!out) return false;
    ok = std::fwrite(stream.head.data(), 1, stream.head.size(), out) == stream.head.size();
    // With 50 frames cut per kept one the step is 51: of 1990 frames, indexes 0, 51, 102 and so on
    // up to 1989 are written, 40 in all. With none cut the step is 1 and every frame is kept.
    for (size_t i = 0; ok && i < stream.frames.size(); i += file.framesCutPerKept + 1)
        ok = std::fwrite(stream.frames[i].data(), 1, stream.frames[i].size(), out) == stream.frames[i].size();
    // The file is closed even after a failed write, and a failed close counts as failure because
    // buffered bytes may only reach the disk then.
    ok = std::fclose(out) == 0 && ok;
    return keepIfWritten(partial, path, ok);
}

}  // namespace

// noSeekTableFile() copies the first entry, so its place in the list matters.
std::vector<BenchFile> playbackFiles() {
    return {
        make("s16-44k-stereo-b4096", "16-bit stereo 44.1 kHz, block 4096", 44100, 2, 16, 600, 4096),
        make("s16-44k-stereo-b1152", "16-bit stereo 44.1 kHz, block 1152", 44100, 2, 16, 600, 1152),
        make("s24-96k-stereo", "24-bit stereo 96 kHz, block 4096", 96000, 2, 24, 600, 4096),
        make("s16-44k-mono", "16-bit mono 44.1 kHz, block 4096", 44100, 1, 16, 600, 4096),
    };
}

BenchFile shortFile() {
    return make("s16-44k-stereo-1min", "1 minute, 16-bit stereo", 44100, 2, 16, 60, 4096);
}

BenchFile longFile() {
    return make("s16-44k-stereo-60min", "60 minutes, 16-bit stereo", 44100, 2, 16, 3600, 4096);
}

BenchFile pictureFile() {
    BenchFile f = make("s16-44k-stereo-1min-picture", "1 minute with a 1 MB picture", 44100, 2, 16, 60, 4096);
    f.pictureBytes = 1 << 20;
    return f;
}

BenchFile noSeekTableFile() {
    BenchFile f = playbackFiles().front();
    // Built without make(), so the generation is added by hand. With the original name,
    // ensureFiles() would accept the file that has a seek table.
    f.name = "s16-44k-stereo-b4096-noseektable-" + std::string(kGeneration);
    f.description += ", no seek table";
    f.seekTable = false;
    return f;
}

BenchFile threeMinuteFile() {
    return make("s16-44k-stereo-3min", "3 minutes, 16-bit stereo 44.1 kHz, block 4096", 44100, 2, 16, 180, 4096);
}

// 199 s in 1990 frames, so that the gap stream (the first frame, then 39
// times 50 cut out and one kept) ends on the stream's last frame.
BenchFile plainSilenceFile() {
    BenchFile f = make("silence-655k-b65535", "silence, every frame kept", 655350, 2, 16, 199, 65535);
    // This stream is written without a seek callback, so the encoder could not go back to fill in
    // a table, and cutting frames would shift its offsets.
    f.seekTable = false;
    f.silent = true;
    return f;
}

BenchFile gapStressFile() {
    BenchFile f = plainSilenceFile();
    f.name = "silence-655k-b65535-gap50-" + std::string(kGeneration);
    f.description = "50 silent frames filled before each frame";
    f.framesCutPerKept = 50;
    return f;
}

std::vector<BenchFile> yardstickFiles() {
    auto level8 = make("s16-44k-stereo-l8-2min", "16-bit stereo 44.1 kHz, level 8", 44100, 2, 16, 120, 4096);
    level8.compressionLevel = 8;
    return {
        make("s16-44k-stereo-2min", "16-bit stereo 44.1 kHz, level 5", 44100, 2, 16, 120, 4096),
        level8,
        make("s24-96k-stereo-2min", "24-bit stereo 96 kHz", 96000, 2, 24, 120, 4096),
        make("s16-44k-mono-2min", "16-bit mono 44.1 kHz", 44100, 1, 16, 120, 4096),
        make("s16-44k-stereo-b1152-2min", "16-bit stereo 44.1 kHz, block 1152", 44100, 2, 16, 120, 1152),
        make("s8-44k-stereo-2min", "8-bit stereo 44.1 kHz", 44100, 2, 8, 120, 4096),
    };
}

std::vector<BenchFile> allFiles() {
    std::vector<BenchFile> all = playbackFiles();
    for (const auto& f : yardstickFiles()) all.push_back(f);
    for (const auto& f : {shortFile(), longFile(), pictureFile(), noSeekTableFile(), threeMinuteFile(),
                          plainSilenceFile(), gapStressFile()})
        all.push_back(f);
    return all;
}

std::string pathOf(const std::string& cacheDir, const BenchFile& file) {
    return cacheDir + "/" + file.name + ".flac";
}

bool ensureFiles(const std::string& cacheDir, const std::vector<BenchFile>& files) {
    std::vector<const BenchFile*> missing;
    // Keeps pointers into `files`, which stays unchanged until the workers are joined.
    for (const auto& f : files)
        if (!exists(pathOf(cacheDir, f))) missing.push_back(&f);
    if (missing.empty()) return true;
    std::fprintf(stderr, "bench: making %zu file(s) in %s\n", missing.size(), cacheDir.c_str());
    std::atomic<size_t> next{0};
    std::atomic<bool> ok{true};
    std::vector<std::thread> workers;
    // hardware_concurrency() may answer 0 when the count is unknown, so at least one worker is
    // started, and never more than there are files to make.
    const size_t count = std::min<size_t>(missing.size(), std::max(1u, std::thread::hardware_concurrency()));
    for (size_t w = 0; w < count; ++w) {
        workers.emplace_back([&] {
            // The atomic increment hands each index to exactly one worker, so no two write the
            // same entry. A failed file only clears `ok`; the remaining files are still made.
            for (size_t i; (i = next++) < missing.size();) {
                const BenchFile& file = *missing[i];
                const std::string path = pathOf(cacheDir, file);
                if (!(file.silent ? encodeSilenceWithCuts(path, file) : encode(path, file))) ok = false;
            }
        });
    }
    // The workers use this function's locals by reference, so all of them must finish before it
    // returns.
    for (auto& t : workers) t.join();
    return ok;
}

}  // namespace bench
