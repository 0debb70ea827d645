#include "platform/library_calls.h"

#include "abi/offsets.h"
#include "abi/registers.h"

namespace platform {

abi::TagItem* findTagItem(abi::Library* utilityBase, uint32_t tag, const abi::TagItem* list) {
    abi::Registers regs{};
    regs.d[0] = tag;
    regs.a[0] = abi::addressOf(list);
    return abi::pointerAt<abi::TagItem>(abi::callSlot(utilityBase, abi::utility::FindTagItem, regs));
}

abi::TagItem* nextTagItem(abi::Library* utilityBase, abi::BePtr<abi::TagItem>* cursor) {
    abi::Registers regs{};
    regs.a[0] = abi::addressOf(cursor);
    return abi::pointerAt<abi::TagItem>(abi::callSlot(utilityBase, abi::utility::NextTagItem, regs));
}

uint32_t callHookPkt(abi::Library* utilityBase, abi::Hook* hook, void* object, void* message) {
    abi::Registers regs{};
    regs.a[0] = abi::addressOf(hook);
    regs.a[2] = abi::addressOf(object);
    regs.a[1] = abi::addressOf(message);
    return abi::callSlot(utilityBase, abi::utility::CallHookPkt, regs);
}

int32_t stricmp(abi::Library* utilityBase, const char* a, const char* b) {
    abi::Registers regs{};
    regs.a[0] = abi::addressOf(a);
    regs.a[1] = abi::addressOf(b);
    return static_cast<int32_t>(abi::callSlot(utilityBase, abi::utility::Stricmp, regs));
}

// A1 null selects the default keymap.
uint8_t toLocalCharacter(abi::Library* keymapBase, uint32_t codePoint) {
    abi::Registers regs{};
    regs.a[0] = codePoint;
    regs.a[1] = 0;
    return static_cast<uint8_t>(abi::callSlot(keymapBase, abi::keymap::ToLocal, regs));
}

uint32_t muiNewObject(abi::Library* muiMasterBase, const char* className, const abi::TagItem* tags) {
    abi::Registers regs{};
    regs.a[0] = abi::addressOf(className);
    regs.a[1] = abi::addressOf(tags);
    return abi::callSlot(muiMasterBase, abi::muimaster::NewObjectA, regs);
}

}  // namespace platform
