// Opening and releasing a StreamHandle; shared by OpenStream, CloseStream
// and ExamineFile.
#pragma once

#include "abi/utility_types.h"
#include "core/plugin_base.h"
#include "protocol/stream_handle.h"

// Opens `path` as a stream ready to play, or answers null. `commentBuffer`
// is null or a buffer of host::CommentSize bytes that receives the file's
// comment.
StreamHandle* openStreamHandle(PluginBase* base, const char* path, const abi::TagItem* tags,
                               char* commentBuffer);

// Releases the decoder, the file, the FrameBuffer and the handle. Null is ignored.
void releaseStreamHandle(StreamHandle* handle);
