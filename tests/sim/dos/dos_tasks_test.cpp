// Several tasks use dos at once; the accounts add up.
#include <string>
#include <thread>
#include <vector>

#include "tests/sim/booted_system.h"
#include "tests/sim/dos/dos_calls.h"

namespace sim_test {
namespace {

// Runs four threads that share one System and one DosCalls, each reading its own file to the end
// 25 times. Mistakes are counted per thread and checked after the join, together with the totals
// dos kept.
TEST(DosTasksTest, TasksReadTheirOwnFilesAtOnce) {
    constexpr int kTasks = 4, kRounds = 25, kSize = 3000;
    sim::System system;
    const DosCalls dos(system.openLibrary(abi::dos::Name, 0));
    ScratchDirectory scratch;
    std::vector<std::string> paths;
    // One letter per file, so bytes from another task's file show.
    for (int t = 0; t < kTasks; ++t) paths.push_back(scratch.write("f" + std::to_string(t), std::string(kSize, char('a' + t))));

    std::vector<int> wrong(kTasks, 0);
    std::vector<std::thread> tasks;
    for (int t = 0; t < kTasks; ++t) {
        // t is captured by value because the loop goes on changing it.
        tasks.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const uint32_t file = dos.open(paths[t]);
                char buffer[1000];
                int32_t got;
                while ((got = dos.read(file, buffer, sizeof buffer)) > 0) {
                    for (int i = 0; i < got; ++i) wrong[t] += buffer[i] != char('a' + t);
                }
                // The loop also ends on -1, which counts as a mistake.
                wrong[t] += got != 0;
                dos.close(file);
            }
        });
    }
    for (auto& task : tasks) task.join();

    for (int t = 0; t < kTasks; ++t) EXPECT_EQ(wrong[t], 0) << "task " << t;
    EXPECT_EQ(system.dos().bytesRead(), uint64_t{kTasks} * kRounds * kSize);
    EXPECT_EQ(system.dos().callCount(sim::DosOp::Open), uint64_t{kTasks} * kRounds);
    // 3000 bytes take three reads of 1000 and one that answers 0.
    EXPECT_EQ(system.dos().callCount(sim::DosOp::Read), uint64_t{kTasks} * kRounds * 4);
    EXPECT_EQ(system.dos().openFiles(), 0u);
}

}  // namespace
}  // namespace sim_test
