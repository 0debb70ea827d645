// Opening and releasing a StreamHandle; shared by OpenStream, CloseStream
// and ExamineFile.
#pragma once

#include <cstddef>

#include "abi/utility_types.h"
#include "library/plugin_base.h"
#include "stream/stream_handle.h"

// The file comment as the examination gives it: at most 79 characters and
// the terminator.
constexpr size_t kCommentBufferSize = 80;

// Opens `path` as a stream ready to play, or answers null. `commentBuffer`
// is null or a buffer of kCommentBufferSize bytes that receives the file's
// comment.
StreamHandle* openStreamHandle(PluginBase* base, const char* path, const abi::TagItem* tags,
                               char* commentBuffer);

// Releases the decoder, the file, the FrameBuffer and the handle. Null is ignored.
void releaseStreamHandle(StreamHandle* handle);
