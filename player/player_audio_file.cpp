#include "player/player_audio_file.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "abi/byteorder.h"
#include "player/player_cli.h"
#include "player/player_standard_output.h"
#include "protocol/host_conventions.h"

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

// A header for a length not known in advance (on a pipe, where it cannot be
// corrected later) states 0 frames and 0 for the whole container's size,
// as the flac program writes it.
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

Header aiffHeader(uint32_t rate, uint64_t frames, bool lengthUnknown) {
    const uint32_t data = dataBytes(frames);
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

// A file or standard output that takes PCM, swapped to little-endian or
// passed as delivered, behind an optional header.
class FileSink : public AudioSink {
public:
    using HeaderFor = Header (*)(uint32_t rate, uint64_t frames, bool lengthUnknown);

    // `path` is the file written; `replaced`, when not empty, the earlier
    // file it is renamed over when finished.
    FileSink(std::FILE* file, std::string path, std::string name, OutputKind kind, bool owned,
             std::string replaced = {})
        : file_(file), path_(std::move(path)), replaced_(std::move(replaced)), name_(std::move(name)), kind_(kind),
          owned_(owned) {}
    ~FileSink() override {
        if (owned_ && file_ != nullptr) std::fclose(file_);
        if (!replaced_.empty() && !renamed_) std::remove(path_.c_str());
    }

    bool replacesEarlierFile() const override { return !replaced_.empty(); }

    bool start(uint32_t sampleRate, std::optional<uint64_t> expectedFrames) override {
        rate_ = sampleRate;
        expected_ = expectedFrames.value_or(0);
        lengthUnknown_ = !expectedFrames;
        headerAt_ = rewritableOffset();
        if (kind_ == OutputKind::Wav && needsRf64(expected_)) header_ = rf64Header;
        else if (kind_ == OutputKind::Wav) header_ = wavHeader;
        else if (kind_ == OutputKind::Aiff) header_ = aiffHeader;
        return header_ == nullptr || put(header_(rate_, expected_, lengthUnknown_ && headerAt_ < 0));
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
        if (file_ == nullptr) return false;  // closed already
        // The header was written for the frames expected; correct it where
        // the output can be rewritten (on a pipe it stays as written).
        if (header_ != nullptr && headerAt_ >= 0 && (written_ != expected_ || lengthUnknown_)) {
            if (header_ == wavHeader && needsRf64(written_)) {
                error_ = "the WAV output " + name_ +
                         " grew past the 4 GiB its header can describe; write .raw output instead";
                return false;
            }
            if (fseeko(file_, headerAt_, SEEK_SET) != 0) return fail();
            if (!put(header_(rate_, written_, false))) return false;
        }
        if (std::fflush(file_) != 0) return fail();
        if (owned_) {
            const int closed = std::fclose(file_);
            file_ = nullptr;
            if (closed != 0) return fail();
        }
        if (!replaced_.empty() && !renamed_) {
            if (std::rename(path_.c_str(), replaced_.c_str()) != 0) return fail();
            renamed_ = true;
        }
        return true;
    }

    bool discard() override {
        if (!owned_) return false;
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
        if (!owned_) noteStandardOutputFailureReported();
        return false;
    }
    // Where the header starts, when it can be written again there: not on
    // a pipe, and not where every write goes to the end.
    off_t rewritableOffset() const {
        const int flags = ::fcntl(::fileno(file_), F_GETFL);
        if (flags < 0 || (flags & O_APPEND) != 0) return -1;
        return ftello(file_);
    }

    std::FILE* file_;
    std::string path_;
    std::string replaced_;
    bool renamed_ = false;
    std::string name_;
    OutputKind kind_;
    bool owned_;  // a file of its own, not standard output
    HeaderFor header_ = nullptr;
    off_t headerAt_ = -1;
    uint32_t rate_ = 0;
    uint64_t expected_ = 0;
    bool lengthUnknown_ = false;
    uint64_t written_ = 0;
    std::vector<unsigned char> swapped_;
};

}  // namespace

std::optional<OutputKind> outputKindOf(const std::string& destination) {
    if (destination == "-") return OutputKind::Raw;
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
        case OutputKind::Raw: return "raw";
    }
    return "raw";
}

namespace {
// A new file beside `destination`, an existing regular file, with its
// permissions, to take its place when finished; null when none can be
// made there (the destination is then written in place).
std::unique_ptr<AudioSink> replacementSink(OutputKind kind, const std::string& destination) {
    struct stat existing;
    if (::lstat(destination.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode)) return nullptr;
    std::string path = destination + ".kestrel-XXXXXX";
    const int descriptor = ::mkstemp(path.data());
    if (descriptor < 0) return nullptr;
    std::FILE* file = ::fchmod(descriptor, existing.st_mode & 07777) == 0 ? ::fdopen(descriptor, "wb") : nullptr;
    if (file == nullptr) {
        ::close(descriptor);
        std::remove(path.c_str());
        return nullptr;
    }
    return std::make_unique<FileSink>(file, path, displayPath(destination), kind, true, destination);
}
}  // namespace

std::unique_ptr<AudioSink> openAudioSink(OutputKind kind, const std::string& destination, bool overwrite,
                                         std::string& why) {
    if (destination == "-") return std::make_unique<FileSink>(stdout, destination, "standard output", kind, false);
    if (overwrite)
        if (auto sink = replacementSink(kind, destination)) return sink;
    // "x": the file must not exist yet, so nothing is overwritten by accident.
    std::FILE* file = std::fopen(destination.c_str(), overwrite ? "wb" : "wbx");
    if (file == nullptr) {
        why = errno == EEXIST ? displayPath(destination) + " exists; use -f or --force to overwrite it"
                              : "cannot create " + displayPath(destination) + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<FileSink>(file, destination, displayPath(destination), kind, true);
}

}  // namespace player
