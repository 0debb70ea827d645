// CloseStream: the handle comes in D0, not A0 like the other stream vectors.
#include "abi/byteorder.h"
#include "library/vectors.h"
#include "stream/stream_open.h"

uint32_t CloseStream(abi::Registers& regs) {
    releaseStreamHandle(abi::pointerAt<StreamHandle>(regs.d[0]));
    return 0;
}
