// The host side of the plug-in: typed calls of its vectors through the
// calling task's EmulHandle, as a host player makes them (the registers of
// protocol/vector_calls.h, A6 the base, EmulCallDirectOS).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "abi/exec_types.h"
#include "abi/utility_types.h"
#include "protocol/host_conventions.h"

namespace host {

class PluginClient {
public:
    explicit PluginClient(abi::Library* base) : base_(base) {}
    abi::Library* base() const { return base_; }

    uint32_t openStream(const char* path, const abi::TagItem* tags) const;  // handle address, or 0
    void closeStream(uint32_t handle) const;
    int32_t seekStream(uint32_t handle, int32_t seconds) const;
    int32_t decodeStream(uint32_t handle, void* destination) const;  // frames, or -1
    uint32_t getAttribute(uint32_t handle, uint32_t identifier) const;
    uint32_t aboutPanel(uint32_t mode, uint32_t record) const;
    uint32_t examineFile(const char* path, const abi::TagItem* tags) const;  // 1 or 0

    // Any slot (1 to 15) with the given D0 and A0 (and nothing else set).
    uint32_t callSlot(int slot, uint32_t d0, uint32_t a0) const;

private:
    abi::Library* base_;
};

// A tag list in big-endian memory, ended with TAG_DONE.
class TagList {
public:
    TagList& add(uint32_t tag, uint32_t data);
    TagList& add(uint32_t tag, const void* data) { return add(tag, abi::addressOf(data)); }
    const abi::TagItem* items();

private:
    std::vector<abi::TagItem> items_;
};

// One message the hook received, copied out of the HostMessage.
struct ReceivedMessage {
    uint32_t command;
    uint32_t identifier;
    uint32_t value;
    uint32_t length;
    uint32_t object;  // A2: the StreamHandle
};

// A notification hook whose entry calls a C++ function for each message.
class NotificationHook {
public:
    explicit NotificationHook(std::function<void(const ReceivedMessage&)> onMessage);
    NotificationHook(const NotificationHook&) = delete;
    NotificationHook& operator=(const NotificationHook&) = delete;
    abi::Hook* hook() { return &hook_; }

private:
    // The hook's register-convention entry (A0 hook, A2 object, A1 message).
    static uint32_t entry();
    abi::Hook hook_{};
    std::function<void(const ReceivedMessage&)> onMessage_;
};

}  // namespace host
