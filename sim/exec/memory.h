// exec's memory: AllocMem/FreeMem and the two task-pooled pairs, with the
// accounts, failure injection and misuse records a test reads.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "sim/exec/tasks.h"
#include "sim/system.h"

namespace sim::exec {

enum class BlockKind { AllocMem, TaskPooled, VecTaskPooled };

class MemoryImpl final : public Memory {
public:
    explicit MemoryImpl(Tasks& tasks) : tasks_(tasks) {}
    MemoryImpl(const MemoryImpl&) = delete;
    MemoryImpl& operator=(const MemoryImpl&) = delete;
    ~MemoryImpl() override;

    // Null when the allocation fails (injected, size 0, or out of memory).
    void* allocate(uint32_t size, uint32_t flags, BlockKind kind);
    // `size` is checked for AllocMem and TaskPooled; VecTaskPooled keeps its own.
    void release(void* memory, uint32_t size, BlockKind kind);
    // The bytes from `memory` to the end of the live block it lies in; 0
    // when it lies in none.
    uint32_t roomAt(const void* memory) const;

    void failAllocation(uint64_t nth, bool andEveryLater) override;
    void clearFailures() override;
    uint64_t allocationCount() const override;
    TaskAccount currentTask() const override;
    TaskAccount allTasks() const override;
    uint32_t liveAllocMem() const override;
    std::vector<std::string> errors() const override;
    void setGarbage(uint8_t pattern) override;
    // Forgets which addresses were given back: a later free of one reads
    // as never allocated instead of freed already.
    void forgetFreed();

private:
    struct Block {
        uint32_t size;
        BlockKind kind;
        uint32_t task;
    };
    bool failsNow();  // with mutex_ held, after counting the attempt
    void recordError(const char* operation, const std::string& what);

    Tasks& tasks_;
    mutable std::mutex mutex_;
    std::map<uint32_t, Block> blocks_;
    std::set<uint32_t> freed_;  // addresses given back and not handed out since
    std::map<uint32_t, TaskAccount> accounts_;
    std::vector<std::string> errors_;
    uint64_t attempts_ = 0;
    uint64_t failAt_ = 0;  // 0: no failure armed
    bool failEveryLater_ = false;
    uint8_t garbage_ = 0xDB;
};

}  // namespace sim::exec
