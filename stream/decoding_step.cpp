// A call starts with the FrameBuffer marked drained (frameIndex at
// frameCount), so that its first write replaces what the host has not
// taken and further writes of the same call follow it. The write callback
// always leaves frameIndex at 0 below a frameCount of one or more, so a
// FrameBuffer still marked drained afterwards means nothing was written; the
// host's place is then given back.
#include "stream/decoding_step.h"

#include "stream/frame_buffer.h"
#include "stream/handle_access.h"

namespace {

template <typename Call>
StepOutcome runStep(StreamHandle* handle, Call call) {
    const uint32_t index = handle->frameIndex;
    handle->frameIndex = handle->frameCount;
    const bool succeeded = call(decoderOf(handle));
    if (handle->frameIndex.get() == handle->frameCount.get()) {
        handle->frameIndex = index;
        return {succeeded, Written::Nothing};
    }
    if (frameBufferOf(handle) == nullptr) {
        dropFrameBuffer(handle);
        return {succeeded, Written::NoRoom};
    }
    return {succeeded, Written::Frames};
}

}  // namespace

StepOutcome decodeNextFrame(StreamHandle* handle) {
    return runStep(handle, [](FLAC__StreamDecoder* decoder) { return FLAC__stream_decoder_process_single(decoder) != 0; });
}

StepOutcome seekToSample(StreamHandle* handle, uint64_t sample) {
    return runStep(handle, [sample](FLAC__StreamDecoder* decoder) {
        return FLAC__stream_decoder_seek_absolute(decoder, sample) != 0;
    });
}
