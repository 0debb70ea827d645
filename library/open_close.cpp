// Open and Close. exec calls both with task switching forbidden; waiting
// for muiLock or for muimaster.library to load lets other tasks in, so each
// tests its condition again once it holds the lock.
#include "abi/offsets.h"
#include "library/lifecycle.h"
#include "library/standard_vectors.h"
#include "platform/exec_calls.h"

namespace {

constexpr uint32_t kMuimasterVersion = 19;

abi::Library* answerBase(PluginBase* base) { return &base->library; }

}  // namespace

// The first opener opens muimaster.library; later ones find it open and
// take no lock. The version asked for in D0 is not examined.
abi::Library* LibOpen(PluginBase* base, uint32_t) {
    abi::Library& library = base->library;
    const bool muiWasOpen = base->muiOpen != 0;
    library.lib_Flags = library.lib_Flags & ~abi::LIBF_DELEXP;
    library.lib_OpenCnt += 1;
    if (muiWasOpen) return answerBase(base);

    platform::obtainSemaphore(&base->muiLock);
    if (base->muiOpen != 0) {
        platform::releaseSemaphore(&base->muiLock);
        return answerBase(base);
    }
    base->muiMasterBase = platform::openLibrary(abi::muimaster::Name, kMuimasterVersion);
    if (base->muiMasterBase.get() != nullptr) {
        base->muiOpen = 1;
        platform::releaseSemaphore(&base->muiLock);
        return answerBase(base);
    }
    base->muiMasterBase = nullptr;
    library.lib_OpenCnt -= 1;
    platform::releaseSemaphore(&base->muiLock);
    return nullptr;
}

// The last closer closes muimaster.library, and removes the library when
// an expunge is pending.
uint32_t LibClose(PluginBase* base) {
    abi::Library& library = base->library;
    library.lib_OpenCnt -= 1;
    if (library.lib_OpenCnt == 0) {
        platform::obtainSemaphore(&base->muiLock);
        if (library.lib_OpenCnt == 0) {
            base->muiOpen = 0;
            platform::closeLibrary(base->muiMasterBase);
            base->muiMasterBase = nullptr;
        }
        platform::releaseSemaphore(&base->muiLock);
    }
    if ((library.lib_Flags & abi::LIBF_DELEXP) != 0) return expungeStep(base);
    return 0;
}
