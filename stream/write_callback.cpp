#include "stream/write_callback.h"

#include "stream/frame_buffer.h"
#include "stream/handle_access.h"
#include "stream/sample_packing.h"

namespace {

// The FrameBuffer is kept while the block size stays the same; a handle that
// has none (a failed allocation before) gets one again.
bool frameBufferFor(StreamHandle* handle, uint32_t blocksize) {
    if (blocksize == handle->frameCount.get() && frameBufferOf(handle) != nullptr) return true;
    return allocateFrameBuffer(handle, blocksize);
}

}  // namespace

FLAC__StreamDecoderWriteStatus writeCallback(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                             const FLAC__int32* const buffer[], void* clientData) {
    const FLAC__FrameHeader& header = frame->header;
    if (header.blocksize == 0) return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    StreamHandle* handle = handleOf(clientData);

    const bool haveBuffer = frameBufferFor(handle, header.blocksize);
    handle->frameIndex = 0;
    handle->frameCount = header.blocksize;
    if (header.sample_rate != 0)
        handle->positionSeconds = static_cast<int64_t>(header.number.sample_number / header.sample_rate);
    if (!haveBuffer) return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;

    packSamples(frameBufferOf(handle), buffer, header.channels, header.bits_per_sample, header.blocksize);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}
