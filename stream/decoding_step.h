// One libFLAC call on a stream's decoder, and what the write callback made
// of it. DecodeStream and SeekStream ask libFLAC for frames only through
// these, so that whether a call wrote is answered here and nowhere else.
#pragma once

#include <cstdint>

#include "protocol/stream_handle.h"

enum class Written {
    Nothing,  // no frame reached the write callback; the FrameBuffer is as it was
    Frames,   // the FrameBuffer holds what the call wrote, from frameIndex 0
    NoRoom,   // a frame came, but no FrameBuffer could be had for it: the handle has none
};

struct StepOutcome {
    bool succeeded;  // libFLAC's own answer
    Written written;
};

// FLAC__stream_decoder_process_single: the next frame, or the silence for
// missing frames and the frame after it.
StepOutcome decodeNextFrame(StreamHandle* handle);

// FLAC__stream_decoder_seek_absolute: the frame that holds `sample`,
// trimmed to begin there.
StepOutcome seekToSample(StreamHandle* handle, uint64_t sample);
