/*
 * Teardown shared by a failed start-up and an expunge; the base memory goes last because it holds
 * the other library pointers.
 */
#include "library/lifecycle.h"
#include "platform/exec_calls.h"
#include "platform/system_bases.h"

void releaseBase(PluginBase* base) {
    platform::closeLibrary(DOSBase);
    DOSBase = nullptr;
    platform::closeLibrary(base->intuitionBase);
    platform::closeLibrary(base->utilityBase);
    platform::closeLibrary(base->keymapBase);

    const uint32_t negativeSize = base->library.lib_NegSize;
    const uint32_t size = negativeSize + base->library.lib_PosSize;
    // The allocation begins lib_NegSize bytes below the base, where the vectors lie.
    platform::freeMem(reinterpret_cast<unsigned char*>(base) - negativeSize, size);
}
