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
#include "player/player_standard_output.h"

namespace player {

namespace {

constexpr uint64_t kMaxChunkBytes = 0xFFFFFFFFull - 96;  // what a 32-bit chunk size can describe
constexpr uint32_t kSizeInDs64 = 0xFFFFFFFF;              // an RF64 size that the ds64 chunk gives
constexpr uint16_t kChannels = 2;
constexpr uint16_t kBitsPerSample = 16;

bool endsWith(const std::string& text, const char* ending) {
    const size_t length = std::strlen(ending);
    return text.size() > length && strcasecmp(text.c_str() + text.size() - length, ending) == 0;
}

// A file header under construction; every header is well under 96 bytes.
struct Header {
    unsigned char bytes[96];
    size_t size = 0;
    void put(uint8_t v) { bytes[size++] = v; }
    void little16(uint16_t v) { put(static_cast<uint8_t>(v)); put(static_cast<uint8_t>(v >> 8)); }
    void little32(uint32_t v) { little16(static_cast<uint16_t>(v)); little16(static_cast<uint16_t>(v >> 16)); }
    void big16(uint16_t v) { put(static_cast<uint8_t>(v >> 8)); put(static_cast<uint8_t>(v)); }
    void big32(uint32_t v) { big16(static_cast<uint16_t>(v >> 16)); big16(static_cast<uint16_t>(v)); }
    void little64(uint64_t v) { little32(static_cast<uint32_t>(v)); little32(static_cast<uint32_t>(v >> 32)); }
    void id(const char* fourCharacters) {
        for (int i = 0; i < 4; ++i) put(static_cast<uint8_t>(fourCharacters[i]));
    }
};

uint32_t dataBytes(uint64_t frames) {
    return static_cast<uint32_t>(std::min<uint64_t>(frames * host::BytesPerFrame, kMaxChunkBytes));
}

bool needsRf64(uint64_t frames) { return frames * host::BytesPerFrame > kMaxChunkBytes; }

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

Header wavHeader(uint32_t rate, uint64_t frames) {
    const uint32_t data = dataBytes(frames);
    Header h;
    h.id("RIFF");
    h.little32(36 + data);
    h.id("WAVE");
    wavFormatChunk(h, rate);
    h.id("data");
    h.little32(data);
    return h;
}

// RF64: the WAV form whose 64-bit sizes sit in a ds64 chunk.
Header rf64Header(uint32_t rate, uint64_t frames) {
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

    FileSink(std::FILE* file, std::string path, std::string name, OutputKind kind)
        : file_(file), path_(std::move(path)), name_(std::move(name)), kind_(kind) {}
    ~FileSink() override {
        if (owned() && file_ != nullptr) std::fclose(file_);
    }

    bool start(uint32_t sampleRate, uint64_t expectedFrames) override {
        rate_ = sampleRate;
        expected_ = expectedFrames;
        if (kind_ == OutputKind::Wav && needsRf64(expectedFrames)) header_ = rf64Header;
        else if (kind_ == OutputKind::Wav) header_ = wavHeader;
        else if (kind_ == OutputKind::Aiff) header_ = aiffHeader;
        return header_ == nullptr || put(header_(rate_, expectedFrames));
    }

    bool write(const unsigned char* pcm, uint32_t frames) override {
        const size_t bytes = size_t{frames} * host::BytesPerFrame;
        if (kind_ == OutputKind::Wav) {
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
            if (header_ == wavHeader && needsRf64(written_)) {
                error_ = "the WAV output " + name_ +
                         " grew past the 4 GiB its header can describe; write .raw output instead";
                return false;
            }
            if (std::fseek(file_, 0, SEEK_SET) != 0) return fail();
            if (!put(header_(rate_, written_))) return false;
        }
        if (std::fflush(file_) != 0) return fail();
        if (owned()) {
            const int closed = std::fclose(file_);
            file_ = nullptr;
            if (closed != 0) return fail();
        }
        return true;
    }

    bool discard() override {
        if (!owned()) return false;
        if (file_ != nullptr) std::fclose(file_);
        file_ = nullptr;
        return std::remove(path_.c_str()) == 0;
    }

private:
    bool put(const Header& header) {
        if (std::fwrite(header.bytes, 1, header.size, file_) != header.size) return fail();
        return true;
    }
    bool fail() {
        error_ = "cannot write " + name_ + ": " + std::strerror(errno);
        if (!owned()) noteStandardOutputFailureReported();
        return false;
    }
    bool owned() const { return kind_ != OutputKind::StandardOutput; }

    std::FILE* file_;
    std::string path_;
    std::string name_;
    OutputKind kind_;
    HeaderFor header_ = nullptr;
    uint32_t rate_ = 0;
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

const char* fileEndingOf(OutputKind kind) {
    switch (kind) {
        case OutputKind::Wav: return "wav";
        case OutputKind::Aiff: return "aiff";
        case OutputKind::Raw:
        case OutputKind::StandardOutput: return "raw";
    }
    return "raw";
}

std::unique_ptr<AudioSink> openAudioSink(OutputKind kind, const std::string& destination, bool overwrite,
                                         std::string& why) {
    if (kind == OutputKind::StandardOutput)
        return std::make_unique<FileSink>(stdout, destination, "standard output", kind);
    // "x": the file must not exist yet, so nothing is overwritten by accident.
    std::FILE* file = std::fopen(destination.c_str(), overwrite ? "wb" : "wbx");
    if (file == nullptr) {
        why = errno == EEXIST ? displayPath(destination) + " exists; use -f or --force to overwrite it"
                              : "cannot create " + displayPath(destination) + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<FileSink>(file, destination, displayPath(destination), kind);
}

}  // namespace player
