// CloseStream, and the release of a handle it shares with ExamineFile.
#include "platform/dos_calls.h"
#include "platform/exec_calls.h"
#include "stream/frame_buffer.h"
#include "stream/handle_access.h"
#include "stream/handle_lifetime.h"
#include "stream/stream_vectors.h"

void releaseStreamHandle(StreamHandle* handle) {
    if (handle == nullptr) return;
    if (FLAC__StreamDecoder* decoder = decoderOf(handle)) {
        FLAC__stream_decoder_finish(decoder);
        FLAC__stream_decoder_delete(decoder);
    }
    if (handle->fileHandle.get() != 0) platform::dosClose(handle->fileHandle);
    releaseFrameBuffer(handle);
    platform::freeVecTaskPooled(handle);
}

// CloseStream: the handle comes in D0, not A0 like the other stream vectors.
void CloseStream(PluginBase*, uint32_t handle) { releaseStreamHandle(abi::pointerAt<StreamHandle>(handle)); }
