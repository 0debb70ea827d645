// Whether asking libFLAC for another frame can give anything.
#pragma once

#include <FLAC/stream_decoder.h>

// False once the decoder has reached the end of the stream, aborted, failed
// a seek or an allocation, or is not decoding at all: in those states libFLAC
// decodes nothing more until a successful seek (or never, after an error).
bool decoderCanProgress(const FLAC__StreamDecoder* decoder);
