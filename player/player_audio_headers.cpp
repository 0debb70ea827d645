#include "player/player_audio_headers.h"

#include <algorithm>
#include <cstring>

#include "abi/byteorder.h"
#include "protocol/host_conventions.h"

namespace player {

namespace {

constexpr uint64_t kMaxChunkBytes = 0xFFFFFFFFull - 96;  // what a 32-bit chunk size can describe
constexpr uint32_t kSizeInDs64 = 0xFFFFFFFF;              // an RF64 size that the ds64 chunk gives
constexpr uint64_t kAiffHeaderBytes = 54;                 // FORM, COMM and SSND up to the samples
constexpr uint64_t kAiffMostData = 0xFFFFFFFFull - kAiffHeaderBytes;
constexpr uint16_t kChannels = 2;
constexpr uint16_t kBitsPerSample = 16;

uint32_t dataBytes(uint64_t frames) {
    return static_cast<uint32_t>(std::min<uint64_t>(frames * host::BytesPerFrame, kMaxChunkBytes));
}

void wavFormatChunk(Header& h, uint32_t rate) {
    h.id("fmt ");
    h.little32(16);
    h.little16(1);  // integer PCM
    h.little16(kChannels);
    h.little32(rate);
    h.little32(rate * host::BytesPerFrame);
    h.little16(host::BytesPerFrame);
    h.little16(kBitsPerSample);
}

}  // namespace

void Header::little16(uint16_t v) {
    put(static_cast<uint8_t>(v));
    put(static_cast<uint8_t>(v >> 8));
}
void Header::little32(uint32_t v) {
    little16(static_cast<uint16_t>(v));
    little16(static_cast<uint16_t>(v >> 16));
}
void Header::little64(uint64_t v) {
    little32(static_cast<uint32_t>(v));
    little32(static_cast<uint32_t>(v >> 32));
}
void Header::big16(uint16_t v) {
    put(static_cast<uint8_t>(v >> 8));
    put(static_cast<uint8_t>(v));
}
void Header::big32(uint32_t v) {
    big16(static_cast<uint16_t>(v >> 16));
    big16(static_cast<uint16_t>(v));
}
void Header::id(const char* fourCharacters) {
    for (int i = 0; i < 4; ++i) put(static_cast<uint8_t>(fourCharacters[i]));
}

bool needsRf64(uint64_t frames) { return frames * host::BytesPerFrame > kMaxChunkBytes; }

uint64_t mostPlainWavFrames() { return kMaxChunkBytes / host::BytesPerFrame; }

std::optional<uint64_t> mostFramesOf(OutputKind kind) {
    if (kind == OutputKind::Aiff) return kAiffMostData / host::BytesPerFrame;
    return std::nullopt;
}

// A header for a length not known in advance states 0 frames and 0 for
// the whole container's size, as the flac program writes it.
Header wavHeader(uint32_t rate, uint64_t frames, bool lengthUnknown) {
    const uint32_t data = dataBytes(frames);
    Header h;
    h.id("RIFF");
    h.little32(lengthUnknown ? 0 : 36 + data);
    h.id("WAVE");
    wavFormatChunk(h, rate);
    h.id("data");
    h.little32(data);
    return h;
}

// RF64: the WAV form whose 64-bit sizes sit in a ds64 chunk.
Header rf64Header(uint32_t rate, uint64_t frames, bool) {
    const uint64_t data = frames * host::BytesPerFrame;
    Header h;
    h.id("RF64");
    h.little32(kSizeInDs64);
    h.id("WAVE");
    h.id("ds64");
    h.little32(28);
    h.little64(4 + 36 + 24 + 8 + data);  // the RIFF size: everything after its size field
    h.little64(data);
    h.little64(frames);
    h.little32(0);  // no table of other chunk sizes
    wavFormatChunk(h, rate);
    h.id("data");
    h.little32(kSizeInDs64);
    return h;
}

Header growableWavHeader(uint32_t rate, uint64_t frames, bool lengthUnknown) {
    if (needsRf64(frames)) return rf64Header(rate, frames, lengthUnknown);
    const uint32_t data = dataBytes(frames);
    Header h;
    h.id("RIFF");
    h.little32(lengthUnknown ? 0 : 4 + 36 + 24 + 8 + data);
    h.id("WAVE");
    h.id("JUNK");
    h.little32(28);  // as large as ds64's body
    for (int i = 0; i < 28; ++i) h.put(0);
    wavFormatChunk(h, rate);
    h.id("data");
    h.little32(data);
    return h;
}

Header aiffHeader(uint32_t rate, uint64_t frames, bool lengthUnknown) {
    const auto data = static_cast<uint32_t>(std::min<uint64_t>(frames * host::BytesPerFrame, kAiffMostData));
    Header h;
    h.id("FORM");
    h.big32(lengthUnknown ? 0 : 46 + data);
    h.id("AIFF");
    h.id("COMM");
    h.big32(18);
    h.big16(kChannels);
    h.big32(data / host::BytesPerFrame);
    h.big16(kBitsPerSample);
    unsigned char extended[10];
    encodeExtended80(rate, extended);
    for (unsigned char byte : extended) h.put(byte);
    h.id("SSND");
    h.big32(8 + data);
    h.big32(0);  // offset
    h.big32(0);  // block size
    return h;
}

void encodeExtended80(uint32_t value, unsigned char out[10]) {
    std::memset(out, 0, 10);
    if (value == 0) return;
    const int exponent = 31 - __builtin_clz(value);
    const uint16_t signAndExponent = static_cast<uint16_t>(16383 + exponent);
    const uint64_t mantissa = uint64_t{value} << (63 - exponent);
    abi::storeBig16(out, signAndExponent);
    abi::storeBig64(out + 2, mantissa);
}

}  // namespace player
