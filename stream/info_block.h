// Filling the InfoBlock and totalSeconds once the stream's STREAMINFO is known.
#pragma once

#include "stream/stream_handle.h"

void fillInfoBlock(StreamHandle* handle);
