/*
 * Forwards utility, keymap and muimaster operations. There is no global base here: the caller
 * passes the library's base each time.
 */
#include "platform/library_calls.h"

#include "abi/operations.h"
#include "platform/register_calls.h"

namespace platform {

abi::TagItem* findTagItem(abi::Library* utilityBase, uint32_t tag, const abi::TagItem* list) {
    return call<abi::op::utility::FindTagItem>(utilityBase, tag, list);
}

abi::TagItem* nextTagItem(abi::Library* utilityBase, abi::BePtr<abi::TagItem>* cursor) {
    return call<abi::op::utility::NextTagItem>(utilityBase, cursor);
}

uint32_t callHookPkt(abi::Library* utilityBase, abi::Hook* hook, void* object, void* message) {
    return call<abi::op::utility::CallHookPkt>(utilityBase, hook, object, message);
}

int32_t stricmp(abi::Library* utilityBase, const char* a, const char* b) {
    return call<abi::op::utility::Stricmp>(utilityBase, a, b);
}

// A null keymap selects the default one.
uint8_t toLocalCharacter(abi::Library* keymapBase, uint32_t codePoint) {
    // One code point gives one byte, which is why convertToLocal's output never outgrows its
    // input.
    return call<abi::op::keymap::ToLocal>(keymapBase, codePoint, nullptr);
}

// The object comes back as a 32-bit address that fits a tag's data directly, as createPanelObject
// uses it; 0 means none was made.
uint32_t muiNewObject(abi::Library* muiMasterBase, const char* className, const abi::TagItem* tags) {
    return call<abi::op::muimaster::NewObjectA>(muiMasterBase, className, tags);
}

}  // namespace platform
