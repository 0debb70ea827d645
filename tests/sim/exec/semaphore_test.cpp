// Semaphores and Forbid across tasks: exclusive and recursive semaphores,
// and a wait for a semaphore that lets other tasks take Forbid meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/sim/exec/exec_calls.h"

namespace sim_exec_test {
namespace {

class SemaphoreTest : public ::testing::Test {
protected:
    void SetUp() override { sim::call<abi::op::exec::InitSemaphore>(exec.exec, &semaphore); }
    void obtain() { sim::call<abi::op::exec::ObtainSemaphore>(exec.exec, &semaphore); }
    void release() { sim::call<abi::op::exec::ReleaseSemaphore>(exec.exec, &semaphore); }

    sim::System system;
    ExecCalls exec{system.execBase()};
    abi::SignalSemaphore semaphore;
};

TEST_F(SemaphoreTest, InitialisedFree) {
    EXPECT_EQ(semaphore.ss_Link.ln_Type, abi::NT_SIGNALSEM);
    EXPECT_EQ(semaphore.ss_Owner, 0u);
    EXPECT_EQ(semaphore.ss_NestCount, 0);
    EXPECT_EQ(semaphore.ss_QueueCount, -1);
}

TEST_F(SemaphoreTest, RecursiveForItsOwnerExclusiveForOthers) {
    obtain();
    obtain();
    EXPECT_EQ(semaphore.ss_Owner, exec.findTask());
    EXPECT_EQ(semaphore.ss_NestCount, 2);

    std::atomic<bool> otherHasIt{false};
    std::thread other([&] {
        obtain();
        otherHasIt = true;
        release();
    });
    release();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(otherHasIt) << "one release of two let another task in";
    EXPECT_EQ(semaphore.ss_Owner, exec.findTask());
    release();
    other.join();
    EXPECT_TRUE(otherHasIt);
    EXPECT_EQ(semaphore.ss_Owner, 0u);
    EXPECT_EQ(semaphore.ss_NestCount, 0);
    EXPECT_EQ(semaphore.ss_QueueCount, -1);
}

TEST_F(SemaphoreTest, ReleaseByAnotherTaskIsRecordedAndIgnored) {
    obtain();
    EXPECT_TRUE(system.semaphoreErrors().empty());
    std::thread([&] { release(); }).join();
    EXPECT_EQ(semaphore.ss_Owner, exec.findTask());
    EXPECT_EQ(system.semaphoreErrors().size(), 1u);
    release();
    EXPECT_EQ(semaphore.ss_Owner, 0u);
    release();
    EXPECT_EQ(system.semaphoreErrors().size(), 2u) << "a release of a semaphore nobody holds";
}

// A zero-filled record is no semaphore: the system would follow its wait
// queue's null links. The simulated one records the call and goes on.
TEST_F(SemaphoreTest, UseWithoutInitSemaphoreIsRecorded) {
    abi::SignalSemaphore zeroed{};
    sim::call<abi::op::exec::ObtainSemaphore>(exec.exec, &zeroed);
    sim::call<abi::op::exec::ReleaseSemaphore>(exec.exec, &zeroed);
    const std::vector<std::string> errors = system.semaphoreErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("ObtainSemaphore"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("never initialised"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("ReleaseSemaphore"), std::string::npos) << errors[1];
}

// The other task holds the semaphore and then needs Forbid, which this task
// holds (nested twice). Only if waiting for the semaphore breaks Forbid can
// the other task go on and release it; afterwards Forbid is held again with
// the same nest count.
TEST_F(SemaphoreTest, WaitingBreaksForbidAndRestoresItsNesting) {
    system.forbid();
    system.forbid();
    std::atomic<bool> holderReady{false};
    std::atomic<bool> holderGotForbid{false};
    std::thread holder([&] {
        obtain();
        holderReady = true;
        system.forbid();
        holderGotForbid = true;
        system.permit();
        release();
    });
    while (!holderReady) std::this_thread::yield();
    obtain();
    EXPECT_TRUE(holderGotForbid);
    EXPECT_EQ(semaphore.ss_Owner, exec.findTask());
    holder.join();

    EXPECT_TRUE(system.forbidden());
    system.permit();
    EXPECT_TRUE(system.forbidden()) << "the nest count was not restored";
    system.permit();
    EXPECT_FALSE(system.forbidden());
    release();
}

TEST_F(SemaphoreTest, ForbidExcludesOtherTasksUntilPermit) {
    system.forbid();
    std::atomic<bool> otherForbade{false};
    std::thread other([&] {
        system.forbid();
        otherForbade = true;
        system.permit();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(otherForbade);
    system.permit();
    other.join();
    EXPECT_TRUE(otherForbade);
    EXPECT_FALSE(system.forbidden());
}

}  // namespace
}  // namespace sim_exec_test
