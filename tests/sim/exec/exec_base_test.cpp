// exec's own base and the libraries built from vector arrays: jump-table
// bytes, the library list, version checks, tasks, the attribute query and
// the debug output.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "sim/exec/make_library.h"
#include "sim/system_impl.h"
#include "tests/sim/exec/exec_calls.h"

namespace sim_exec_test {
namespace {

uint32_t answerSeven() { return 7; }
int64_t nativeSum(uint32_t, int64_t a, int64_t b) { return a + b; }
using AnswerSeven = abi::RegisterCall<-30, uint32_t()>;
using NativeSum = abi::NativeCall<-36, int64_t(int64_t, int64_t)>;

TEST(MakeLibrary, JumpTableHeaderAndContext) {
    sim::System system;
    int context = 0;
    std::vector<uint32_t> vectors{abi::kVectorsNative};
    for (uint32_t entry : sim::standardLibraryVectors()) vectors.push_back(entry);
    vectors.push_back(abi::functionAddress(answerSeven));
    vectors.push_back(abi::functionAddress(nativeSum));
    vectors.push_back(abi::kVectorsEnd);
    abi::Library* base = sim::makeLibrary(system.impl().exec, "test.library", {true, 44, 3}, vectors, 64, &context,
                                          {NativeSum::offset});

    EXPECT_EQ(base->lib_NegSize, 36);
    EXPECT_EQ(base->lib_PosSize, 64);
    EXPECT_EQ(base->lib_Version, 44);
    EXPECT_EQ(base->lib_Revision, 3);
    EXPECT_EQ(base->lib_Node.ln_Type, abi::NT_LIBRARY);
    EXPECT_STREQ(base->lib_Node.ln_Name, "test.library");
    EXPECT_EQ(base->lib_OpenCnt, 0);
    EXPECT_EQ(sim::libraryContext(base), &context);

    // Slot 5 at base - 30: the trap word FF 00, then the entry big-endian;
    // the native slot 6 at base - 36: a jump, 4E F9.
    const auto* slot5 = reinterpret_cast<const uint8_t*>(base) - 30;
    uint32_t entry = abi::functionAddress(answerSeven);
    const uint8_t expected[6] = {0xFF, 0x00, uint8_t(entry >> 24), uint8_t(entry >> 16), uint8_t(entry >> 8),
                                 uint8_t(entry)};
    EXPECT_EQ(std::memcmp(slot5, expected, 6), 0);
    EXPECT_EQ(abi::loadBig16(reinterpret_cast<const uint8_t*>(base) - 36), abi::kJumpOpcode);

    EXPECT_EQ(sim::call<AnswerSeven>(base), 7u);
    EXPECT_EQ(NativeSum::call(base, 1ll << 40, 2), (1ll << 40) + 2);

    // The standard Open and Close count openers.
    EXPECT_EQ(sim::call<abi::op::LibOpen>(base, 0u), base);
    EXPECT_EQ(base->lib_OpenCnt, 1);
    EXPECT_EQ(sim::call<abi::op::LibClose>(base), 0u);
    EXPECT_EQ(sim::call<abi::op::LibExpunge>(base), 0u);
    EXPECT_EQ(sim::call<abi::op::LibReserved>(base), 0u);
    EXPECT_EQ(base->lib_OpenCnt, 0);
    EXPECT_EQ(system.callErrors(), std::vector<std::string>{});
}

TEST(ExecBase, IsInItsOwnListAndChecksVersions) {
    sim::System system;
    abi::Library* exec = system.execBase();
    EXPECT_EQ(system.findLibrary("exec.library"), exec);

    struct Case {
        uint32_t version;
        bool opens;
    } cases[] = {{0, true}, {exec->lib_Version, true}, {exec->lib_Version + 1u, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        uint16_t before = exec->lib_OpenCnt;
        abi::Library* opened = system.openLibrary("exec.library", c.version);
        EXPECT_EQ(opened, c.opens ? exec : nullptr);
        // A version that is too low never reaches the library's Open.
        EXPECT_EQ(exec->lib_OpenCnt, before + (c.opens ? 1 : 0));
        system.closeLibrary(opened);
    }
    EXPECT_EQ(exec->lib_OpenCnt, 0);
    EXPECT_EQ(system.stats("exec.library").opens, 2u);
    EXPECT_EQ(system.stats("exec.library").closes, 2u);
    EXPECT_EQ(system.openLibrary("no-such.library", 0), nullptr);
}

TEST(ExecBase, ListLinksAreBigEndianNodes) {
    sim::System system;
    abi::Node& node = system.execBase()->lib_Node;
    // The only library (with placeholder services) or one of several: either
    // way its neighbours must link back to it.
    EXPECT_EQ(node.ln_Pred->ln_Succ.get(), &node);
    EXPECT_EQ(node.ln_Succ->ln_Pred.get(), &node);
}

TEST(ExecBase, FindTaskAnswersTheCallingTask) {
    sim::System system;
    ExecCalls exec{system.execBase()};
    uint32_t mine = exec.findTask();
    uint32_t other = 0;
    std::thread([&] { other = exec.findTask(); }).join();
    EXPECT_NE(mine, 0u);
    EXPECT_NE(other, 0u);
    EXPECT_NE(mine, other);
    EXPECT_EQ(exec.findTask(), mine);
    EXPECT_EQ(abi::pointerAt<abi::Node>(mine)->ln_Type, abi::NT_TASK);
}

TEST(ExecBase, AltiVecQueryAnswersAsConfigured) {
    struct Case {
        uint32_t answer, word, attribute, bufferSize;
        uint32_t expectedAnswer, expectedWord;
    } cases[] = {
        {4, 1, 81, 4, 4, 1},
        {4, 0, 81, 4, 4, 0},
        {0, 1, 81, 4, 0, 0xCCCCCCCC},   // unknown: nothing stored
        {8, 1, 81, 4, 8, 0xCCCCCCCC},
        {4, 1, 80, 4, 0, 0xCCCCCCCC},   // another attribute
        {4, 1, 81, 2, 0, 0xCCCCCCCC},   // a buffer too small for the word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.answer << "/" << c.word << "/" << c.attribute << "/" << c.bufferSize);
        sim::BootConfig config;
        config.altivecAnswer = c.answer;
        config.altivecWord = c.word;
        sim::System system(config);
        abi::Be32 buffer{0xCCCCCCCCu};
        EXPECT_EQ(sim::call<abi::op::exec::NewGetSystemAttrsA>(system.execBase(), &buffer, c.bufferSize, c.attribute,
                                                               nullptr),
                  c.expectedAnswer);
        EXPECT_EQ(buffer.get(), c.expectedWord);
    }
}

#if !defined(__powerpc__)
// The i386 image's system calls go through exec's gate (the PowerPC image
// uses the processor's instruction, out of the system's sight).
TEST(ExecBase, SystemCallCapturesDebugOutput) {
    sim::System system;
    using Gate = abi::op::exec::SystemCall;
    abi::Library* exec = system.execBase();
    Gate::call(exec, abi::exec::SystemCallDebugPrint, abi::addressOf("first line\n"));
    Gate::call(exec, 0x123, abi::addressOf("not a print"));
    Gate::call(exec, abi::exec::SystemCallDebugPrint, abi::addressOf("second\n"));
    EXPECT_EQ(system.debug().text(), "first line\nsecond\n");
    EXPECT_EQ(system.debug().writes(), 2u);
}
#endif

}  // namespace
}  // namespace sim_exec_test
