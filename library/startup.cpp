// The start-up routine: checks the processor, opens the system libraries
// the plug-in needs and prepares muiLock. On any failure it undoes all of
// it and frees the base, and the library does not load.
#include "abi/exec_types.h"
#include "abi/offsets.h"
#include "library/lifecycle.h"
#include "platform/exec_calls.h"
#include "platform/system_bases.h"

namespace {

constexpr char kNoAltiVecMessage[] = "kestrel: No AltiVec unit detected. Please try the heron build\n";

// Only a query that stores a word (answers 4) and says "no" refuses; an
// unknown answer or a failed query lets the library load.
bool altivecMissing() {
    abi::Be32 present;
    present = 0;
    const abi::TagItem noTags[] = {{abi::TAG_DONE, 0}};
    const uint32_t stored =
        platform::getSystemAttribute(&present, sizeof present, abi::SYSTEMINFOTYPE_PPC_ALTIVEC, noTags);
    return stored == 4 && present.get() == 0;
}

// keymap.library 51.4 or later.
bool keymapRecentEnough(const abi::Library* keymap) {
    const uint16_t version = keymap->lib_Version;
    return version > 51 || (version == 51 && keymap->lib_Revision >= 4);
}

bool openSystemLibraries(PluginBase* base) {
    DOSBase = platform::openLibrary(abi::dos::Name, 51);
    if (DOSBase == nullptr) return false;
    base->intuitionBase = platform::openLibrary(abi::intuition::Name, 51);
    if (base->intuitionBase.get() == nullptr) return false;
    base->utilityBase = platform::openLibrary(abi::utility::Name, 36);
    if (base->utilityBase.get() == nullptr) return false;
    base->keymapBase = platform::openLibrary(abi::keymap::Name, 51);
    return base->keymapBase.get() != nullptr;
}

}  // namespace

uint32_t libraryStartup(uint32_t baseAddress, uint32_t segList, uint32_t execBase) {
    auto* base = abi::pointerAt<PluginBase>(baseAddress);
    base->segList = segList;
    SysBase = abi::pointerAt<abi::Library>(execBase);
    DOSBase = nullptr;  // null until opened: a refusal before then closes nothing

    if (altivecMissing()) {
        platform::debugPrint(kNoAltiVecMessage);
        releaseBase(base);
        return 0;
    }
    if (!openSystemLibraries(base)) {
        releaseBase(base);
        return 0;
    }
    platform::initSemaphore(&base->muiLock);
    if (!keymapRecentEnough(base->keymapBase)) {
        releaseBase(base);
        return 0;
    }
    return baseAddress;
}
