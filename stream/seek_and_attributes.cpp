// SeekStream and GetAttribute.
#include "core/constant_texts.h"
#include "protocol/host_conventions.h"
#include "stream/handle_access.h"
#include "stream/stream_vectors.h"

namespace {

// libFLAC writes the target frame trimmed to begin at the target. A deep
// stream's frame is dithered or shifted exactly as a whole, by whether any
// of its samples loses bits, so the part before the target decides too:
// there the whole frame is fetched again (a seek to its first sample) and
// handed out from the target on, so a seek gives the bytes that playing
// from the start gives. libFLAC's block size is the whole frame's.
bool holdWholeTargetFrame(StreamHandle* handle, uint64_t target) {
    FLAC__StreamDecoder* decoder = decoderOf(handle);
    const uint32_t trimmed = handle->frameCount;
    const uint32_t whole = FLAC__stream_decoder_get_blocksize(decoder);
    if (handle->bitsPerSample.get() <= 16 || frameBufferOf(handle) == nullptr || whole <= trimmed) return true;
    const uint32_t before = whole - trimmed;
    handle->frameIndex = trimmed;
    // The frame's first sample may lie in an earlier second: the position
    // stays the target's, whatever the refetch does.
    const int64_t position = handle->positionSeconds;
    const bool refetched = FLAC__stream_decoder_seek_absolute(decoder, target - before);
    handle->positionSeconds = position;
    // Nothing written (the file failed to read): the seek has landed all
    // the same, and the trimmed frame stays to be handed out.
    if (handle->frameIndex.get() == handle->frameCount.get()) {
        handle->frameIndex = 0;
        return true;
    }
    if (!refetched || frameBufferOf(handle) == nullptr || handle->frameCount.get() != whole) return false;
    handle->frameIndex = before;
    return true;
}

}  // namespace

// SeekStream: A0 = the handle, D0 = the target in whole seconds (signed).
// libFLAC finds the frame that holds the target sample and writes it,
// trimmed to begin there, into the FrameBuffer.
int32_t SeekStream(PluginBase*, uint32_t handleAddress, int32_t seconds) {
    StreamHandle* handle = abi::pointerAt<StreamHandle>(handleAddress);
    constexpr int32_t kFailed = -1;
    // A negative target lies before any stream. Left to libFLAC it would
    // become a huge sample number, and on a stream of unstated length the
    // failed search would leave the decoder unable to play again.
    if (seconds < 0) return kFailed;

    const uint64_t target = static_cast<uint64_t>(seconds) * handle->sampleRate.get();
    // The target frame replaces what the host has not taken: the write
    // callback keeps only the undelivered rest of the same decoding step.
    // A seek that writes nothing leaves the FrameBuffer as it was.
    const uint32_t index = handle->frameIndex;
    handle->frameIndex = handle->frameCount;
    const bool found = FLAC__stream_decoder_seek_absolute(decoderOf(handle), target);
    if (handle->frameIndex.get() == handle->frameCount.get()) handle->frameIndex = index;
    if (!found || !holdWholeTargetFrame(handle, target)) return kFailed;
    handle->positionSeconds = seconds;
    return seconds;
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
