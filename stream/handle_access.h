// Typed views of the handle's address fields, which the record keeps as
// 32-bit big-endian words.
#pragma once

#include <FLAC/stream_decoder.h>

#include <cstdint>

#include "abi/byteorder.h"
#include "protocol/stream_handle.h"

inline FLAC__StreamDecoder* decoderOf(const StreamHandle* handle) {
    return abi::pointerAt<FLAC__StreamDecoder>(handle->decoder.get());
}

inline uint32_t* frameBufferOf(const StreamHandle* handle) {
    return abi::pointerAt<uint32_t>(handle->frameBuffer.get());
}

// libFLAC hands every callback the handle as its client data.
inline StreamHandle* handleOf(void* clientData) {
    return static_cast<StreamHandle*>(clientData);
}
