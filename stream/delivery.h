// Delivery of the decoded frames: libFLAC's write callback, and whether
// asking libFLAC for another frame can give anything.
#pragma once

#include <FLAC/stream_decoder.h>

// Converts each decoded frame into the handle's FrameBuffer, after what the
// host has not taken yet of the same decoding step, and keeps
// positionSeconds at the frame's first sample.
FLAC__StreamDecoderWriteStatus writeCallback(const FLAC__StreamDecoder* decoder,
                                             const FLAC__Frame* frame,
                                             const FLAC__int32* const buffer[], void* clientData);

// False once the decoder has reached the end of the stream, aborted, failed
// a seek or an allocation, or is not decoding at all: in those states libFLAC
// decodes nothing more until a successful seek (or never, after an error).
bool decoderCanProgress(const FLAC__StreamDecoder* decoder);
