// A whole play of the input as a file: OpenStream (with a hook, or without
// one, as a control byte says), DecodeStream to the end within a budget,
// two or three SeekStream calls at positions from the input's control
// bytes with more decoding after each, and CloseStream, checking every
// answer and that nothing is left afterwards. For an input libFLAC decodes
// without error, every sample delivered is libFLAC's own, brought to 16 bits
// by the documented rule (play_oracle.h): from the start, from the target
// after a seek that succeeded, and on from where playback was after one that
// failed (or nothing more).
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "fuzz/control_trailer.h"
#include "fuzz/fuzz_host.h"
#include "fuzz/play_oracle.h"
#include "host/decode_loop.h"
#include "protocol/host_conventions.h"

namespace {

// Bounds the work per input: a hostile file can announce huge blocks of
// few bytes each.
constexpr uint32_t kCallBudget = 256;
constexpr uint64_t kFrameBudget = 1u << 19;

// Control bytes: flags (bit 0: a third seek; bit 1: open without a hook)
// and the three seek targets.
constexpr size_t kControlBytes = 4;
constexpr uint32_t kHostValue = 0x12345678;

// A control byte as a target second: small values both ways, and the
// extremes for the two ends of the signed range.
int32_t targetSecond(uint8_t byte) {
    if (byte == 0x7F) return std::numeric_limits<int32_t>::max();
    if (byte == 0x80) return std::numeric_limits<int32_t>::min();
    return static_cast<int8_t>(byte);
}

class Play {
public:
    Play(fuzz::Host& host, uint32_t handle, const fuzz::PlayOracle& oracle)
        : client_(host.client()), handle_(handle), oracle_(oracle) {
        if (oracle.applies()) cursor_ = 0;
    }

    // DecodeStream until -1 or the budget; after -1 the stream stays over.
    void decode(uint32_t calls) {
        std::memset(buffer_.data(), 0xA5, buffer_.size());
        uint64_t frames = 0;
        const host::DecodeRun run = host::decodeLoop(
            client_, handle_, buffer_.data(),
            [&](const unsigned char*, uint32_t n) {
                fuzz::require(!ended_, "an ended stream stays ended until a seek");
                fuzz::requireTextsTerminated(handle());
                compare(n);
                frames += n;
                return frames < kFrameBudget;
            },
            calls);
        fuzz::require(!run.faulty(), "DecodeStream answers 1..4096, -1, or 0 for a short while");
        fuzz::requireTextsTerminated(handle());
        if (ended_) fuzz::require(run.ended() && run.calls == 1, "an ended stream stays ended until a seek");
        if (!run.ended() || ended_) return;
        if (cursor_ && !mayStop_)
            fuzz::require(*cursor_ == oracle_.frames(), "a stream libFLAC decodes cleanly plays to its end");
        ended_ = true;
        // Asked once more, it must stay -1.
        fuzz::require(client_.decodeStream(handle_, buffer_.data()) == -1, "an ended stream stays ended until a seek");
    }

    void requireNoFrameYet() {
        fuzz::require(client_.decodeStream(handle_, buffer_.data()) == -1, "no frame before the first decode");
        ended_ = true;
        cursor_.reset();
    }

    void seek(int32_t seconds) {
        const int32_t answer = client_.seekStream(handle_, seconds);
        fuzz::require(answer == seconds || answer == -1, "SeekStream answers its target or -1");
        const uint32_t position = client_.getAttribute(handle_, host::AttrPosition);
        // A target of -1 looks like a failure; only its position tells.
        const bool succeeded = answer == seconds && (seconds != -1 || position == 0xFFFFFFFFu);
        if (succeeded) {
            ended_ = false;
            mayStop_ = false;
            fuzz::require(position == static_cast<uint32_t>(seconds), "the position is the second sought");
            cursor_.reset();
            if (oracle_.followsSeeks()) {
                const uint64_t target = uint64_t(static_cast<uint32_t>(seconds)) * handle().sampleRate.get();
                fuzz::require(target < oracle_.frames(), "a seek lands inside the stream");
                cursor_ = target;
            }
        } else {
            // What would have played without the seek, or nothing more.
            mayStop_ = true;
        }
        fuzz::requireTextsTerminated(handle());
    }

    void checkAttributes() const {
        const uint32_t begin = handle_;
        const uint32_t size = client_.getAttribute(handle_, host::AttrFileSize);
        fuzz::require(size == begin + offsetof(StreamHandle, fileSize), "the file size is the handle's field");
        const char* format = abi::pointerAt<const char>(client_.getAttribute(handle_, host::AttrFormatName));
        fuzz::require(std::strcmp(format, "FLAC") == 0, "the format name");
        fuzz::require(client_.getAttribute(handle_, host::AttrHundred) == 100, "the constant 100");
        fuzz::require(client_.getAttribute(handle_, host::AttrLast + 1) == 0, "unknown attributes answer 0");
    }

private:
    const StreamHandle& handle() const { return *abi::pointerAt<const StreamHandle>(handle_); }

    // The n frames just delivered against libFLAC's decode at the cursor.
    void compare(uint32_t n) {
        if (!cursor_) return;
        fuzz::require(*cursor_ + n <= oracle_.frames(), "no more frames than libFLAC decodes");
        fuzz::require(std::memcmp(buffer_.data(), oracle_.pcm().data() + *cursor_ * 4, size_t{n} * 4) == 0,
                      "the samples are libFLAC's, brought to 16 bits by the documented rule");
        *cursor_ += n;
    }

    const host::PluginClient& client_;
    uint32_t handle_;
    const fuzz::PlayOracle& oracle_;
    bool ended_ = false;
    // Where in the oracle's decode the next frame delivered lies, while it
    // is known; after a failed seek playback may also stop there.
    std::optional<uint64_t> cursor_;
    bool mayStop_ = false;
    std::vector<uint8_t> buffer_ = std::vector<uint8_t>(host::MaxFramesPerCall * host::BytesPerFrame);
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto input = fuzz::splitControl<kControlBytes>(data, size);
    const fuzz::ScratchFile scratch("play.flac", input.file, input.fileSize);
    const std::string& path = scratch.path();

    fuzz::Host host;
    fuzz::CheckingHook hook;
    host::TagList tags;
    const bool withHook = (input.control[0] & 2) == 0;
    if (withHook) tags.add(host::TagHook, hook.hook());
    tags.add(host::TagHostValue, kHostValue);
    const uint32_t handle = host.client().openStream(path.c_str(), tags.items());
    if (handle == 0) {
        hook.requireSilence();
        host.requireNothingLeft();
        return 0;
    }
    const auto& opened = *abi::pointerAt<const StreamHandle>(handle);
    fuzz::requireTextsTerminated(opened);
    fuzz::require(opened.hostValue.get() == kHostValue, "the host's value is kept");
    if (withHook) hook.requireSequenceFor(opened);
    else hook.requireSilence();

    const fuzz::PlayOracle oracle(input.file, input.fileSize);
    Play play(host, handle, oracle);
    play.checkAttributes();
    // Without a hook opening decodes nothing: the stream has no frame until a seek.
    if (!withHook) play.requireNoFrameYet();
    play.decode(kCallBudget);
    const int seeks = 2 + (input.control[0] & 1);
    for (int i = 0; i < seeks; ++i) {
        play.seek(targetSecond(input.control[1 + i]));
        play.decode(i + 1 < seeks ? 8 : kCallBudget);
    }
    host.client().closeStream(handle);
    host.requireNothingLeft();
    return 0;
}
