// The title of a stream that names none: the file's name without ".flac".
#pragma once

#include "abi/exec_types.h"
#include "stream/stream_handle.h"

// When `title` is empty, copies the last component of `path` into it
// (127 characters at most) and cuts a trailing ".flac" in any case from a
// copied text longer than five characters.
void fallBackToFileName(StreamHandle* handle, abi::Library* utilityBase, const char* path);
