// Open, Close and Expunge as the host and exec drive them: the open count,
// muimaster.library's opening by the first opener and closing by the last,
// and the removal of the library when nobody has it open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/plugin_base.h"
#include "host/plugin_client.h"
#include "sim/system.h"

namespace {

// Each test boots its own simulated system in the fixture and drives "kestrel" through the
// system's open, close and remove calls. The results are read from three places: the library base
// (open count, flags), the plug-in's own fields behind it, and the system's running counts per
// library. The base may be read after a close only while the library stays loaded, so tests that
// end in a removal switch to the system's counts. TearDown then adds a failure for each semaphore
// or memory error recorded along the way.
const char kMuimaster[] = "muimaster.library";

// The cast holds only while the abi::Library part sits at the very start of PluginBase. The
// reference points into the live base and dangles once an expunge frees it.
const PluginBase& pluginOf(const abi::Library* base) { return *reinterpret_cast<const PluginBase*>(base); }

class Lifecycle : public ::testing::Test {
protected:
    explicit Lifecycle(sim::BootConfig config = {}) : system(config) {}
    // muiLock is used only as an initialised semaphore, by the task holding
    // it, and the base goes back to exec with the size it was given.
    void TearDown() override {
        // ADD_FAILURE does not stop the function, so one run reports all the recorded errors.
        for (const std::string& error : system.semaphoreErrors()) ADD_FAILURE() << error;
        for (const std::string& error : system.memory().errors()) ADD_FAILURE() << error;
    }

    // Version 0 asks exec for any version, so a null result never means that "kestrel" itself was
    // too old.
    abi::Library* open() { return system.openLibrary("kestrel", 0); }
    // Finds the base without opening it: after a failed open the count read through this pointer
    // is still 0.
    abi::Library* loaded() const { return system.findLibrary("kestrel"); }
    sim::LibraryStats muimaster() const { return system.stats(kMuimaster); }

    sim::System system;
};

class LifecycleWithoutMuimaster : public Lifecycle {
protected:
    // Static because it runs in the constructor's initialiser list, before the base fixture and
    // its system exist.
    static sim::BootConfig withoutMuimaster() {
        sim::BootConfig config;
        config.muimaster.present = false;
        return config;
    }
    LifecycleWithoutMuimaster() : Lifecycle(withoutMuimaster()) {}
};

TEST_F(LifecycleWithoutMuimaster, OpenFailsAndTheNextOpenTriesAgain) {
    EXPECT_EQ(open(), nullptr);
    abi::Library* base = loaded();
    // Loading and opening are separate steps: start-up succeeded and put the base in the list, and
    // only Open failed for want of muimaster.library.
    ASSERT_NE(base, nullptr) << "a failed Open leaves the library loaded";
    EXPECT_EQ(base->lib_OpenCnt.get(), 0);
    EXPECT_EQ(pluginOf(base).muiOpen, 0);
    EXPECT_EQ(pluginOf(base).muiMasterBase.get(), nullptr);

    // The values are present, version and revision. 19.0 is enough for Open, while 18.9 is refused
    // in the next test.
    system.setLibrary(kMuimaster, {true, 19, 0});
    // Getting the same base back shows that the failed Open left it reusable and that no second
    // copy was loaded.
    ASSERT_EQ(open(), base);
    EXPECT_EQ(base->lib_OpenCnt.get(), 1);
    EXPECT_EQ(pluginOf(base).muiOpen, 1);
    EXPECT_EQ(pluginOf(base).muiMasterBase.get(), system.findLibrary(kMuimaster));
    system.closeLibrary(base);
    EXPECT_EQ(muimaster().opens, muimaster().closes);
}

TEST_F(Lifecycle, MuimasterIsTooOldForOpen) {
    // 18.9 is just below the accepted 19.0: a high revision does not make up for a lower version.
    system.setLibrary(kMuimaster, {true, 18, 9});
    EXPECT_EQ(open(), nullptr);
    ASSERT_NE(loaded(), nullptr);
    EXPECT_EQ(loaded()->lib_OpenCnt.get(), 0);
}

TEST_F(Lifecycle, FirstOpenerOpensMuimasterAndLastCloserClosesIt) {
    abi::Library* first = open();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(muimaster().opens, 1u);
    ASSERT_EQ(open(), first);
    EXPECT_EQ(first->lib_OpenCnt.get(), 2);
    EXPECT_EQ(muimaster().opens, 1u);

    // The count goes from 2 to 1, so muimaster.library has to stay open for the remaining opener.
    system.closeLibrary(first);
    EXPECT_EQ(muimaster().closes, 0u);
    EXPECT_EQ(pluginOf(first).muiOpen, 1);

    system.closeLibrary(first);
    EXPECT_EQ(muimaster().closes, 1u);
    EXPECT_EQ(first->lib_OpenCnt.get(), 0);
    EXPECT_EQ(pluginOf(first).muiOpen, 0);
    EXPECT_EQ(pluginOf(first).muiMasterBase.get(), nullptr);
    EXPECT_EQ(loaded(), first) << "without an expunge request the library stays";

    ASSERT_EQ(open(), first);
    // The system's counts add up over the whole test, so a second real opening shows as 2, not 1.
    EXPECT_EQ(muimaster().opens, 2u) << "the next first opener opens muimaster.library again";
    system.closeLibrary(first);
}

TEST_F(Lifecycle, ExpungeWhileOpenWaitsForTheLastClose) {
    // Taken before the first open, because loading the library allocates the base that must be
    // gone again at the end.
    const uint32_t allocMemBefore = system.memory().liveAllocMem();
    abi::Library* base = open();
    ASSERT_NE(base, nullptr);
    // Read now, since the last close frees the base this field lives in.
    const uint32_t segList = pluginOf(base).segList;
    EXPECT_NE(segList, 0u);

    // With one opener left the expunge answers 0, meaning nothing to unload yet, and only records
    // the request in LIBF_DELEXP.
    EXPECT_EQ(system.removeLibrary(base), 0u);
    EXPECT_EQ(loaded(), base);
    EXPECT_NE(base->lib_Flags & abi::LIBF_DELEXP, 0);

    // The count reaches 0 with the flag set, so this close also expunges. From here base dangles
    // and may be compared but not read.
    system.closeLibrary(base);
    EXPECT_EQ(loaded(), nullptr);
    EXPECT_EQ(system.stats("kestrel").unloads, 1u) << "Close answered the segment list";
    EXPECT_EQ(system.memory().liveAllocMem(), allocMemBefore) << "the base was freed";
    EXPECT_EQ(muimaster().opens, muimaster().closes);
    for (const char* name : {"dos.library", "intuition.library", "utility.library", "keymap.library"}) {
        EXPECT_EQ(system.stats(name).opens, system.stats(name).closes) << name;
    }
}

TEST_F(Lifecycle, ExpungeWhenIdleRemovesAtOnce) {
    abi::Library* base = open();
    ASSERT_NE(base, nullptr);
    const uint32_t segList = pluginOf(base).segList;
    system.closeLibrary(base);
    ASSERT_EQ(loaded(), base);

    // The close above already put muimaster.library in this list. Remembering the size lets the
    // check look only at what the expunge itself closes.
    const size_t closedBefore = system.closedLibraries().size();
    EXPECT_EQ(system.removeLibrary(base), segList);
    EXPECT_EQ(loaded(), nullptr);
    EXPECT_EQ(system.stats("kestrel").unloads, 1u);
    const auto closed = system.closedLibraries();
    EXPECT_EQ(std::vector<std::string>(closed.begin() + static_cast<std::ptrdiff_t>(closedBefore), closed.end()),
              (std::vector<std::string>{"dos.library", "intuition.library", "utility.library", "keymap.library"}))
        << "the expunge closes its libraries in this order";

    abi::Library* again = open();
    ASSERT_NE(again, nullptr) << "a removed library loads again";
    EXPECT_EQ(system.stats("kestrel").loads, 2u);
    system.closeLibrary(again);
}

TEST_F(Lifecycle, OpenBetweenExpungeAndLastCloseCancelsTheRemoval) {
    abi::Library* base = open();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(system.removeLibrary(base), 0u);
    // A successful Open withdraws the pending request by clearing the flag, so the two closes
    // below bring the count to 0 without an unload.
    ASSERT_EQ(open(), base);
    EXPECT_EQ(base->lib_Flags & abi::LIBF_DELEXP, 0);

    system.closeLibrary(base);
    system.closeLibrary(base);
    EXPECT_EQ(loaded(), base);
    EXPECT_EQ(base->lib_OpenCnt.get(), 0);
    EXPECT_EQ(system.stats("kestrel").unloads, 0u);
}

TEST_F(Lifecycle, ReservedAndUnassignedSlotsAnswerZeroAndChangeNothing) {
    abi::Library* base = open();
    ASSERT_NE(base, nullptr);
    host::PluginClient client(base);
    const size_t size = base->lib_NegSize.get() + base->lib_PosSize.get();
    // A library occupies memory on both sides of its base, so the block starts lib_NegSize bytes
    // below it and spans both sizes.
    const auto* memory = reinterpret_cast<const unsigned char*>(base) - base->lib_NegSize.get();
    const std::vector<unsigned char> before(memory, memory + size);
    const uint64_t allocationsBefore = system.memory().allocationCount();
    unsigned char argument[16] = {};

    for (int slot : {4, 8, 11, 12, 15}) {
        // The non-zero arguments would expose a slot that stores or follows them; the zero call
        // covers the other extreme.
        EXPECT_EQ(client.callSlot(slot, 0x12345678u, abi::addressOf(argument)), 0u) << "slot " << slot;
        EXPECT_EQ(client.callSlot(slot, 0, 0), 0u) << "slot " << slot;
    }
    EXPECT_EQ(std::vector<unsigned char>(memory, memory + size), before);
    EXPECT_EQ(system.memory().allocationCount(), allocationsBefore);
    EXPECT_EQ(system.debug().writes(), 0u);
    // Closed only after the comparison, because a close changes the open count inside the compared
    // bytes.
    system.closeLibrary(base);
}

}  // namespace
