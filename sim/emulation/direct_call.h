// EmulCallDirectOS as the simulated system provides it, and the account of
// calls it refused.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

// Calls the slot at `offset` of the library in A6 of the calling thread's
// handle: saves D2-D7 and A2-A6, calls the entry, restores them and answers
// the entry's D0 (also left in D0). An offset that is not a negative
// multiple of six within the jump table, a slot without the trap word, or
// one the simulated library does not implement, is recorded as misuse and
// answers 0.
uint32_t emulCallDirectOS(int32_t offset);

// Calls the register-convention entry at `entry` on the calling thread's
// handle, with its registers as they are: EmulCallDirectOS without the slot.
uint32_t callEntry(uint32_t entry);

// The entry of every slot the simulated system does not implement; calling
// it through EmulCallDirectOS is recorded as misuse and answers 0.
uint32_t unimplementedEntry();

// The entry of the native slot at `offset` of `base`: its jump's address.
// A slot that holds no jump (or no slot at that offset) is recorded as
// misuse and answers 0.
uint32_t nativeSlotEntry(const void* base, int32_t offset);

// Records a call of the simulated system's that was refused as misuse.
void recordCallMisuse(std::string what);

// Where EmulCallDirectOS records the calls it refuses: the account that
// exists now (the System keeps one for its lifetime; there is one System
// at a time). Refusals while none exists go unrecorded.
class CallAccount {
public:
    CallAccount();
    ~CallAccount();
    CallAccount(const CallAccount&) = delete;
    CallAccount& operator=(const CallAccount&) = delete;

    void record(std::string what);
    // Misuse seen, oldest first. Empty when all was well.
    std::vector<std::string> errors() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> errors_;
};

}  // namespace sim
