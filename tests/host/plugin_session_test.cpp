// The host session: the plug-in opened by name at its version, the sentence
// that says why it did not open, and every account of the simulated system
// named when a session leaves something behind or misused it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "abi/offsets.h"
#include "abi/operations.h"
#include "host/plugin_session.h"
#include "sim/emulation/thread_handle.h"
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
