// libFLAC's write callback: converts each decoded frame into the handle's
// FrameBuffer, after what the host has not taken yet of the same decoding
// step, and keeps positionSeconds at the frame's first sample.
#pragma once

#include <FLAC/stream_decoder.h>

FLAC__StreamDecoderWriteStatus writeCallback(const FLAC__StreamDecoder* decoder,
                                             const FLAC__Frame* frame,
                                             const FLAC__int32* const buffer[], void* clientData);
