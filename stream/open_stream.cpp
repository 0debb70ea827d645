// OpenStream: A0 = the path, D0 = the open tag list, A6 = the PluginBase.
#include "abi/byteorder.h"
#include "library/vectors.h"
#include "stream/stream_open.h"

uint32_t OpenStream(PluginBase* base, const abi::TagItem* tags, const char* path) {
    return abi::addressOf(openStreamHandle(base, path, tags, nullptr));
}
