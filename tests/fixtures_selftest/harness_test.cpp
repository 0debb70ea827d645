// The test harness itself: scratch directories, the plug-in host and its
// checks, and the failure sweep, driven by plain system calls whose count
// is known.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "abi/operations.h"
#include "sim/emulation/thread_handle.h"
#include "tests/sim/dos/dos_calls.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/plugin_host.h"
#include "tests/support/temp_dir.h"

namespace {

// Checks the test support code with call sequences whose length is known in advance. The two
// helpers call exec's pooled allocation directly and Dos opens dos.library for one scope, so the
// test bodies decide which calls can fail or leave something behind. The sweep tests hand
// kt::sweep a callback, which it runs again with the failure one call later until a run finishes
// without meeting it. The callbacks note each run's outcome as a short string, and the list of
// strings shows where each failure fell.
uint32_t allocVecTaskPooled(kt::PluginHost& host, uint32_t size) {
    return abi::addressOf(sim::call<abi::op::exec::AllocVecTaskPooled>(host.system().execBase(), size));
}
void freeVecTaskPooled(kt::PluginHost& host, uint32_t memory) {
    sim::call<abi::op::exec::FreeVecTaskPooled>(host.system().execBase(), abi::pointerAt<void>(memory));
}

// dos.library opened for one run, called as the image calls it.
class Dos {
public:
    explicit Dos(kt::PluginHost& host)
        : host_(host), base_(host.system().openLibrary(abi::dos::Name, 0)), calls_(base_) {}
    // Balances the opening made in the constructor. The host is held by reference, so it has to
    // outlive this object.
    ~Dos() { host_.system().closeLibrary(base_); }
    const sim_test::DosCalls* operator->() const { return &calls_; }

private:
    kt::PluginHost& host_;
    // Has to stay declared before calls_: members are initialised in declaration order, and calls_
    // is built from base_.
    abi::Library* base_;
    sim_test::DosCalls calls_;
};

TEST(TempDir, IsUniqueNamedAfterTheTestAndRemoved) {
    // The paths are copied out of the block because the directories go when a and b are destroyed
    // at its end, and the checks after it still need the names.
    std::string first, second;
    {
        kt::TempDir a, b;
        first = a.root();
        second = b.root();
        EXPECT_NE(first, second);
        EXPECT_NE(first.find("TempDir.IsUniqueNamedAfterTheTestAndRemoved"), std::string::npos) << first;
        std::ofstream(a.path("file")) << "x";
        // With a file inside a subdirectory, removal has to be recursive; deleting an empty
        // directory would not be enough.
        std::filesystem::create_directory(a.path("sub"));
        std::ofstream(a.path("sub/inner")) << "y";
        EXPECT_TRUE(std::filesystem::exists(a.path("sub/inner")));
    }
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));
}

TEST(PluginHost, OpensThePluginByNameAndClosesItCleanly) {
    kt::PluginHost host;
    ASSERT_TRUE(host.pluginOpen());
    EXPECT_EQ(host.base(), host.system().findLibrary("kestrel"));
    EXPECT_EQ(host.client().base(), host.base());
    EXPECT_EQ(host.base()->lib_OpenCnt.get(), 1);
    EXPECT_TRUE(host.closeAndCheck());
    EXPECT_FALSE(host.pluginOpen());
    // Closing brings the open count down to 0 but leaves the library in the system, where
    // findLibrary still finds it.
    EXPECT_EQ(host.system().findLibrary("kestrel")->lib_OpenCnt.get(), 0);
}

TEST(PluginHost, NothingLeftSeesLeakedMemoryAndOpenFiles) {
    kt::TempDir dir;
    std::ofstream(dir.path("f")) << "data";
    kt::PluginHost host;
    const uint32_t block = allocVecTaskPooled(host, 100);
    ASSERT_NE(block, 0u);
    auto left = host.nothingLeft();
    EXPECT_FALSE(left);
    EXPECT_NE(std::string(left.message()).find("1 task-pooled allocations (100 bytes)"), std::string::npos)
        << left.message();
    // nothingLeft reports what is alive at the moment of the call, so once the block is freed the
    // same host passes again.
    freeVecTaskPooled(host, block);
    EXPECT_TRUE(host.nothingLeft());

    Dos dos(host);
    const uint32_t file = dos->open(dir.path("f"));
    ASSERT_NE(file, 0u);
    left = host.nothingLeft();
    EXPECT_NE(std::string(left.message()).find("1 files open"), std::string::npos) << left.message();
    dos->close(file);
    // dos still holds dos.library open here, so this check passes with a library open that the
    // test opened itself.
    EXPECT_TRUE(host.nothingLeft());

    freeVecTaskPooled(host, block);  // a double free
    // No block is alive and no file is open at this point, so the report comes from the record of
    // misuse and not from a count.
    left = host.nothingLeft();
    EXPECT_NE(std::string(left.message()).find("memory misuse"), std::string::npos) << left.message();
}

TEST(FailureSweep, FailsEachDosCallInTurnUntilARunIsUntouched) {
    kt::TempDir dir;
    std::ofstream(dir.path("f")) << "some bytes";
    std::vector<std::string> outcomes;
    const auto result = kt::sweep({.kinds = {kt::FailureKind::DosCall}}, [&](kt::Injection& injection) {
        EXPECT_EQ(injection.kind, kt::FailureKind::DosCall);
        Dos dos(injection.host);
        std::string outcome;
        const uint32_t file = dos->open(dir.path("f"));
        // A small letter stands for a call that succeeded, a capital for one that failed. A run
        // whose Open fails adds nothing more.
        outcome += file ? "o" : "O";
        if (file) {
            char buffer[4];
            outcome += dos->read(file, buffer, 4) == 4 ? "r" : "R";
            outcome += dos->read(file, buffer, 4) == 4 ? "r" : "R";
            dos->close(file);  // a failing Close still closes
            // Asked after the Close, so that a failure injected into the Close itself counts as a
            // hit.
            outcome += injection.hit() ? "!" : ".";
        }
        outcomes.push_back(outcome);
    });
    // Open, two Reads and a Close make four calls to fail, and the fifth run meets no failure and
    // ends the sweep.
    EXPECT_EQ(result.runs.at(kt::FailureKind::DosCall), 5u);
    // Run 2 fails the first Read only, and the second succeeds: "oRr!". Run 4 fails the Close,
    // which shows only in the mark: "orr!".
    EXPECT_EQ(outcomes, (std::vector<std::string>{"O", "oRr!", "orR!", "orr!", "orr."}));
}

TEST(FailureSweep, FailsTheNthAllocationOrEveryOneFromIt) {
    for (bool everyLater : {false, true}) {
        SCOPED_TRACE(everyLater ? "every later" : "the Nth only");
        std::vector<std::string> outcomes;
        kt::SweepConfig config{.kinds = {kt::FailureKind::Allocation}, .everyLater = everyLater};
        const auto result = kt::sweep(config, [&](kt::Injection& injection) {
            std::string outcome;
            for (int i = 0; i < 3; ++i) {
                const uint32_t block = allocVecTaskPooled(injection.host, 16);
                outcome += block ? "a" : "-";
                // Runs for a refused block too, with address 0, so the loop has the same shape in
                // every run.
                freeVecTaskPooled(injection.host, block);
            }
            outcomes.push_back(outcome);
        });
        // Three allocations give three failing runs and one untouched run, whether or not the
        // later allocations fail as well.
        EXPECT_EQ(result.runs.at(kt::FailureKind::Allocation), 4u);
        // The modes part where allocations follow the failing one: run 2 gives "a--" when every
        // later one fails and "a-a" when only the second does.
        if (everyLater) {
            EXPECT_EQ(outcomes, (std::vector<std::string>{"---", "a--", "aa-", "aaa"}));
        } else {
            EXPECT_EQ(outcomes, (std::vector<std::string>{"-aa", "a-a", "aa-", "aaa"}));
        }
    }
}

TEST(FailureSweep, DisarmEndsTheFailuresForTheRestOfTheRun) {
    std::vector<std::string> outcomes;
    kt::SweepConfig config{.kinds = {kt::FailureKind::Allocation}, .everyLater = true};
    kt::sweep(config, [&](kt::Injection& injection) {
        const uint32_t first = allocVecTaskPooled(injection.host, 16);
        // In run 1 the first allocation has failed by now, and the second succeeds although
        // everyLater is set. In run 2 the failure was due at the second allocation, so it is never
        // met and the sweep ends there.
        injection.disarm();
        const uint32_t second = allocVecTaskPooled(injection.host, 16);
        outcomes.push_back(std::string(first ? "a" : "-") + (second ? "a" : "-") + (injection.hit() ? "!" : "."));
        freeVecTaskPooled(injection.host, first);
        freeVecTaskPooled(injection.host, second);
    });
    EXPECT_EQ(outcomes, (std::vector<std::string>{"-a!", "aa."}));
}

// A sequence that loses its first block when the second allocation fails.
void leakingSweep() {
    kt::sweep({.kinds = {kt::FailureKind::Allocation}}, [](kt::Injection& injection) {
        const uint32_t first = allocVecTaskPooled(injection.host, 16);
        const uint32_t second = allocVecTaskPooled(injection.host, 16);
        // Run 1 refuses the first block, gets the second and leaves nothing. Run 2 gets the first
        // and returns here with its 16 bytes still allocated, which is what the sweep has to
        // report.
        if (!second) return;
        freeVecTaskPooled(injection.host, first);
        freeVecTaskPooled(injection.host, second);
    });
}

TEST(FailureSweep, ReportsTheFirstRunThatLeavesSomethingBehind) {
    // The macro wants exactly one non-fatal failure containing this text, so a sweep that reported
    // the leak more than once would fail the test.
    EXPECT_NONFATAL_FAILURE(leakingSweep(), "task-pooled allocations");
}

TEST(FailureSweep, RunsEveryKindOnAFreshSystem) {
    std::vector<const sim::System*> systems;
    const auto result = kt::sweep(
        {.kinds = {kt::FailureKind::Allocation, kt::FailureKind::DosCall, kt::FailureKind::MuiCreation}},
        [&](kt::Injection& injection) {
            // The plug-in is already open when the callback starts, and its opening uses up none
            // of the failures.
            EXPECT_TRUE(injection.host.pluginOpen());
            EXPECT_EQ(injection.host.system().memory().currentTask().liveAllocations, 0u);
            systems.push_back(&injection.host.system());
        });
    EXPECT_EQ(result.runs.size(), 3u);
    // The callback makes no call that could fail, so the first run of each kind is already
    // untouched.
    for (const auto& [kind, runs] : result.runs) EXPECT_EQ(runs, 1u) << kt::nameOf(kind);
    EXPECT_EQ(systems.size(), 3u);
}

TEST(FailureSweep, CanArmBeforeThePluginIsOpened) {
    uint64_t opened = 0;
    const auto result = kt::sweep({.armBeforeOpeningPlugin = true}, [&](kt::Injection& injection) {
        EXPECT_FALSE(injection.host.pluginOpen());
        // The failure can fall inside the opening itself, so a refusal is an expected outcome and
        // only a successful opening is closed.
        if (injection.host.openPlugin()) {
            ++opened;
            injection.host.closePlugin();
        }
    });
    EXPECT_GT(result.runs.at(kt::FailureKind::Allocation), 1u) << "loading the image allocates";
    // No kinds are named in the configuration, and the default sweeps two of them.
    EXPECT_EQ(result.runs.size(), 2u);
    EXPECT_GT(opened, 0u);
}

}  // namespace
