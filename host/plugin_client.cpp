/*
 * Carries a host's calls to the plug-in's vectors and its notifications back. Typed calls name a
 * vector and pass the library base first; callSlot fills the registers by hand. In the other
 * direction, a hook's static entry finds its C++ object through the hook's data field.
 */
#include "host/plugin_client.h"

#include <cstring>

#include "protocol/vector_calls.h"
#include "sim/emulation/thread_handle.h"

namespace host {

// The vector takes the tags before the path, the reverse of this method's order; examineFile does
// the same.
uint32_t PluginClient::openStream(const char* path, const abi::TagItem* tags) const {
    return sim::call<call::OpenStream>(base_, tags, path);
}
void PluginClient::closeStream(uint32_t handle) const { sim::call<call::CloseStream>(base_, handle); }
int32_t PluginClient::seekStream(uint32_t handle, int32_t seconds) const {
    return sim::call<call::SeekStream>(base_, handle, seconds);
}
int32_t PluginClient::decodeStream(uint32_t handle, void* destination) const {
    return sim::call<call::DecodeStream>(base_, handle, destination);
}
uint32_t PluginClient::getAttribute(uint32_t handle, uint32_t identifier) const {
    return sim::call<call::GetAttribute>(base_, handle, identifier);
}
uint32_t PluginClient::aboutPanel(uint32_t mode, uint32_t record) const {
    return sim::call<call::AboutPanel>(base_, mode, record);
}
uint32_t PluginClient::examineFile(const char* path, const abi::TagItem* tags) const {
    return sim::call<call::ExamineFile>(base_, tags, path);
}
// Only D0, A0 and A6 are written, so the other registers keep what the task's earlier calls left
// in them.
uint32_t PluginClient::callSlot(int slot, uint32_t d0, uint32_t a0) const {
    abi::EmulHandle& handle = sim::emulHandle();
    handle.Dn[0] = d0;
    handle.An[0] = a0;
    handle.An[6] = abi::addressOf(base_);
    return handle.EmulCallDirectOS(abi::slotOffset(slot));
}

TagList& TagList::add(uint32_t tag, uint32_t data) {
    abi::TagItem item;
    item.ti_Tag = tag;
    item.ti_Data = data;
    items_.push_back(item);
    return *this;
}
// Ends the list once, however often it is called. Add every tag first: a later one would land
// behind TAG_DONE, and growing the vector can invalidate the pointer returned here.
const abi::TagItem* TagList::items() {
    if (items_.empty() || items_.back().ti_Tag.get() != abi::TAG_DONE) add(abi::TAG_DONE, 0u);
    return items_.data();
}

NotificationHook::NotificationHook(std::function<void(const ReceivedMessage&)> onMessage)
    : onMessage_(std::move(onMessage)) {
    hook_.h_Entry = abi::functionAddress(&NotificationHook::entry);
    // The hook keeps this object's address, so the object must stay in place and outlive every use
    // of the hook.
    hook_.h_Data = abi::addressOf(this);
}

uint32_t NotificationHook::entry() {
    return abi::op::utility::HookEntry::serve(sim::emulHandle(), [](uint32_t, abi::Hook* hook, void* object,
                                                                     void* messageAddress) -> uint32_t {
        auto* self = abi::pointerAt<NotificationHook>(hook->h_Data.get());
        const auto* message = static_cast<const HostMessage*>(messageAddress);
        ReceivedMessage received{message->command, message->identifier, message->value, message->length,
                                 abi::addressOf(object)};
        // An empty function is allowed: the message is dropped and the plug-in still gets 0.
        if (self->onMessage_) self->onMessage_(received);
        return 0;
    });
}

}  // namespace host
