// Where played PCM goes: a WAV (little-endian; RF64 when its data exceeds
// what a 32-bit size can say), an AIFF (big-endian, as delivered) or raw
// big-endian 16-bit stereo, in a file or on standard output ("-"). The
// file is created before the stream is opened; headers are written for
// the frames expected and corrected for the frames delivered when the
// output is finished, where it can be rewritten (not on a pipe).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace player {

enum class OutputKind { Wav, Aiff, Raw };

// The kind named by an -o argument (its file ending; raw for "-"), or nothing.
std::optional<OutputKind> outputKindOf(const std::string& destination);

class AudioSink {
public:
    virtual ~AudioSink() = default;
    // Writes the header for this rate and frame count (nothing: not known).
    virtual bool start(uint32_t sampleRate, std::optional<uint64_t> expectedFrames) = 0;
    // Big-endian 16-bit stereo frames, four bytes each.
    virtual bool write(const unsigned char* pcm, uint32_t frames) = 0;
    // Completes the header and closes; false with error() on failure.
    virtual bool finish() = 0;
    // Closes and removes a file the sink created; false for standard output.
    virtual bool discard() = 0;
    // The output replaces a file that was there before the run: it takes
    // that file's place only when finished, and discarding it leaves that
    // file as it was.
    virtual bool replacesEarlierFile() const { return false; }
    const std::string& error() const { return error_; }

protected:
    std::string error_;
};

// Creates the destination (standard output for "-"); an existing file only
// when `overwrite`, and then a regular file is written beside it under
// another name and renamed over it when finished, so a refused or failed
// decode loses nothing. Null with `why` on failure.
std::unique_ptr<AudioSink> openAudioSink(OutputKind kind, const std::string& destination, bool overwrite,
                                         std::string& why);

// The file ending of a kind: "wav", "aiff" or "raw".
const char* fileEndingOf(OutputKind kind);

// The 80-bit IEEE extended value of a whole number, as AIFF stores its rate.
void encodeExtended80(uint32_t value, unsigned char out[10]);

}  // namespace player
