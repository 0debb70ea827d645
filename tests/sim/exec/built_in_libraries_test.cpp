// The libraries exec builds itself: present at boot with
// the configured versions, availability changed by setLibrary, and
// muimaster built on its first opening after a wait that breaks Forbid.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "abi/offsets.h"
#include "sim/system.h"

namespace sim_exec_test {
namespace {

const char* const bootLibraries[] = {abi::dos::Name, abi::intuition::Name, abi::utility::Name, abi::keymap::Name};

TEST(BuiltInLibraries, BootBuildsThePresentOnesWithTheirVersions) {
    sim::BootConfig config;
    config.keymap = {true, 51, 4};
    config.intuition = {false, 51, 0};
    sim::System system(config);
    for (const char* name : bootLibraries) {
        SCOPED_TRACE(name);
        abi::Library* listed = system.findLibrary(name);
        EXPECT_EQ(listed == nullptr, name == std::string(abi::intuition::Name));
    }
    abi::Library* keymap = system.findLibrary(abi::keymap::Name);
    ASSERT_NE(keymap, nullptr);
    EXPECT_EQ(keymap->lib_Version, 51);
    EXPECT_EQ(keymap->lib_Revision, 4);
    EXPECT_EQ(system.openLibrary(abi::intuition::Name, 0), nullptr);
    EXPECT_EQ(system.findLibrary(abi::muimaster::Name), nullptr);  // disk-based: not yet
}

TEST(BuiltInLibraries, OpenChecksTheVersion) {
    sim::System system;
    abi::Library* keymap = system.findLibrary(abi::keymap::Name);
    ASSERT_NE(keymap, nullptr);
    EXPECT_EQ(system.openLibrary(abi::keymap::Name, 52), nullptr);
    EXPECT_EQ(keymap->lib_OpenCnt, 0);
    EXPECT_EQ(system.openLibrary(abi::keymap::Name, 51), keymap);
    EXPECT_EQ(keymap->lib_OpenCnt, 1);
    system.closeLibrary(keymap);
    system.closeLibrary(nullptr);  // ignored
    sim::LibraryStats stats = system.stats(abi::keymap::Name);
    EXPECT_EQ(stats.opens, 1u);
    EXPECT_EQ(stats.closes, 1u);
    EXPECT_EQ(stats.loads, 1u);
}

TEST(BuiltInLibraries, SetLibraryChangesAvailabilityAndVersionFromThenOn) {
    sim::System system;
    abi::Library* dos = system.findLibrary(abi::dos::Name);
    ASSERT_NE(dos, nullptr);

    system.setLibrary(abi::dos::Name, {false, 51, 0});
    EXPECT_EQ(system.findLibrary(abi::dos::Name), nullptr);
    EXPECT_EQ(system.openLibrary(abi::dos::Name, 0), nullptr);

    system.setLibrary(abi::dos::Name, {true, 50, 2});
    EXPECT_EQ(system.findLibrary(abi::dos::Name), dos);
    EXPECT_EQ(system.openLibrary(abi::dos::Name, 51), nullptr);
    EXPECT_EQ(system.openLibrary(abi::dos::Name, 50), dos);
    EXPECT_EQ(dos->lib_Revision, 2);
    system.closeLibrary(dos);
}

TEST(BuiltInLibraries, LibrariesAbsentAtBootAppearOnceMadePresent) {
    sim::BootConfig config;
    config.utility.present = false;
    config.muimaster.present = false;
    sim::System system(config);
    EXPECT_EQ(system.openLibrary(abi::muimaster::Name, 0), nullptr);
    system.setLibrary(abi::utility::Name, {true, 40, 0});
    system.setLibrary(abi::muimaster::Name, {true, 20, 1});
    abi::Library* utility = system.findLibrary(abi::utility::Name);
    ASSERT_NE(utility, nullptr);
    EXPECT_EQ(utility->lib_Version, 40);
    abi::Library* muimaster = system.openLibrary(abi::muimaster::Name, 19);
    ASSERT_NE(muimaster, nullptr);
    EXPECT_EQ(muimaster->lib_Version, 20);
    system.closeLibrary(muimaster);
}

// A task holds Forbid across its first opening of muimaster.library; while
// the library "loads" another task sees Forbid released, and afterwards the
// opener holds it again.
TEST(BuiltInLibraries, MuimasterLoadDelayBreaksForbid) {
    sim::BootConfig config;
    config.muimasterLoadDelay = std::chrono::milliseconds(100);
    sim::System system(config);
    EXPECT_EQ(system.findLibrary(abi::muimaster::Name), nullptr);

    std::atomic<bool> forbidden{false}, observerWaiting{false}, opened{false};
    abi::Library* muimaster = nullptr;
    bool stillForbiddenAfter = false;
    std::thread opener([&] {
        system.forbid();
        forbidden = true;
        // Give the observer time to queue up for Forbid before the load.
        while (!observerWaiting) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        muimaster = system.openLibrary(abi::muimaster::Name, 19);
        stillForbiddenAfter = system.forbidden();
        opened = true;
        system.permit();
    });
    while (!forbidden) std::this_thread::yield();
    // Taking Forbid ourselves can only succeed before the opener is done if
    // its wait for the library broke Forbid.
    observerWaiting = true;
    system.forbid();
    bool sawForbidBroken = !opened;
    system.permit();
    opener.join();

    EXPECT_TRUE(sawForbidBroken);
    EXPECT_TRUE(stillForbiddenAfter);
    EXPECT_FALSE(system.forbidden());
    ASSERT_NE(muimaster, nullptr);
    EXPECT_EQ(system.findLibrary(abi::muimaster::Name), muimaster);

    // Once built it stays in the list: the next opening is the same library.
    EXPECT_EQ(system.openLibrary(abi::muimaster::Name, 19), muimaster);
    EXPECT_EQ(system.stats(abi::muimaster::Name).loads, 1u);
    EXPECT_EQ(system.stats(abi::muimaster::Name).opens, 2u);
    system.closeLibrary(muimaster);
    system.closeLibrary(muimaster);
}

}  // namespace
}  // namespace sim_exec_test
