// exec's memory as the image uses it: accounts, failure injection, fill
// patterns and misuse records.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "tests/sim/exec/exec_calls.h"

namespace sim_exec_test {
namespace {

// Allocates and frees through exec's calls, then compares the results with the books sim::Memory
// keeps: attempts, live blocks and bytes by task, and recorded misuse. `exec` and `memory` are two
// views of one System, the first to act and the second to check. A test gets a System of its own,
// so its counts start at zero and can be compared exactly. Failure requests and the garbage byte
// are set on `memory` first and affect the allocations that follow.
class MemoryTest : public ::testing::Test {
protected:
    // Declared before `exec` and `memory`: members are initialised in this order, and both are
    // built from it.
    sim::System system;
    ExecCalls exec{system.execBase()};
    sim::Memory& memory = system.memory();

    // Searches the whole list, not just the newest entry, so a text left by an earlier misuse
    // matches too; callers that need a new record compare the count as well.
    bool errorMentions(const std::string& what) const {
        auto errors = memory.errors();
        return std::any_of(errors.begin(), errors.end(),
                           [&](const std::string& e) { return e.find(what) != std::string::npos; });
    }
};

// One allocation of each kind, freed again; answers whether it succeeded.
struct Kind {
    const char* name;
    std::function<void*(const ExecCalls&)> allocate;
    std::function<void(const ExecCalls&, void*)> release;
};
// The 40 in each allocation is repeated in its release because freeMem and freeTaskPooled check
// the size they are given; freeVecTaskPooled takes none.
const Kind kinds[] = {
    {"AllocMem", [](const ExecCalls& e) { return e.allocMem(40, abi::MEMF_ANY); },
     [](const ExecCalls& e, void* p) { e.freeMem(p, 40); }},
    {"AllocTaskPooled", [](const ExecCalls& e) { return e.allocTaskPooled(40); },
     [](const ExecCalls& e, void* p) { e.freeTaskPooled(p, 40); }},
    {"AllocVecTaskPooled", [](const ExecCalls& e) { return e.allocVecTaskPooled(40); },
     [](const ExecCalls& e, void* p) { e.freeVecTaskPooled(p); }},
};

TEST_F(MemoryTest, NthAllocationOfAnyKindFailsCountedFromTheRequest) {
    exec.allocMem(8, abi::MEMF_ANY);  // attempts before the request do not count towards n
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Counting starts again at each request, so in each round the second attempt fails. The
        // request is then used up and the third succeeds.
        memory.failAllocation(2);
        void* first = kind.allocate(exec);
        void* second = kind.allocate(exec);
        void* third = kind.allocate(exec);
        EXPECT_NE(first, nullptr);
        EXPECT_EQ(second, nullptr);
        EXPECT_NE(third, nullptr);
        kind.release(exec, first);
        kind.release(exec, third);
    }
    // One attempt before the loop and three for each of three kinds make 10, although just 7 of
    // them returned memory.
    EXPECT_EQ(memory.allocationCount(), 1u + 3 * 3);  // failed attempts count too
    EXPECT_TRUE(memory.errors().empty());
}

TEST_F(MemoryTest, EveryLaterAllocationFailsUntilCleared) {
    // With true the request stays in force: attempt 1 succeeds, and the three kinds tried below
    // are attempts 2, 3 and 4, which all fail.
    memory.failAllocation(2, true);
    void* first = exec.allocTaskPooled(16);
    EXPECT_NE(first, nullptr);
    for (const Kind& kind : kinds) EXPECT_EQ(kind.allocate(exec), nullptr) << kind.name;
    memory.clearFailures();
    void* after = exec.allocTaskPooled(16);
    EXPECT_NE(after, nullptr);
    exec.freeTaskPooled(first, 16);
    exec.freeTaskPooled(after, 16);
    EXPECT_EQ(memory.allTasks().liveAllocations, 0u);
}

// The other thread must still hold its 7 bytes while this one reads the totals, so two flags order
// them: `allocated` says its block exists, `checked` lets it free.
TEST_F(MemoryTest, PooledMemoryIsAccountedToTheAllocatingTask) {
    void* a = exec.allocTaskPooled(100);
    void* b = exec.allocVecTaskPooled(28);
    std::atomic<bool> allocated{false}, checked{false};
    // Plain variables, ordered by the threads' hand-over: the first is written before `allocated`
    // is set, the second is read after the join.
    sim::TaskAccount threadAccount, threadAfterFree;
    std::thread other([&] {
        void* mine = exec.allocTaskPooled(7);
        // currentTask answers for the calling thread, so the thread has to take its own account.
        threadAccount = memory.currentTask();
        allocated = true;
        while (!checked) std::this_thread::yield();
        exec.freeTaskPooled(mine, 7);
        threadAfterFree = memory.currentTask();
    });
    while (!allocated) std::this_thread::yield();

    EXPECT_EQ(threadAccount.liveAllocations, 1u);
    EXPECT_EQ(threadAccount.liveBytes, 7u);
    sim::TaskAccount mine = memory.currentTask();
    EXPECT_EQ(mine.liveAllocations, 2u);
    // 100 + 28 bytes from the two pooled calls here; the other thread's 7 show up just in
    // allTasks, as 135.
    EXPECT_EQ(mine.liveBytes, 128u);
    EXPECT_EQ(mine.totalAllocations, 2u);
    EXPECT_EQ(memory.allTasks().liveAllocations, 3u);
    EXPECT_EQ(memory.allTasks().liveBytes, 135u);
    // Must come before the join, or the other thread would spin on it for ever.
    checked = true;
    other.join();

    EXPECT_EQ(threadAfterFree.liveAllocations, 0u);
    // Freeing lowers the live figures but not the total, which stays at 1.
    EXPECT_EQ(threadAfterFree.totalAllocations, 1u);
    exec.freeTaskPooled(a, 100);
    exec.freeVecTaskPooled(b);
    EXPECT_EQ(memory.allTasks().liveAllocations, 0u);
    EXPECT_EQ(memory.allTasks().liveBytes, 0u);
    EXPECT_TRUE(memory.errors().empty());
}

TEST_F(MemoryTest, NewMemoryIsGarbageUnlessClearedAndAligned) {
    // Set before the array below, whose initialisers already allocate.
    memory.setGarbage(0x5A);
    struct Case {
        const char* name;
        void* block;
        uint8_t expected;
    } cases[] = {
        {"AllocMem", exec.allocMem(37, abi::MEMF_ANY), 0x5A},
        {"AllocMem clear", exec.allocMem(37, abi::MEMF_PUBLIC | abi::MEMF_CLEAR), 0},
        {"AllocTaskPooled", exec.allocTaskPooled(37), 0x5A},
        {"AllocVecTaskPooled", exec.allocVecTaskPooled(37), 0x5A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.block, nullptr);
        // 37 is no multiple of 16, so the alignment has to come from the allocator and not from
        // the size asked for. The odd length also makes the fill reach the last bytes of a partial
        // word.
        EXPECT_EQ(abi::addressOf(c.block) % 16, 0u);
        auto* bytes = static_cast<const uint8_t*>(c.block);
        EXPECT_TRUE(std::all_of(bytes, bytes + 37, [&](uint8_t b) { return b == c.expected; }));
    }
    // Two of the four blocks came from AllocMem; the pooled ones are not in this count.
    EXPECT_EQ(memory.liveAllocMem(), 2u);
    exec.freeMem(cases[0].block, 37);
    exec.freeMem(cases[1].block, 37);
    exec.freeTaskPooled(cases[2].block, 37);
    exec.freeVecTaskPooled(cases[3].block);
    EXPECT_EQ(memory.liveAllocMem(), 0u);
}

TEST_F(MemoryTest, MisuseIsRecordedNotFatal) {
    struct Case {
        const char* name;
        std::function<void()> misuse;
        const char* recorded;
    };
    // A variable on the stack, so its address never came from an allocation.
    int notMemory = 0;
    const Case cases[] = {
        {"double free", [&] { void* p = exec.allocMem(8, 0); exec.freeMem(p, 8); exec.freeMem(p, 8); },
         "freed already"},
        {"unknown address", [&] { exec.freeTaskPooled(&notMemory, 4); }, "never allocated"},
        {"wrong size", [&] { exec.freeMem(exec.allocMem(24, 0), 16); }, "freed with size 16"},
        {"wrong pooled size", [&] { exec.freeTaskPooled(exec.allocTaskPooled(24), 25); }, "freed with size 25"},
        {"wrong kind", [&] { exec.freeMem(exec.allocVecTaskPooled(8), 8); }, "another kind"},
        {"another task's memory",
         [&] {
             void* p = exec.allocTaskPooled(12);
             // Joined inside the case, so the record exists before the loop counts the errors.
             std::thread([&] { exec.freeTaskPooled(p, 12); }).join();
         },
         "belongs to another task"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t before = memory.errors().size();
        c.misuse();
        // Exactly one more: a misuse recorded twice fails here as surely as one that goes
        // unnoticed.
        EXPECT_EQ(memory.errors().size(), before + 1);
        EXPECT_TRUE(errorMentions(c.recorded));
    }
}

TEST_F(MemoryTest, NullFreesAreHarmless) {
    exec.freeMem(nullptr, 8);
    exec.freeTaskPooled(nullptr, 8);
    exec.freeVecTaskPooled(nullptr);
    EXPECT_TRUE(memory.errors().empty());
}

TEST_F(MemoryTest, ConcurrentTasksKeepExactAccounts) {
    // Sizes run from 1 to 200, so a free credited with another block's size would be noticed.
    // Three threads, 200 rounds and two allocations a round give the 1200 expected below.
    auto churn = [&] {
        for (int i = 0; i < 200; ++i) {
            void* p = exec.allocTaskPooled(static_cast<uint32_t>(i + 1));
            void* v = exec.allocVecTaskPooled(9);
            exec.freeTaskPooled(p, static_cast<uint32_t>(i + 1));
            exec.freeVecTaskPooled(v);
        }
    };
    std::thread a(churn), b(churn), c(churn);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(memory.allocationCount(), 1200u);
    EXPECT_EQ(memory.allTasks().liveAllocations, 0u);
    EXPECT_EQ(memory.allTasks().totalAllocations, 1200u);
    EXPECT_TRUE(memory.errors().empty());
}

}  // namespace
}  // namespace sim_exec_test
