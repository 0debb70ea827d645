// The files the bench plays: what each one is, and making it on first use
// in a cache directory with libFLAC's encoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/music_signal.h"

namespace bench {

struct BenchFile {
    std::string name;         // file name in the cache directory, without ".flac"
    std::string description;  // for the tables
    SignalFormat format;
    uint32_t seconds = 0;
    uint32_t blockSize = 4096;
    uint32_t compressionLevel = 5;  // libFLAC's encoder presets, as `flac -N`
    bool seekTable = true;        // a seek point every 10 seconds
    uint32_t pictureBytes = 0;    // a PICTURE block of this much image data
    // Silence, and before each frame kept this many frames cut out, which
    // libFLAC fills with silent frames again within the step that reaches
    // the kept one (0: every frame kept).
    bool silent = false;
    uint32_t framesCutPerKept = 0;

    uint64_t totalSamples() const { return static_cast<uint64_t>(seconds) * format.sampleRate; }
};

// Tables 1 and 3: the formats the plug-in is measured on, against the bare client.
std::vector<BenchFile> playbackFiles();
// Table 6: the formats the plug-in, the project's libFLAC and the unchanged
// one are measured on, 2 minutes each: 16-bit stereo at levels 5 and 8,
// 24-bit 96 kHz stereo, mono, 1,152-sample blocks, 8-bit.
std::vector<BenchFile> yardstickFiles();
// Table 4: files for peak memory, file examination and seeking.
BenchFile shortFile();          // 1 minute
BenchFile longFile();           // 60 minutes
BenchFile pictureFile();        // 1 minute with a 1 MB picture
BenchFile noSeekTableFile();    // as the first playback file, without a seek table
// Table 2: the whole player process against the whole bare client.
BenchFile threeMinuteFile();    // 3 minutes, 16-bit stereo

// Table 5: silence at 655,350 Hz in frames of 65,535, every frame kept,
// and the same with 50 frames cut out before each frame kept (libFLAC fills
// at most 50), the stream's last frame included: the same audio length.
BenchFile plainSilenceFile();
BenchFile gapStressFile();

// Every file above.
std::vector<BenchFile> allFiles();

std::string pathOf(const std::string& cacheDir, const BenchFile& file);
// Makes every missing file, several at a time. False when one could not be made.
bool ensureFiles(const std::string& cacheDir, const std::vector<BenchFile>& files);

}  // namespace bench
