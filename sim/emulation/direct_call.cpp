/*
 * Checks a library's jump table before a call goes through it, in two forms: trap slots, whose
 * entries work on the calling thread's register handle, and native slots, whose address is handed
 * back for an ordinary call. Both gates test the base, then the offset, then the slot's opcode,
 * since each test makes the next read valid. A failed test ends in a text for the current account
 * and the answer 0.
 */
#include "sim/emulation/direct_call.h"

#include <atomic>
#include <cstdio>

#include "abi/exec_types.h"
#include "abi/registers.h"
#include "sim/emulation/thread_handle.h"

namespace sim {

namespace {

std::atomic<CallAccount*> currentAccount{nullptr};

// The registers a call leaves as they were: D2-D7 and A2-A6.
struct PreservedRegisters {
    uint32_t d[6];
    uint32_t a[5];

    explicit PreservedRegisters(const abi::EmulHandle& handle) {
        for (int i = 0; i < 6; ++i) d[i] = handle.Dn[2 + i];
        for (int i = 0; i < 5; ++i) a[i] = handle.An[2 + i];
    }
    void restore(abi::EmulHandle& handle) const {
        for (int i = 0; i < 6; ++i) handle.Dn[2 + i] = d[i];
        for (int i = 0; i < 5; ++i) handle.An[2 + i] = a[i];
    }
};

// Records a call through `gate` that was not made, and answers 0.
uint32_t refuse(const char* gate, uint32_t base, int32_t offset, const char* why) {
    const auto* library = abi::pointerAt<const abi::Library>(base);
    const char* name = library != nullptr ? library->lib_Node.ln_Name.get() : nullptr;
    char text[160];
    // Text beyond 159 characters is cut, and the reason goes first because it stands last.
    std::snprintf(text, sizeof text, "%s(%d) on %s: %s", gate, static_cast<int>(offset),
                  name != nullptr ? name : "an unnamed library", why);
    recordCallMisuse(text);
    return 0;
}

uint32_t refuse(uint32_t base, int32_t offset, const char* why) {
    return refuse("EmulCallDirectOS", base, offset, why);
}

// A slot offset: a negative multiple of the slot size within the jump table.
bool isSlotOf(const abi::Library& library, int32_t offset) {
    // With a lib_NegSize of 30, -12 and -30 pass, while -8 (no multiple), -36 (beyond the table)
    // and 0 fail.
    return offset < 0 && offset % abi::kSlotSize == 0 && -offset <= library.lib_NegSize;
}

// D1, A0, A1 and A7 are not put back, so they hold whatever the entry left in them.
uint32_t callEntryOn(abi::EmulHandle& handle, uint32_t entry) {
    const PreservedRegisters preserved(handle);
    const uint32_t d0 = abi::pointerAt<abi::RegisterEntryFunction>(entry)();
    preserved.restore(handle);
    handle.Dn[0] = d0;
    return d0;
}

}  // namespace

uint32_t callEntry(uint32_t entry) { return callEntryOn(emulHandle(), entry); }

uint32_t emulCallDirectOS(int32_t offset) {
    abi::EmulHandle& handle = emulHandle();
    const uint32_t base = handle.An[6];
    const auto* library = abi::pointerAt<const abi::Library>(base);
    if (library == nullptr) return refuse(base, offset, "A6 holds no library");
    if (!isSlotOf(*library, offset)) return refuse(base, offset, "the library has no such slot");
    const abi::JumpSlot& slot = abi::slotAt(abi::pointerAt<const void>(base), offset);
    if (slot.opcode != abi::kTrapOpcode) return refuse(base, offset, "the slot is not a trap");
    const uint32_t entry = slot.entry;
    // The placeholder is recognised by its address and not run, so the record can name the library
    // and offset.
    if (entry == abi::functionAddress(unimplementedEntry)) {
        return refuse(base, offset, "the simulated system does not implement it");
    }
    return callEntryOn(handle, entry);
}

uint32_t unimplementedEntry() { return 0; }

uint32_t nativeSlotEntry(const void* base, int32_t offset) {
    const auto* library = static_cast<const abi::Library*>(base);
    const uint32_t address = abi::addressOf(base);
    if (library == nullptr) return refuse("native call", address, offset, "no library");
    if (!isSlotOf(*library, offset)) return refuse("native call", address, offset, "the library has no such slot");
    const abi::JumpSlot& slot = abi::slotAt(base, offset);
    // A trap slot's entry expects its arguments in the handle, not as the ordinary arguments
    // callNative passes.
    if (slot.opcode != abi::kJumpOpcode) return refuse("native call", address, offset, "the slot holds no jump");
    return slot.entry;
}

void recordCallMisuse(std::string what) {
    // Loaded once, so the pointer tested is the pointer used.
    if (CallAccount* account = currentAccount.load()) account->record(std::move(what));
}

CallAccount::CallAccount() { currentAccount = this; }

CallAccount::~CallAccount() {
    CallAccount* self = this;
    // Clears the pointer only if it still names this account: when B was created after A,
    // destroying A leaves B current.
    currentAccount.compare_exchange_strong(self, nullptr);
}

void CallAccount::record(std::string what) {
    std::lock_guard lock(mutex_);
    errors_.push_back(std::move(what));
}

std::vector<std::string> CallAccount::errors() const {
    std::lock_guard lock(mutex_);
    return errors_;
}

}  // namespace sim
