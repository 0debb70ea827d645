/*
 * Input for libFLAC rests on one counter, readPosition: reads advance it, seeks set it, and the
 * tell and end-of-file answers come from it without asking DOS. It starts out right because
 * opening clears the handle and rewinds the file after the marker check.
 */
#include "stream/input_callbacks.h"

#include "abi/dos_types.h"
#include "platform/dos_calls.h"
#include "stream/handle_access.h"

FLAC__StreamDecoderReadStatus readCallback(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                           size_t* bytes, void* clientData) {
    // Reading zero bytes would give 0 and pass for the end of the stream.
    if (*bytes == 0) return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    StreamHandle* handle = handleOf(clientData);
    // libFLAC asks for at most its own buffer's size, far below 2 GiB.
    const int32_t got = platform::dosRead(handle->fileHandle, buffer, static_cast<int32_t>(*bytes));
    // Leaves before the count is added: -1 cast to 64 bits unsigned would move readPosition back
    // by one.
    if (got < 0) return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    handle->readPosition = handle->readPosition.get() + static_cast<uint64_t>(got);
    *bytes = static_cast<size_t>(got);
    // A short read is no end: 100 bytes of 8192 asked for still continue, and only 0 ends the
    // stream.
    return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE
                   : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

FLAC__StreamDecoderSeekStatus seekCallback(const FLAC__StreamDecoder*, FLAC__uint64 offset,
                                           void* clientData) {
    StreamHandle* handle = handleOf(clientData);
    if (platform::dosSeek64(handle->fileHandle, static_cast<int64_t>(offset), abi::OFFSET_BEGINNING) == -1)
        return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    // Set only after the seek succeeded, so a failed one leaves the old position.
    handle->readPosition = offset;
    return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
}

FLAC__StreamDecoderTellStatus tellCallback(const FLAC__StreamDecoder*, FLAC__uint64* offset,
                                           void* clientData) {
    *offset = handleOf(clientData)->readPosition;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus lengthCallback(const FLAC__StreamDecoder*, FLAC__uint64* length,
                                               void* clientData) {
    *length = handleOf(clientData)->streamLength;
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool eofCallback(const FLAC__StreamDecoder*, void* clientData) {
    const StreamHandle* handle = handleOf(clientData);
    // A position beyond the length, as a seek may set, also counts as the end.
    return handle->readPosition.get() >= handle->streamLength.get();
}

void errorCallback(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* clientData) {
    // The kind of error makes no difference: while the flag is set, opening refuses the stream and
    // DecodeStream answers -1.
    handleOf(clientData)->errorFlag = 1;
}
