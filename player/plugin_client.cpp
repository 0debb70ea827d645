/*
 * Wraps calls to a library's slots in typed methods, and builds the tag lists and the message hook
 * that go with such an interface. The PluginClient methods all go through call(), which zeroes a
 * register set, fills d0 and a0 and returns what the slot answers. Pointers cross as 32-bit values
 * made by abi::addressOf and are turned back by abi::pointerAt.
 */
#include "player/plugin_client.h"

#include <cstring>

namespace host {

namespace {
uint32_t call(abi::Library* base, int32_t offset, uint32_t d0, uint32_t a0) {
    abi::Registers regs{};
    regs.d[0] = d0;
    regs.a[0] = a0;
    return abi::callSlot(base, offset, regs);
}
}  // namespace

uint32_t PluginClient::openStream(const char* path, const abi::TagItem* tags) const {
    return call(base_, vector::OpenStream, abi::addressOf(tags), abi::addressOf(path));
}
void PluginClient::closeStream(uint32_t handle) const { call(base_, vector::CloseStream, handle, 0); }
int32_t PluginClient::seekStream(uint32_t handle, int32_t seconds) const {
    // The signed value travels as its bit pattern, so -1 second goes out as 0xFFFFFFFF, and a
    // negative answer is recovered by the outer cast.
    return static_cast<int32_t>(call(base_, vector::SeekStream, static_cast<uint32_t>(seconds), handle));
}
int32_t PluginClient::decodeStream(uint32_t handle, void* destination) const {
    return static_cast<int32_t>(call(base_, vector::DecodeStream, abi::addressOf(destination), handle));
}
uint32_t PluginClient::getAttribute(uint32_t handle, uint32_t identifier) const {
    return call(base_, vector::GetAttribute, identifier, handle);
}
uint32_t PluginClient::aboutPanel(uint32_t mode, uint32_t record) const {
    // The registers run against the parameter order: `record` goes in d0 and `mode` in a0.
    return call(base_, vector::AboutPanel, record, mode);
}
uint32_t PluginClient::examineFile(const char* path, const abi::TagItem* tags) const {
    return call(base_, vector::ExamineFile, abi::addressOf(tags), abi::addressOf(path));
}
uint32_t PluginClient::callSlot(int slot, uint32_t d0, uint32_t a0) const {
    return call(base_, abi::slotOffset(slot), d0, a0);
}

TagList& TagList::add(uint32_t tag, uint32_t data) {
    abi::TagItem item;
    item.ti_Tag = tag;
    item.ti_Data = data;
    items_.push_back(item);
    return *this;
}
const abi::TagItem* TagList::items() {
    // Ends the list once; a repeated call adds nothing. The returned pointer is into items_, so a
    // later add() can invalidate it and would also put its tag behind the terminator.
    if (items_.empty() || items_.back().ti_Tag.get() != abi::TAG_DONE) add(abi::TAG_DONE, 0u);
    return items_.data();
}

NotificationHook::NotificationHook(std::function<void(const ReceivedMessage&)> onMessage)
    : onMessage_(std::move(onMessage)) {
    hook_.h_Entry = abi::addressOf(reinterpret_cast<const void*>(&NotificationHook::entry));
    // The hook keeps this object's address, so the object must stay where it is for as long as the
    // hook can be called.
    hook_.h_Data = abi::addressOf(this);
}

uint32_t NotificationHook::entry(abi::Registers& regs) {
    auto* hook = abi::pointerAt<abi::Hook>(regs.a[0]);
    auto* self = abi::pointerAt<NotificationHook>(hook->h_Data.get());
    const auto* message = abi::pointerAt<HostMessage>(regs.a[1]);
    ReceivedMessage received{message->command, message->identifier, message->value, message->length, regs.a[2]};
    if (self->onMessage_) self->onMessage_(received);
    return 0;
}

}  // namespace host
