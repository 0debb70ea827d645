// CloseStream: the handle comes in D0, not A0 like the other stream vectors.
#include "abi/byteorder.h"
#include "library/vectors.h"
#include "stream/stream_open.h"

void CloseStream(PluginBase*, uint32_t handle) { releaseStreamHandle(abi::pointerAt<StreamHandle>(handle)); }
