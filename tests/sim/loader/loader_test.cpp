// The loader on small images of our own: OpenLibrary finds the resident
// tag, builds the library from its tables, runs its start-up routine and
// unloads it when Close or Expunge hands back the segment list.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/sim/exec/exec_calls.h"
#include "tests/sim/loader/test_image/test_base.h"

namespace sim_exec_test {
namespace {

using TestBase = TestImageBase;

// Opens small test images through a simulated System and follows them from loading to unloading.
// Opening yields a base whose fields, vectors and counters are compared with the image's tables;
// closing and removing it must give back the memory and the image. Refused images and failed
// starts are held to the same end state: no library listed, no AllocMem block live, no image
// loaded. The System's statistics outlast an unload, which lets a test tell a fresh load from a
// library that stayed.
constexpr const char* kImage = "simexec-test.library";

sim::BootConfig imageConfig() {
    sim::BootConfig config;
    config.libraryDir = LOADER_TEST_IMAGE_DIR;
    return config;
}

// i386: is the file still with the dynamic loader.
bool dynamicallyLoaded(const char* name) {
    std::string path = std::string(LOADER_TEST_IMAGE_DIR) + "/" + name;
    // RTLD_NOLOAD finds the file if it is already loaded and never loads it. A handle it returns
    // counts as one more reference, so it is closed at once, or the question itself would keep the
    // image loaded.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

// Either sign is enough: the System's own count of images, or the dynamic loader still knowing the
// file.
bool imageIsLoaded(const sim::System& system, const char* name) {
    return system.loadedImages() != 0 || dynamicallyLoaded(name);
}

class LoaderTest : public ::testing::Test {
protected:
    sim::System system{imageConfig()};

    // The TestBase begins with its abi::Library, so both share one address. Version 0 accepts
    // whatever version the image has.
    TestBase* open(uint32_t version = 0) {
        return reinterpret_cast<TestBase*>(system.openLibrary(kImage, version));
    }
    // Fits a name that has never loaded, since `loads` does not fall again, and a system with no
    // other AllocMem block live.
    void expectNothingLoaded(const char* name) {
        EXPECT_EQ(system.findLibrary(name), nullptr);
        EXPECT_EQ(system.stats(name).loads, 0u);
        EXPECT_EQ(system.memory().liveAllocMem(), 0u);
        EXPECT_TRUE(system.memory().errors().empty());
        EXPECT_FALSE(imageIsLoaded(system, name));
    }
};

TEST_F(LoaderTest, BuildsTheLibraryFromTheImagesTables) {
    // 3 is the image's own version, the highest that opens; 4 is refused in a later test.
    TestBase* base = open(3);
    ASSERT_NE(base, nullptr);
    abi::Library& lib = base->library;
    EXPECT_EQ(system.findLibrary(kImage), &lib);
    EXPECT_STREQ(lib.lib_Node.ln_Name, kImage);
    EXPECT_EQ(lib.lib_Node.ln_Type, abi::NT_LIBRARY);
    EXPECT_EQ(lib.lib_Node.ln_Pri, -5);
    EXPECT_EQ(lib.lib_Flags, abi::LIBF_SUMUSED | abi::LIBF_CHANGED);
    EXPECT_EQ(lib.lib_Version, 3);
    EXPECT_EQ(lib.lib_Revision, 7);
    EXPECT_STREQ(lib.lib_IdString, "simexec-test.library 3.7 (1.1.2000)");
    EXPECT_EQ(lib.lib_NegSize, 5 * 6);  // five vectors
    EXPECT_EQ(lib.lib_PosSize, sizeof(TestBase));
    EXPECT_EQ(lib.lib_OpenCnt, 1);

    // The start-up routine got a segment list and exec's base.
    EXPECT_NE(base->segList, 0u);
    EXPECT_EQ(base->execBase, abi::addressOf(system.execBase()));

    for (int slot = 1; slot <= 5; ++slot) {
        // Slots are found by their offset from the base and hold a trap opcode, stored big-endian
        // whatever the host's byte order.
        EXPECT_EQ(abi::loadBig16(reinterpret_cast<uint8_t*>(base) + abi::slotOffset(slot)), abi::kTrapOpcode);
    }
    // The call goes through such a slot into the image's code, and the counter shows that the code
    // worked on this same base.
    EXPECT_EQ(sim::call<TestAnswer>(base, 40u, 2u), 42u);
    EXPECT_EQ(base->answerCalls, 1u);

    // Lower priority than exec (0): enqueued behind it.
    EXPECT_EQ(system.execBase()->lib_Node.ln_Pri, 0);
    sim::LibraryStats stats = system.stats(kImage);
    EXPECT_EQ(stats.loads, 1u);
    EXPECT_EQ(stats.opens, 1u);
    EXPECT_EQ(system.memory().liveAllocMem(), 1u);  // the base, from AllocMem
}

TEST_F(LoaderTest, ExpungeUnlinksFreesAndUnloads) {
    TestBase* base = open();
    ASSERT_NE(base, nullptr);
    system.closeLibrary(&base->library);
    EXPECT_EQ(system.findLibrary(kImage), &base->library);  // stays loaded without openers

    // With no opener left the removal happens at once, and the result is the segment list, not 0.
    EXPECT_NE(system.removeLibrary(&base->library), 0u);
    EXPECT_EQ(system.findLibrary(kImage), nullptr);
    EXPECT_EQ(system.findLibrary("exec.library"), system.execBase());  // the list survived the unlinking
    EXPECT_EQ(system.stats(kImage).unloads, 1u);
    EXPECT_EQ(system.memory().liveAllocMem(), 0u);
    EXPECT_TRUE(system.memory().errors().empty());
    EXPECT_FALSE(imageIsLoaded(system, kImage));

    // Opening it again loads it afresh.
    TestBase* again = open();
    ASSERT_NE(again, nullptr);
    // The count goes on from the first load, so 2 proves that the image was loaded anew.
    EXPECT_EQ(system.stats(kImage).loads, 2u);
    EXPECT_NE(again->segList, 0u);
}

TEST_F(LoaderTest, LastCloseAfterExpungeRequestUnloads) {
    TestBase* base = open();
    TestBase* second = open();
    ASSERT_EQ(base, second);
    // 0 means nothing was unloaded yet, but the request is remembered. Two opens need two closes:
    // the first leaves one opener and the library in the list, the second unloads it.
    EXPECT_EQ(system.removeLibrary(&base->library), 0u);  // still open
    system.closeLibrary(&base->library);
    EXPECT_EQ(system.findLibrary(kImage), &base->library);
    system.closeLibrary(&base->library);
    EXPECT_EQ(system.findLibrary(kImage), nullptr);
    sim::LibraryStats stats = system.stats(kImage);
    EXPECT_EQ(stats.closes, 2u);
    EXPECT_EQ(stats.unloads, 1u);
    EXPECT_FALSE(imageIsLoaded(system, kImage));
}

TEST_F(LoaderTest, TooHighAVersionLoadsButDoesNotOpen) {
    // The image is version 3, which is known once it is loaded; the failed open therefore leaves
    // the library in the list with an open count of 0.
    EXPECT_EQ(open(4), nullptr);
    auto* loaded = reinterpret_cast<TestBase*>(system.findLibrary(kImage));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->library.lib_OpenCnt, 0);
    EXPECT_EQ(system.stats(kImage).opens, 0u);
}

// Each refused with one line on the debug output naming the image and why,
// and nothing left loaded or allocated.
TEST_F(LoaderTest, ImagesThatAreNotLibrariesAreRefused) {
    struct Case {
        const char* name;
        const char* why;  // empty: refused without a word
    };
    const Case cases[] = {
        {"simexec-noabox.library", "no __abox__"},
        {"simexec-badabox.library", "__abox__ is 2, not 1"},
        {"simexec-noautoinit.library", "the resident tag does not initialise automatically"},
        {"simexec-notlibrary.library", "the resident tag is not a library's"},
        {"simexec-notppc.library", "the resident tag is not PowerPC code"},
        {"simexec-68k.library", "the vector array is not native"},
        {"simexec-badinit.library", "the structure initialisation failed"},
#if defined(__powerpc__)
        {"simexec-undefined.library", "undefined symbol simexecTestNowhere"},
        {"simexec-constructor.library", "constructor or destructor section .init_array"},
        {"simexec-unknownreloc.library", "unknown relocation type R_PPC_UADDR32"},
#endif
        {"simexec-missing.library", ""},
        {"../loader/simexec-test.library", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = system.debug().text();
        EXPECT_EQ(system.openLibrary(c.name, 0), nullptr);
        // The debug text keeps growing over the cases, so what was there before this open is cut
        // off.
        const std::string line = system.debug().text().substr(before.size());
        if (*c.why == 0) {
            EXPECT_EQ(line, "");
        } else {
            EXPECT_EQ(line, std::string("simulated loader: ") + c.name + ": " + c.why + "\n");
        }
        expectNothingLoaded(c.name);
    }
    // The last case reaches for the test image by a path; this checks that it did not get in under
    // its plain name either.
    expectNothingLoaded(kImage);
}

TEST(LoaderStartup, FailedStartupRoutineLeavesNothingLoaded) {
    sim::BootConfig config = imageConfig();
    // Has to be set before the System is built from the configuration, which is why this test does
    // without the fixture and its ready-made system.
    config.altivecWord = 0;  // the test image refuses to start then
    sim::System system(config);
    EXPECT_EQ(system.openLibrary(kImage, 0), nullptr);
    EXPECT_EQ(system.findLibrary(kImage), nullptr);
    EXPECT_EQ(system.memory().liveAllocMem(), 0u);  // the routine freed its base with the right size
    EXPECT_TRUE(system.memory().errors().empty());
    EXPECT_FALSE(imageIsLoaded(system, kImage));
}

TEST_F(LoaderTest, FailedBaseAllocationLeavesNothingLoaded) {
    // The next attempt, the one for the library's base, fails. The request is then spent, so the
    // second open below succeeds.
    system.memory().failAllocation(1);
    EXPECT_EQ(open(), nullptr);
    expectNothingLoaded(kImage);
    EXPECT_NE(open(), nullptr);
}

TEST(LoaderShutdown, SystemUnloadsWhatIsStillLoaded) {
    {
        // The inner scope destroys the System with the library still open. Afterwards there is no
        // System left to ask, so the check goes to the dynamic loader alone.
        sim::System system(imageConfig());
        ASSERT_NE(system.openLibrary(kImage, 0), nullptr);
        EXPECT_TRUE(imageIsLoaded(system, kImage));
    }
    EXPECT_FALSE(dynamicallyLoaded(kImage));
}

}  // namespace
}  // namespace sim_exec_test
