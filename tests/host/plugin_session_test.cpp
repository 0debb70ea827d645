// The host session: the plug-in opened by name at its version, the sentence
// that says why it did not open, and every account of the simulated system
// named when a session leaves something behind or misused it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "abi/exec_types.h"
#include "abi/offsets.h"
#include "abi/operations.h"
#include "host/plugin_session.h"
#include "sim/emulation/thread_handle.h"
#include "tests/fixtures/file_bytes.h"
#include "tests/sim/dos/dos_calls.h"
#include "tests/support/system_misuse.h"
#include "tests/support/temp_dir.h"

namespace {

std::string joined(const host::Problems& problems) {
    std::string text;
    for (const auto& problem : problems) text += problem + "\n";
    return text;
}

TEST(PluginSession, OpensTheLibraryByNameAtItsVersionAndEndsWithNothingToReport) {
    host::PluginSession session;
    ASSERT_TRUE(session.openPlugin()) << session.openFailure();
    EXPECT_EQ(session.base(), session.system().findLibrary(host::kPluginName));
    EXPECT_EQ(session.base()->lib_Version.get(), host::kPluginVersion);
    EXPECT_EQ(session.client().base(), session.base());
    EXPECT_TRUE(session.openPlugin()) << "a second call keeps the one opening";
    EXPECT_EQ(session.base()->lib_OpenCnt.get(), 1);
    const std::string id = session.idString();
    EXPECT_EQ(id.rfind("kestrel 4.", 0), 0u) << id;
    EXPECT_EQ(id.find('\n'), std::string::npos) << id;
    EXPECT_EQ(joined(session.closeAndAccount()), "");
    EXPECT_FALSE(session.pluginOpen());
    EXPECT_THROW(session.client(), std::logic_error);
}

TEST(PluginSession, SaysWhichLibraryItLookedForAndWhere) {
    kt::TempDir empty;
    host::PluginSession session({.libraryDir = empty.root()});
    EXPECT_FALSE(session.openPlugin());
    EXPECT_EQ(session.base(), nullptr);
    const std::string expected = "cannot open the kestrel plug-in (version 4) from " + empty.root();
    EXPECT_EQ(session.openFailure().substr(0, expected.size()), expected) << session.openFailure();
    EXPECT_EQ(joined(session.closeAndAccount()), "") << "a plug-in that never opened left nothing";
}

std::string shippedImage() { return sim::defaultLibraryDir() + "/" + host::kPluginName; }

// Writes a copy of the shipped image to `dir` with every `from` in its bytes
// replaced by `to`; answers how many there were.
size_t writePatchedImage(const kt::TempDir& dir, const std::vector<uint8_t>& from, const std::vector<uint8_t>& to) {
    std::vector<uint8_t> bytes = fixtures::readFile(shippedImage());
    size_t found = 0;
    for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), from.begin(), from.end())) != bytes.end();) {
        at = std::copy(to.begin(), to.end(), at);
        ++found;
    }
    std::ofstream(dir.path(host::kPluginName), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return found;
}

// Why the opening failed, after the sentence that names the library.
std::string reasonOf(const host::PluginSession& session) {
    const std::string failure = session.openFailure();
    const std::string named = "cannot open the kestrel plug-in (version 4) from ";
    EXPECT_EQ(failure.rfind(named, 0), 0u) << failure;
    const size_t colon = failure.find(": ", named.size());
    return colon == std::string::npos ? std::string() : failure.substr(colon + 2);
}

// An image that loads, at a version lower than the one asked for: the
// structure initialisation's word for lib_Version says 3.
TEST(PluginSession, SaysTheVersionFoundWhenItIsTooLow) {
    kt::TempDir dir;
    const uint8_t versionAt = offsetof(abi::Library, lib_Version);
    ASSERT_EQ(writePatchedImage(dir, {abi::INITSTRUCT_WORD, versionAt, 0, 4}, {abi::INITSTRUCT_WORD, versionAt, 0, 3}),
              1u);
    host::PluginSession session({.libraryDir = dir.root()});
    EXPECT_FALSE(session.openPlugin());
    EXPECT_EQ(reasonOf(session), "its version 3 is below the 4 asked for");
    EXPECT_EQ(joined(session.closeAndAccount()), "");
}

// What the library declines, and what the session says of it.
struct Declined {
    const char* name;
    std::function<void(sim::BootConfig&)> configure;
    const char* reason;
};

const Declined kDeclined[] = {
    {"NoUtilityLibrary", [](sim::BootConfig& config) { config.utility.present = false; },
     "its initialisation declined"},
    // The library's own line goes with it where the system captures it (the
    // PowerPC image's goes to the processor's system call).
    {"NoAltiVecUnit", [](sim::BootConfig& config) { config.altivecWord = 0; },
#if defined(__powerpc__)
     "its initialisation declined"},
#else
     "its initialisation declined: kestrel: No AltiVec unit detected. Please try the heron build"},
#endif
    {"NoMuimaster", [](sim::BootConfig& config) { config.muimaster.present = false; }, "its Open declined"},
};

TEST(PluginSession, SaysTheLibraryDeclined) {
    for (const Declined& declined : kDeclined) {
        SCOPED_TRACE(declined.name);
        sim::BootConfig config;
        declined.configure(config);
        host::PluginSession session(config);
        EXPECT_FALSE(session.openPlugin());
        EXPECT_EQ(reasonOf(session), declined.reason);
    }
}

// The first allocation of an opening is the library's base.
TEST(PluginSession, SaysTheBaseFoundNoMemory) {
    host::PluginSession session;
    session.system().memory().failAllocation(1);
    EXPECT_FALSE(session.openPlugin());
    EXPECT_EQ(reasonOf(session), "simulated loader: kestrel: no memory for the library's base");
}

// The loader's refusal is the reason; the image's bytes in it are escaped.
TEST(PluginSession, GivesTheLoadersRefusal) {
    kt::TempDir dir;
    std::ofstream(dir.path(host::kPluginName), std::ios::binary) << "\x1b[2J";
    host::PluginSession session({.libraryDir = dir.root()});
    EXPECT_FALSE(session.openPlugin());
    const std::string reason = reasonOf(session);
    EXPECT_EQ(reason.rfind("simulated loader: kestrel: ", 0), 0u) << reason;
    EXPECT_EQ(reason.find('\x1b'), std::string::npos) << reason;
}

#if !defined(__powerpc__)
// The library's own line is the image's text too (only the i386 image's
// reaches the captured debug output).
TEST(PluginSession, EscapesTheLibrarysOwnLine) {
    kt::TempDir dir;
    ASSERT_GE(writePatchedImage(dir, {'N', 'o', ' ', 'A', 'l', 't', 'i', 'V', 'e', 'c'},
                                {0x1b, '[', '2', 'J', 'l', 't', 'i', 'V', 'e', 'c'}),
              1u);
    host::PluginSession session({.libraryDir = dir.root(), .altivecWord = 0});
    EXPECT_FALSE(session.openPlugin());
    EXPECT_EQ(reasonOf(session), "its initialisation declined: kestrel: \\x1b[2JltiVec unit detected. Please try the heron build");
}
#endif

// The identification text comes from the image: shown, its bytes outside
// printable ASCII are escaped.
TEST(PluginSession, EscapesTheIdentificationText) {
    kt::TempDir dir;
    ASSERT_GE(writePatchedImage(dir, {'k', 'e', 's', 't', 'r', 'e', 'l', ' ', '4', '.'},
                                {'k', 'e', 's', 't', 'r', 'e', 'l', 0x1b, 0x9b, '.'}),
              1u);
    host::PluginSession session({.libraryDir = dir.root()});
    ASSERT_TRUE(session.openPlugin()) << session.openFailure();
    const std::string id = session.idString();
    EXPECT_EQ(id.rfind("kestrel\\x1b\\x9b.", 0), 0u) << id;
    EXPECT_EQ(joined(session.closeAndAccount()), "");
}

// One way of leaving something behind, and what the session's accounts say
// of it: while the plug-in is open (empty when only the end can tell), and
// after closing it.
struct Misuse {
    const char* name;
    std::function<void(host::PluginSession&, const kt::TempDir&)> commit;
    const char* whileOpen;
    const char* atTheEnd;
};

void closeTwice(host::PluginSession& session, const kt::TempDir& dir) {
    kt::closeDosHandleTwice(session.system(), dir.path("file"));
}

void obtainUninitialised(host::PluginSession& session, const kt::TempDir&) {
    static abi::SignalSemaphore zeroed{};
    sim::call<abi::op::exec::ObtainSemaphore>(session.system().execBase(), &zeroed);
}

void callUnimplementedSlot(host::PluginSession& session, const kt::TempDir&) {
    abi::EmulHandle& handle = sim::emulHandle();
    handle.An[6] = abi::addressOf(session.system().execBase());
    handle.EmulCallDirectOS(-300);
}

uint32_t newRectangle(abi::Library* muimaster) {
    const abi::TagItem done[] = {{abi::TAG_DONE, 0}};
    return sim::call<abi::op::muimaster::NewObjectA>(muimaster, "Rectangle.mui", done);
}

void disposeTwice(host::PluginSession& session, const kt::TempDir&) {
    abi::Library* muimaster = session.system().openLibrary(abi::muimaster::Name, 0);
    const uint32_t object = newRectangle(muimaster);
    session.system().muimaster().dispose(object);
    session.system().muimaster().dispose(object);
    session.system().closeLibrary(muimaster);
}

void keepAnObject(host::PluginSession& session, const kt::TempDir&) {
    abi::Library* muimaster = session.system().openLibrary(abi::muimaster::Name, 0);
    newRectangle(muimaster);
    session.system().closeLibrary(muimaster);
}

void leakTaskMemory(host::PluginSession& session, const kt::TempDir&) {
    sim::call<abi::op::exec::AllocVecTaskPooled>(session.system().execBase(), 100);
}

void leaveAFileOpen(host::PluginSession& session, const kt::TempDir& dir) {
    std::ofstream(dir.path("file")) << "bytes";
    abi::Library* base = session.system().openLibrary(abi::dos::Name, 0);
    sim_test::DosCalls(base).open(dir.path("file"));
    session.system().closeLibrary(base);
}

const Misuse kMisuses[] = {
    {"DosHandleClosedTwice", closeTwice, "dos misuse: ", "dos misuse: "},
    {"SemaphoreNeverInitialised", obtainUninitialised, "semaphore misuse: ", "semaphore misuse: "},
    {"UnimplementedCall", callUnimplementedSlot, "call misuse: ", "call misuse: "},
    {"MuiObjectDisposedTwice", disposeTwice, "MUI misuse: ", "MUI misuse: "},
    {"TaskPooledMemoryKept", leakTaskMemory, "1 task-pooled allocations (100 bytes) alive",
     "1 task-pooled allocations (100 bytes) alive"},
    {"FileLeftOpen", leaveAFileOpen, "1 files open", "1 files open"},
    {"MuiObjectKept", keepAnObject, "", "1 MUI objects alive"},
    {"PluginOpenedAgain",
     [](host::PluginSession& session, const kt::TempDir&) {
         session.system().openLibrary(host::kPluginName, host::kPluginVersion);
     },
     "", "kestrel opened 2 times, closed 1"},
    {"MuimasterLeftOpen",
     [](host::PluginSession& session, const kt::TempDir&) {
         session.system().openLibrary(abi::muimaster::Name, 0);
     },
     "", "muimaster.library opened 2 times, closed 1"},  // the plug-in opens it too
    {"ForbidHeld", [](host::PluginSession& session, const kt::TempDir&) { session.system().forbid(); }, "",
     "Forbid still held"},
};

void PrintTo(const Misuse& misuse, std::ostream* out) { *out << misuse.name; }

class SessionAccountTest : public testing::TestWithParam<Misuse> {};

TEST_P(SessionAccountTest, NamesWhatWasLeftBehind) {
    const Misuse& misuse = GetParam();
    kt::TempDir dir;
    host::PluginSession session;
    ASSERT_TRUE(session.openPlugin()) << session.openFailure();
    ASSERT_EQ(joined(session.leftBehind()), "");
    misuse.commit(session, dir);
    const std::string now = joined(session.leftBehind());
    if (*misuse.whileOpen == '\0') {
        EXPECT_EQ(now, "") << "only the end can tell";
    } else {
        EXPECT_NE(now.find(misuse.whileOpen), std::string::npos) << now;
    }
    const std::string atTheEnd = joined(session.closeAndAccount());
    EXPECT_NE(atTheEnd.find(misuse.atTheEnd), std::string::npos) << atTheEnd;
}

INSTANTIATE_TEST_SUITE_P(Misuses, SessionAccountTest, testing::ValuesIn(kMisuses),
                         [](const testing::TestParamInfo<Misuse>& info) { return std::string(info.param.name); });

}  // namespace
