// OpenStream: A0 = the path, D0 = the open tag list, A6 = the PluginBase.
#include "abi/byteorder.h"
#include "library/vectors.h"
#include "stream/stream_open.h"

uint32_t OpenStream(abi::Registers& regs) {
    StreamHandle* handle =
        openStreamHandle(abi::pointerAt<PluginBase>(regs.a[6]), abi::pointerAt<const char>(regs.a[0]),
                         abi::pointerAt<const abi::TagItem>(regs.d[0]), nullptr);
    return abi::addressOf(handle);
}
