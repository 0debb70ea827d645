// DecodeStream: A0 = the handle, D0 = the host's buffer of 4096 elements.
// Hands out the FrameBuffer's frames and, once it is drained, has libFLAC
// decode the next frame into it for the following call: with the silence
// libFLAC writes first where frames are missing before it.
#include <algorithm>

#include "library/host_conventions.h"
#include "library/vectors.h"
#include "stream/decoder_progress.h"
#include "stream/element_copy.h"
#include "stream/frame_buffer.h"
#include "stream/handle_access.h"

namespace {

constexpr int32_t kNothingMore = -1;

// Decodes one more frame unless the stream is broken or libFLAC can give
// nothing more; the write callback resets frameIndex when a frame comes,
// and appends each further write of the same step.
void refill(StreamHandle* handle) {
    FLAC__StreamDecoder* decoder = decoderOf(handle);
    if (handle->errorFlag.get() == 0 && decoderCanProgress(decoder))
        FLAC__stream_decoder_process_single(decoder);
}

}  // namespace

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

    refill(handle);
    if (handle->frameIndex.get() == 0) return delivered;
    handle->frameCount = 0;
    releaseFrameBuffer(handle);
    return delivered;
}
