// GetAttribute: A0 = the handle, D0 = the attribute identifier.
#include "library/constants.h"
#include "library/host_conventions.h"
#include "library/vectors.h"
#include "stream/stream_handle.h"

uint32_t GetAttribute(PluginBase*, uint32_t handleAddress, uint32_t identifier) {
    const StreamHandle* handle = abi::pointerAt<const StreamHandle>(handleAddress);
    switch (identifier) {
        case host::AttrPosition:
            return static_cast<uint32_t>(handle->positionSeconds.get());
        case host::AttrFormatName:
            return abi::addressOf(kFormatName);
        case host::AttrFileSize:
            return abi::addressOf(&handle->fileSize);
        case host::AttrHundred:
            return 100;
        default:  // 0x80080104 to 0x80080106 and every other identifier
            return 0;
    }
}
