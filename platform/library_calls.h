// utility, keymap and muimaster operations, on the bases the plug-in keeps
// in its PluginBase.
#pragma once

#include <cstdint>

#include "abi/exec_types.h"
#include "abi/utility_types.h"

namespace platform {

abi::TagItem* findTagItem(abi::Library* utilityBase, uint32_t tag, const abi::TagItem* list);
// `cursor` is the big-endian list pointer that NextTagItem advances.
abi::TagItem* nextTagItem(abi::Library* utilityBase, abi::BePtr<abi::TagItem>* cursor);
uint32_t callHookPkt(abi::Library* utilityBase, abi::Hook* hook, void* object, void* message);
int32_t stricmp(abi::Library* utilityBase, const char* a, const char* b);

uint8_t toLocalCharacter(abi::Library* keymapBase, uint32_t codePoint);

uint32_t muiNewObject(abi::Library* muiMasterBase, const char* className, const abi::TagItem* tags);

}  // namespace platform
