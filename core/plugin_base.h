// The library base: the system's Library header followed by the plug-in's
// library bases and its lock. One per loaded library, shared by all openers.
#pragma once

#include <cstddef>

#include "abi/exec_types.h"

struct PluginBase {
    abi::Library library;
    abi::Be8 muiOpen;  // 1 while muimaster.library is open for the plug-in
    abi::Be8 pad;
    abi::Be32 segList;
    abi::BePtr<abi::Library> utilityBase;
    abi::BePtr<abi::Library> muiMasterBase;
    abi::BePtr<abi::Library> intuitionBase;
    abi::BePtr<abi::Library> keymapBase;
    abi::SignalSemaphore muiLock;
};
ABI_OFFSET(PluginBase, muiOpen, 34);
ABI_OFFSET(PluginBase, segList, 36);
ABI_OFFSET(PluginBase, utilityBase, 40);
ABI_OFFSET(PluginBase, muiMasterBase, 44);
ABI_OFFSET(PluginBase, intuitionBase, 48);
ABI_OFFSET(PluginBase, keymapBase, 52);
ABI_OFFSET(PluginBase, muiLock, 56);
ABI_SIZE(PluginBase, 102);
