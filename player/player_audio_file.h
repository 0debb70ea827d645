// Where played PCM goes: a WAV (little-endian; RF64 when its data exceeds
// what a 32-bit size can say), an AIFF (big-endian, as delivered) or raw
// big-endian 16-bit stereo, in an OutputFile. Headers are written for the
// frames expected and corrected for the frames written when the output is
// finished or kept, where it can be rewritten (not on a pipe). The sink
// counts what reached the file, so a kept partial holds exactly the whole
// frames its header states.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "player/player_audio_headers.h"
#include "player/player_output_file.h"

namespace player {

// The kind named by an -o argument (its file ending; raw for "-"), or nothing.
std::optional<OutputKind> outputKindOf(const std::string& destination);

// The file ending of a kind: "wav", "aiff" or "raw".
const char* fileEndingOf(OutputKind kind);

class AudioSink {
public:
    AudioSink(OutputKind kind, std::unique_ptr<OutputFile> file) : kind_(kind), file_(std::move(file)) {}

    const OutputFile& file() const { return *file_; }
    // Writes the header for this rate and frame count (nothing: not known).
    bool start(uint32_t sampleRate, std::optional<uint64_t> expectedFrames);
    // Big-endian 16-bit stereo frames, four bytes each; false with error()
    // when they cannot all be written (an AIFF stops at its limit).
    bool write(const unsigned char* pcm, uint32_t frames);
    // Completes the header and puts the output in place.
    bool finish();
    // Keeps what was written: cut to its last whole frame, with a header
    // that states it; false when it may be incomplete.
    bool keepPartial();
    // Passes on what is still buffered, as far as it can be written: the
    // end of a failed decode, for a reader of a pipe or device. Where the
    // output can be rewritten (standard output sent to a file), its header
    // then states the frames that reached it.
    void deliverBuffered() {
        flush();
        rewriteHeader();
    }
    // Removes an output this run created; whether it did.
    bool discard() { return file_->discard(); }
    // The frames that reached the output.
    uint64_t framesWritten() const;
    const std::string& error() const { return error_; }

private:
    bool flush();
    bool putAll(const unsigned char* bytes, size_t size);
    bool rewriteHeader();
    bool fail();

    OutputKind kind_;
    std::unique_ptr<OutputFile> file_;
    HeaderFor header_ = nullptr;
    size_t headerSize_ = 0;
    uint32_t rate_ = 0;
    uint64_t expected_ = 0;
    bool lengthUnknown_ = false;
    uint64_t accepted_ = 0;  // frames taken, written or in the buffer
    uint64_t written_ = 0;  // bytes that reached the output, the header's included
    std::vector<unsigned char> buffer_;
    std::string error_;
};

// Opens the output for `destination` (see OutputFile::open); null with `why`.
std::unique_ptr<AudioSink> openAudioSink(OutputKind kind, const std::string& destination, bool force,
                                         std::string& why);

}  // namespace player
