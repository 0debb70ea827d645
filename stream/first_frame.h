// Decoding the stream's first audio frame at the end of opening, so that a
// host with a notification hook finds it waiting in the FrameBuffer.
#pragma once

#include "stream/stream_handle.h"

// `lastCallSucceeded` is the result of the metadata processing.
void decodeFirstFrame(StreamHandle* handle, bool lastCallSucceeded);
