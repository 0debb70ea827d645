#include "stream/write_callback.h"

#include "stream/frame_buffer.h"
#include "stream/handle_access.h"
#include "stream/sample_packing.h"

namespace {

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
// silence the FrameBuffer grows to hold the silence and the new frame, and
// the next lone frame shrinks it back.
bool frameBufferFor(StreamHandle* handle, uint32_t kept, uint32_t blocksize) {
    if (kept > 0) return extendFrameBuffer(handle, handle->frameIndex.get(), kept, kept + blocksize);
    if (blocksize == handle->frameCount.get() && frameBufferOf(handle) != nullptr) return true;
    return allocateFrameBuffer(handle, blocksize);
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

    packSamples(frameBufferOf(handle) + kept, buffer, header.channels, header.bits_per_sample, header.blocksize);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}
