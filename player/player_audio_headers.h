// The headers of the containers the player writes: WAV (RF64 when its data
// passes what a 32-bit size can say) and AIFF, for 16-bit stereo, and the
// most sound data each can describe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace player {

enum class OutputKind { Wav, Aiff, Raw };

// A file header under construction; every header is well under 96 bytes.
struct Header {
    unsigned char bytes[96];
    size_t size = 0;
    void put(uint8_t v) { bytes[size++] = v; }
    void little16(uint16_t v);
    void little32(uint32_t v);
    void little64(uint64_t v);
    void big16(uint16_t v);
    void big32(uint32_t v);
    void id(const char* fourCharacters);
};

// The header for `frames` frames at `rate`. `lengthUnknown`: on a pipe,
// where it cannot be corrected later, the container's size is stated as 0.
using HeaderFor = Header (*)(uint32_t rate, uint64_t frames, bool lengthUnknown);
Header wavHeader(uint32_t rate, uint64_t frames, bool lengthUnknown);
Header rf64Header(uint32_t rate, uint64_t frames, bool lengthUnknown);
// A WAV header that can turn into RF64's when the data passes 4 GiB: a
// JUNK chunk holds the ds64 chunk's room, so both are the same size. For a
// length not known in advance, on a file whose header is rewritten.
Header growableWavHeader(uint32_t rate, uint64_t frames, bool lengthUnknown);
Header aiffHeader(uint32_t rate, uint64_t frames, bool lengthUnknown);

// Whether a WAV of this many frames needs the RF64 form.
bool needsRf64(uint64_t frames);
// The most frames a plain WAV header (not RF64) can state.
uint64_t mostPlainWavFrames();

// The most frames a file of this kind can describe (nothing: no limit; a
// WAV turns into RF64). An AIFF's sizes are 32-bit: the whole file stays
// within 2^32 - 1 bytes.
std::optional<uint64_t> mostFramesOf(OutputKind kind);

// The 80-bit IEEE extended value of a whole number, as AIFF stores its rate.
void encodeExtended80(uint32_t value, unsigned char out[10]);

}  // namespace player
