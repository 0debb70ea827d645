// libFLAC's input callbacks: they serve the bytes of the stream's open file
// and keep readPosition in step with the file. The error callback records
// that libFLAC met a decoding error. Client data is the StreamHandle.
#pragma once

#include <FLAC/stream_decoder.h>

FLAC__StreamDecoderReadStatus readCallback(const FLAC__StreamDecoder* decoder, FLAC__byte buffer[],
                                           size_t* bytes, void* clientData);
FLAC__StreamDecoderSeekStatus seekCallback(const FLAC__StreamDecoder* decoder, FLAC__uint64 offset,
                                           void* clientData);
FLAC__StreamDecoderTellStatus tellCallback(const FLAC__StreamDecoder* decoder, FLAC__uint64* offset,
                                           void* clientData);
FLAC__StreamDecoderLengthStatus lengthCallback(const FLAC__StreamDecoder* decoder,
                                               FLAC__uint64* length, void* clientData);
FLAC__bool eofCallback(const FLAC__StreamDecoder* decoder, void* clientData);
void errorCallback(const FLAC__StreamDecoder* decoder, FLAC__StreamDecoderErrorStatus status,
                   void* clientData);
