// The start-up routine's decisions, seen through a freshly booted system:
// which configurations load the library, what a refusal writes, and that a
// refusal leaves nothing opened and nothing allocated behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/system.h"
#include "tests/library/startup_refusal.h"

namespace {

using library_test::kNoAltiVec;

// The i386 image writes to the debug output through the simulated exec,
// which captures it; the PowerPC image makes the processor's system call,
// which the system never sees (debug_print_test.cpp checks that call).
#if defined(__powerpc__)
constexpr bool kDebugOutputCaptured = false;
#else
constexpr bool kDebugOutputCaptured = true;
#endif
const char* const kStartupLibraries[] = {"dos.library", "intuition.library", "utility.library", "keymap.library"};

struct StartupCase {
    const char* name;
    std::function<void(sim::BootConfig&)> configure;
    bool loads;
    bool writesMessage;
};

void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.name; }

class Startup : public ::testing::TestWithParam<StartupCase> {};

TEST_P(Startup, LoadsOrRefusesCleanly) {
    const StartupCase& c = GetParam();
    sim::BootConfig config;
    c.configure(config);
    sim::System system(config);
    const uint32_t allocMemBefore = system.memory().liveAllocMem();

    abi::Library* base = system.openLibrary("kestrel", 0);

    EXPECT_EQ(base != nullptr, c.loads);
    EXPECT_EQ(system.findLibrary("kestrel") != nullptr, c.loads);
    if (c.writesMessage && kDebugOutputCaptured) {
        EXPECT_EQ(system.debug().text(), kNoAltiVec);
        EXPECT_EQ(system.debug().writes(), 1u);
    } else {
        EXPECT_EQ(system.debug().text(), "");
    }
    if (!c.loads) {
        for (const char* name : kStartupLibraries) {
            const sim::LibraryStats stats = system.stats(name);
            EXPECT_EQ(stats.opens, stats.closes) << name;
        }
        EXPECT_EQ(system.stats("muimaster.library").opens, 0u);
        // Whatever was opened is closed in the one order, the bases never
        // opened (null) skipped.
        std::vector<std::string> opened;
        for (const char* name : kStartupLibraries) {
            if (system.stats(name).opens > 0) opened.push_back(name);
        }
        EXPECT_EQ(system.closedLibraries(), opened);
        EXPECT_EQ(system.memory().liveAllocMem(), allocMemBefore) << "the base was not freed";
        EXPECT_EQ(system.memory().errors(), std::vector<std::string>{}) << "the base freed as it was allocated";
    }
    if (base != nullptr) system.closeLibrary(base);
}

void altivec(sim::BootConfig& c, uint32_t answer, uint32_t word) {
    c.altivecAnswer = answer;
    c.altivecWord = word;
}

const StartupCase kCases[] = {
    {"AltiVecPresent", [](sim::BootConfig& c) { altivec(c, 4, 1); }, true, false},
    {"AltiVecAbsent", [](sim::BootConfig& c) { altivec(c, 4, 0); }, false, true},
    {"AltiVecWordAnyNonZero", [](sim::BootConfig& c) { altivec(c, 4, 0x80000000u); }, true, false},
    {"AltiVecQueryFailed", [](sim::BootConfig& c) { altivec(c, 0, 0); }, true, false},
    {"AltiVecQueryAnswersTwo", [](sim::BootConfig& c) { altivec(c, 2, 0); }, true, false},
    {"AltiVecQueryAnswersEight", [](sim::BootConfig& c) { altivec(c, 8, 0); }, true, false},
    {"Keymap51_3", [](sim::BootConfig& c) { c.keymap = {true, 51, 3}; }, false, false},
    {"Keymap51_4", [](sim::BootConfig& c) { c.keymap = {true, 51, 4}; }, true, false},
    {"Keymap52_0", [](sim::BootConfig& c) { c.keymap = {true, 52, 0}; }, true, false},
    {"Keymap50_9", [](sim::BootConfig& c) { c.keymap = {true, 50, 9}; }, false, false},
    {"DosMissing", [](sim::BootConfig& c) { c.dos.present = false; }, false, false},
    {"IntuitionMissing", [](sim::BootConfig& c) { c.intuition.present = false; }, false, false},
    {"UtilityMissing", [](sim::BootConfig& c) { c.utility.present = false; }, false, false},
    {"KeymapMissing", [](sim::BootConfig& c) { c.keymap.present = false; }, false, false},
    {"DosTooOld", [](sim::BootConfig& c) { c.dos.version = 50; }, false, false},
    {"IntuitionTooOld", [](sim::BootConfig& c) { c.intuition.version = 50; }, false, false},
    {"UtilityTooOld", [](sim::BootConfig& c) { c.utility.version = 35; }, false, false},
    {"UtilityOldestAccepted", [](sim::BootConfig& c) { c.utility.version = 36; }, true, false},
};

INSTANTIATE_TEST_SUITE_P(Matrix, Startup, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A refused library is not in the list, so the next opening runs the
// start-up routine again and succeeds once the system allows it.
TEST(StartupRetry, RefusedLibraryLoadsOnceTheSystemAllowsIt) {
    sim::BootConfig config;
    config.keymap = {true, 51, 3};
    sim::System system(config);
    ASSERT_EQ(system.openLibrary("kestrel", 0), nullptr);
    system.setLibrary("keymap.library", {true, 51, 4});
    abi::Library* base = system.openLibrary("kestrel", 0);
    ASSERT_NE(base, nullptr);
    system.closeLibrary(base);
}

}  // namespace
