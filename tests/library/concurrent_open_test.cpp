// Several tasks open and close the library at once while muimaster.library
// is slow to load, so first openers wait with Forbid broken and meet other
// openers and closers inside Open and Close.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/plugin_base.h"
#include "sim/system.h"

namespace {

constexpr int kTasks = 6;
constexpr int kRounds = 4;
constexpr int kOpensPerRound = 3;
constexpr auto kDeadlockTimeout = std::chrono::seconds(60);

const char kMuimaster[] = "muimaster.library";

// Fails the whole program when `work` does not finish in time: a deadlocked
// task cannot be stopped any other way.
template <class Work>
void withinDeadline(Work work) {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread runner([&] {
        work();
        std::lock_guard lock(mutex);
        done = true;
        finished.notify_all();
    });
    std::unique_lock lock(mutex);
    if (!finished.wait_for(lock, kDeadlockTimeout, [&] { return done; })) {
        std::fprintf(stderr, "deadlock: the tasks did not finish opening and closing\n");
        std::_Exit(1);
    }
    lock.unlock();
    runner.join();
}

// Each round boots a fresh system, so the tasks meet the slow first loading
// of muimaster.library (and of the image) every time.
TEST(ConcurrentOpen, ManyTasksOpenAndCloseWhileMuimasterLoadsSlowly) {
    sim::BootConfig config;
    config.muimasterLoadDelay = std::chrono::milliseconds(3);
    for (int round = 0; round < kRounds; ++round) {
        sim::System system(config);
        std::atomic<int> failedOpens{0};
        std::atomic<int> distinctBases{0};
        std::atomic<abi::Library*> seenBase{nullptr};
        std::barrier start(kTasks);
        withinDeadline([&] {
            std::vector<std::thread> tasks;
            for (int t = 0; t < kTasks; ++t) {
                tasks.emplace_back([&] {
                    start.arrive_and_wait();
                    for (int i = 0; i < kOpensPerRound; ++i) {
                        abi::Library* base = system.openLibrary("kestrel", 0);
                        if (base == nullptr) {
                            ++failedOpens;
                            continue;
                        }
                        abi::Library* expected = nullptr;
                        if (!seenBase.compare_exchange_strong(expected, base) && expected != base) ++distinctBases;
                        std::this_thread::yield();
                        system.closeLibrary(base);
                    }
                });
            }
            for (auto& task : tasks) task.join();
        });

        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(failedOpens.load(), 0);
        EXPECT_EQ(distinctBases.load(), 0) << "every opener shares one base";
        abi::Library* base = system.findLibrary("kestrel");
        ASSERT_NE(base, nullptr);
        const auto& plugin = *reinterpret_cast<const PluginBase*>(base);
        EXPECT_EQ(base->lib_OpenCnt.get(), 0);
        EXPECT_EQ(plugin.muiOpen, 0);
        EXPECT_EQ(plugin.muiMasterBase.get(), nullptr);
        const sim::LibraryStats mui = system.stats(kMuimaster);
        EXPECT_GE(mui.opens, 1u);
        EXPECT_EQ(mui.opens, mui.closes);
        EXPECT_EQ(system.stats("kestrel").loads, 1u);
        EXPECT_EQ(system.semaphoreErrors(), std::vector<std::string>{}) << "muiLock taken and given back by its holder";
    }
}

}  // namespace
