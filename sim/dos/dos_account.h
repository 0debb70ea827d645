// dos.library's accounts and the failures a test plans: calls per kind,
// bytes read, failing calls (the nth of one kind or of any kind), failing
// byte offsets and short reads. Safe on any number of tasks at once.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <set>

#include "sim/system.h"

namespace sim {

class DosAccount {
public:
    // Counts one call of `op`; answers whether that call is to fail.
    bool countCall(DosOp op);

    void failCall(DosOp op, uint64_t nth);
    void failAnyCall(uint64_t nth);
    void failReadAtOffset(uint64_t offset);
    void setShortReads(uint32_t maxBytes);
    void clearFailures();

    // Whether a read of the bytes [begin, begin + length) is to fail.
    bool readFails(uint64_t begin, uint64_t length) const;
    // The most bytes one Read may deliver; 0 is no limit.
    uint32_t shortReadLimit() const;
    void addBytesRead(uint64_t count);

    uint64_t callCount(DosOp op) const;
    uint64_t bytesRead() const;

private:
    static constexpr size_t kOps = 5;
    static size_t index(DosOp op) { return static_cast<size_t>(op); }

    mutable std::mutex mutex_;
    std::array<uint64_t, kOps> calls_{};
    uint64_t anyCalls_ = 0;
    // Call numbers (1-based since boot) that fail, per kind and over all.
    std::array<std::set<uint64_t>, kOps> failingCalls_;
    std::set<uint64_t> failingAnyCalls_;
    std::set<uint64_t> failingOffsets_;
    uint32_t shortReads_ = 0;
    uint64_t bytesRead_ = 0;
};

}  // namespace sim
