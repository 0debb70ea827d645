#include "player/player_audio_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "abi/byteorder.h"
#include "library/host_conventions.h"
#include "player/player_cli.h"

namespace player {

namespace {

constexpr uint64_t kMaxChunkBytes = 0xFFFFFFFFull - 64;  // what a 32-bit chunk size can describe
constexpr uint16_t kChannels = 2;
constexpr uint16_t kBitsPerSample = 16;

bool endsWith(const std::string& text, const char* ending) {
    const size_t length = std::strlen(ending);
    return text.size() > length && strcasecmp(text.c_str() + text.size() - length, ending) == 0;
}

// A file header under construction; both headers are well under 64 bytes.
struct Header {
    unsigned char bytes[64];
    size_t size = 0;
    void put(uint8_t v) { bytes[size++] = v; }
    void little16(uint16_t v) { put(static_cast<uint8_t>(v)); put(static_cast<uint8_t>(v >> 8)); }
    void little32(uint32_t v) { little16(static_cast<uint16_t>(v)); little16(static_cast<uint16_t>(v >> 16)); }
    void big16(uint16_t v) { put(static_cast<uint8_t>(v >> 8)); put(static_cast<uint8_t>(v)); }
    void big32(uint32_t v) { big16(static_cast<uint16_t>(v >> 16)); big16(static_cast<uint16_t>(v)); }
    void id(const char* fourCharacters) {
        for (int i = 0; i < 4; ++i) put(static_cast<uint8_t>(fourCharacters[i]));
    }
};

uint32_t dataBytes(uint64_t frames) {
    return static_cast<uint32_t>(std::min<uint64_t>(frames * host::BytesPerFrame, kMaxChunkBytes));
}

Header wavHeader(uint32_t rate, uint64_t frames) {
    const uint32_t data = dataBytes(frames);
    Header h;
    h.id("RIFF");
    h.little32(36 + data);
    h.id("WAVE");
    h.id("fmt ");
    h.little32(16);
    h.little16(1);  // integer PCM
    h.little16(kChannels);
    h.little32(rate);
    h.little32(rate * host::BytesPerFrame);
    h.little16(host::BytesPerFrame);
    h.little16(kBitsPerSample);
    h.id("data");
    h.little32(data);
    return h;
}

Header aiffHeader(uint32_t rate, uint64_t frames) {
    const uint32_t data = dataBytes(frames);
    Header h;
    h.id("FORM");
    h.big32(46 + data);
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

// A file or standard output that takes PCM, swapped to little-endian or
// passed as delivered, behind an optional header.
class FileSink : public AudioSink {
public:
    using HeaderFor = Header (*)(uint32_t rate, uint64_t frames);

    FileSink(std::FILE* file, bool owned, std::string name, HeaderFor header, bool littleEndian, uint32_t rate)
        : file_(file), owned_(owned), name_(std::move(name)), header_(header), littleEndian_(littleEndian),
          rate_(rate) {}
    ~FileSink() override {
        if (owned_ && file_ != nullptr) std::fclose(file_);
    }

    bool start(uint64_t expectedFrames) {
        if (header_ == nullptr) return true;
        expected_ = expectedFrames;
        return put(header_(rate_, expectedFrames));
    }

    bool write(const unsigned char* pcm, uint32_t frames) override {
        const size_t bytes = size_t{frames} * host::BytesPerFrame;
        if (littleEndian_) {
            swapped_.assign(pcm, pcm + bytes);
            for (size_t i = 0; i + 1 < bytes; i += 2) std::swap(swapped_[i], swapped_[i + 1]);
            pcm = swapped_.data();
        }
        if (std::fwrite(pcm, 1, bytes, file_) != bytes) return fail();
        written_ += frames;
        return true;
    }

    bool finish() override {
        if (header_ != nullptr && written_ != expected_) {
            // The header was written for the frames expected; correct it.
            if (std::fseek(file_, 0, SEEK_SET) != 0) return fail();
            if (!put(header_(rate_, written_))) return false;
        }
        if (std::fflush(file_) != 0) return fail();
        if (owned_) {
            const int closed = std::fclose(file_);
            file_ = nullptr;
            if (closed != 0) return fail();
        }
        return true;
    }

private:
    bool put(const Header& header) {
        if (std::fwrite(header.bytes, 1, header.size, file_) != header.size) return fail();
        return true;
    }
    bool fail() {
        error_ = "cannot write " + name_ + ": " + std::strerror(errno);
        return false;
    }

    std::FILE* file_;
    bool owned_;
    std::string name_;
    HeaderFor header_;
    bool littleEndian_;
    uint32_t rate_;
    uint64_t expected_ = 0;
    uint64_t written_ = 0;
    std::vector<unsigned char> swapped_;
};

}  // namespace

std::optional<OutputKind> outputKindOf(const std::string& destination) {
    if (destination == "-") return OutputKind::StandardOutput;
    if (endsWith(destination, ".wav")) return OutputKind::Wav;
    if (endsWith(destination, ".aiff") || endsWith(destination, ".aif")) return OutputKind::Aiff;
    if (endsWith(destination, ".raw")) return OutputKind::Raw;
    return std::nullopt;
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

std::unique_ptr<AudioSink> openAudioSink(OutputKind kind, const std::string& destination, uint32_t sampleRate,
                                         uint64_t expectedFrames, std::string& why) {
    std::FILE* file = stdout;
    const bool owned = kind != OutputKind::StandardOutput;
    if (owned) {
        file = std::fopen(destination.c_str(), "wb");
        if (file == nullptr) {
            why = "cannot create " + displayPath(destination) + ": " + std::strerror(errno);
            return nullptr;
        }
    }
    FileSink::HeaderFor header = nullptr;
    if (kind == OutputKind::Wav) header = wavHeader;
    if (kind == OutputKind::Aiff) header = aiffHeader;
    const std::string name = owned ? displayPath(destination) : "standard output";
    auto sink = std::make_unique<FileSink>(file, owned, name, header, kind == OutputKind::Wav, sampleRate);
    if (!sink->start(expectedFrames)) {
        why = sink->error();
        return nullptr;
    }
    return sink;
}

}  // namespace player
