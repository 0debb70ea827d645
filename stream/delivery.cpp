// Delivery. DecodeStream (A0 = the handle, D0 = the host's buffer of 4096
// elements) hands out the FrameBuffer's frames and, once it is drained, has
// libFLAC decode the next frame into it for the following call: with the
// silence libFLAC writes first where frames are missing before it. libFLAC
// writes each decoded frame through the write callback.
#include "stream/delivery.h"

#include <algorithm>

#include "protocol/host_conventions.h"
#include "stream/decoding_step.h"
#include "stream/element_copy.h"
#include "stream/frame_buffer.h"
#include "stream/handle_access.h"
#include "stream/sample_packing.h"
#include "stream/stream_vectors.h"

// Every state is named, so that a state a later libFLAC adds is reported by
// the compiler (-Wswitch) instead of being taken for one of these.
bool decoderCanProgress(const FLAC__StreamDecoder* decoder) {
    switch (FLAC__stream_decoder_get_state(decoder)) {
        case FLAC__STREAM_DECODER_SEARCH_FOR_METADATA:
        case FLAC__STREAM_DECODER_READ_METADATA:
        case FLAC__STREAM_DECODER_SEARCH_FOR_FRAME_SYNC:
        case FLAC__STREAM_DECODER_READ_FRAME:
            return true;
        case FLAC__STREAM_DECODER_END_OF_STREAM:
        case FLAC__STREAM_DECODER_OGG_ERROR:
        case FLAC__STREAM_DECODER_SEEK_ERROR:
        case FLAC__STREAM_DECODER_ABORTED:
        case FLAC__STREAM_DECODER_MEMORY_ALLOCATION_ERROR:
        case FLAC__STREAM_DECODER_UNINITIALIZED:
            return false;
    }
    return false;
}

namespace {

constexpr int32_t kNothingMore = -1;

// Decodes one more frame unless the stream is broken or libFLAC can give
// nothing more. Answers whether the FrameBuffer holds a new frame.
bool refill(StreamHandle* handle) {
    if (handle->errorFlag.get() != 0 || !decoderCanProgress(decoderOf(handle))) return false;
    return decodeNextFrame(handle).written == Written::Frames;
}

// Elements written by earlier calls of this decoding step that the host has
// not taken yet. A refill starts from a drained FrameBuffer, so this is
// non-zero only when libFLAC writes more than once in one step: the silence
// it puts in for missing frames, then the frame that follows them.
uint32_t undelivered(const StreamHandle* handle) {
    if (frameBufferOf(handle) == nullptr) return 0;
    return handle->frameCount.get() - handle->frameIndex.get();
}

// Room for `kept` undelivered elements followed by `blocksize` new ones. A
// lone frame keeps the FrameBuffer while the block size stays the same; a
// handle that has none (a failed allocation before) gets one again. After
// silence the FrameBuffer grows, to twice its size at least, to hold the
// silence and the new frame; the room stays while the steps keep needing
// it, and a lone frame after a step that did not gets a FrameBuffer of its
// own size again.
bool frameBufferFor(StreamHandle* handle, uint32_t kept, uint32_t blocksize) {
    if (kept > 0) return frameBufferForFurtherWrite(handle, handle->frameIndex.get(), kept, blocksize);
    return frameBufferForFirstWrite(handle, blocksize);
}

}  // namespace

FLAC__StreamDecoderWriteStatus writeCallback(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                             const FLAC__int32* const buffer[], void* clientData) {
    const FLAC__FrameHeader& header = frame->header;
    if (header.blocksize == 0) return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    StreamHandle* handle = handleOf(clientData);

    const uint32_t kept = undelivered(handle);
    const bool haveBuffer = frameBufferFor(handle, kept, header.blocksize);
    handle->frameIndex = 0;
    handle->frameCount = haveBuffer ? kept + header.blocksize : header.blocksize;
    if (header.sample_rate != 0)
        handle->positionSeconds = static_cast<int64_t>(header.number.sample_number / header.sample_rate);
    if (!haveBuffer) return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;

    packSamples(frameBufferOf(handle) + kept, buffer, header.channels, header.bits_per_sample,
                header.number.sample_number, header.blocksize);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

int32_t DecodeStream(PluginBase*, uint32_t handleAddress, void* destination) {
    StreamHandle* handle = abi::pointerAt<StreamHandle>(handleAddress);
    const uint32_t* frames = frameBufferOf(handle);
    if (frames == nullptr || handle->errorFlag.get() != 0) return kNothingMore;

    const uint32_t index = handle->frameIndex;
    const uint32_t count = handle->frameCount;
    const uint32_t n = std::min(count - index, host::MaxFramesPerCall);
    copyElements(destination, frames + index, n);
    handle->frameIndex = index + n;
    const auto delivered = static_cast<int32_t>(n);
    if (index + n < count) return delivered;

    if (!refill(handle)) dropFrameBuffer(handle);
    return delivered;
}
