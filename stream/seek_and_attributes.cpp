// SeekStream and GetAttribute.
#include "core/constant_texts.h"
#include "protocol/host_conventions.h"
#include "stream/decoding_step.h"
#include "stream/frame_buffer.h"
#include "stream/handle_access.h"
#include "stream/stream_vectors.h"

namespace {

constexpr int32_t kFailed = -1;

// libFLAC writes the target frame trimmed to begin at the target. A deep
// frame is dithered or shifted exactly as a whole, by whether any of its
// samples loses bits, so the part before the target decides too: there the
// whole frame is fetched again (a seek to its first sample) and handed out
// from the target on, so a seek gives the bytes that playing from the
// start gives. libFLAC's block size and depth are the whole frame's.
//
// The seek has landed when this is called, and stays landed: a refetch
// that writes nothing leaves the trimmed frame to be handed out, and one
// that writes anything but the whole frame gives way to a fresh seek to the
// target (after the refetch's own failure, from a flushed decoder). Answers
// false only when that fresh seek fails too.
bool holdWholeTargetFrame(StreamHandle* handle, uint64_t target) {
    FLAC__StreamDecoder* decoder = decoderOf(handle);
    const uint32_t trimmed = handle->frameCount;
    const uint32_t whole = FLAC__stream_decoder_get_blocksize(decoder);
    if (FLAC__stream_decoder_get_bits_per_sample(decoder) <= 16 || whole <= trimmed) return true;
    const uint32_t before = whole - trimmed;
    const StepOutcome refetch = seekToSample(handle, target - before);
    if (refetch.written == Written::Nothing) return true;
    if (refetch.succeeded && refetch.written == Written::Frames && handle->frameCount.get() == whole) {
        handle->frameIndex = before;
        return true;
    }
    if (FLAC__stream_decoder_get_state(decoder) == FLAC__STREAM_DECODER_SEEK_ERROR &&
        !FLAC__stream_decoder_flush(decoder))
        return false;
    const StepOutcome fresh = seekToSample(handle, target);
    return fresh.succeeded && fresh.written == Written::Frames;
}

}  // namespace

// SeekStream: A0 = the handle, D0 = the target in whole seconds (signed).
// libFLAC finds the frame that holds the target sample and writes it,
// trimmed to begin there, into the FrameBuffer, replacing what the host has
// not taken. A seek that fails before writing leaves the FrameBuffer as it
// was; one that fails after writing leaves none.
int32_t SeekStream(PluginBase*, uint32_t handleAddress, int32_t seconds) {
    StreamHandle* handle = abi::pointerAt<StreamHandle>(handleAddress);
    // A negative target lies before any stream. Left to libFLAC it would
    // become a huge sample number, and on a stream of unstated length the
    // failed search would leave the decoder unable to play again.
    if (seconds < 0) return kFailed;

    const uint64_t target = static_cast<uint64_t>(seconds) * handle->sampleRate.get();
    const StepOutcome sought = seekToSample(handle, target);
    // Refused, or failed before writing: playback goes on as it was.
    if (sought.written == Written::Nothing && !sought.succeeded) return kFailed;
    const bool landed = sought.succeeded && sought.written == Written::Frames && holdWholeTargetFrame(handle, target);
    // The target frame has come, so the position is its second, whatever
    // the refetch wrote; the whole frame's first sample may lie in an
    // earlier one.
    handle->positionSeconds = seconds;
    if (landed) return seconds;
    // What the host had not taken is replaced already: nothing of it plays.
    dropFrameBuffer(handle);
    return kFailed;
}

// GetAttribute: A0 = the handle, D0 = the attribute identifier.
uint32_t GetAttribute(PluginBase*, uint32_t handleAddress, uint32_t identifier) {
    const StreamHandle* handle = abi::pointerAt<const StreamHandle>(handleAddress);
    switch (identifier) {
        case host::AttrPosition:
            return static_cast<uint32_t>(handle->positionSeconds.get());
        case host::AttrFormatName:
            return abi::addressOf(kFormatName);
        case host::AttrFileSize:
            return abi::addressOf(&handle->fileSize);
        case host::AttrHundred:
            return 100;
        default:  // 0x80080104 to 0x80080106 and every other identifier
            return 0;
    }
}
