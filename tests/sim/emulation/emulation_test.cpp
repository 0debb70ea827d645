// The emulation's calling convention in the simulated system: each thread's
// EmulHandle at its thread pointer, and the one policy for calls that
// cannot be made: recorded as misuse, answered 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "abi/operations.h"
#include "sim/emulation/thread_handle.h"
#include "sim/system.h"

namespace sim_exec_test {
namespace {

TEST(EmulHandle, EveryThreadHasItsOwnAtItsThreadPointer) {
    sim::System system;
    abi::EmulHandle* main = &sim::emulHandle();
    EXPECT_TRUE(sim::handleAtThreadPointer());
    abi::EmulHandle* other = nullptr;
    bool otherAtThreadPointer = false;
    std::thread([&] {
        other = &sim::emulHandle();
        otherAtThreadPointer = sim::handleAtThreadPointer();
        // A call from this thread goes through its own handle.
        EXPECT_NE(sim::call<abi::op::exec::FindTask>(system.execBase(), nullptr), 0u);
        EXPECT_EQ(other->An[6], abi::addressOf(system.execBase()));
    }).join();
    EXPECT_NE(other, main);
    EXPECT_TRUE(otherAtThreadPointer);
    EXPECT_EQ(main->EmulCallDirectOS, other->EmulCallDirectOS);
}

// Every slot holds the trap word but the native ones: exec's system call
// gate (i386 only) and dos's 64-bit seek and examination. The plug-in has
// no native slot.
TEST(JumpTable, SlotsHoldTheTrapWordExceptNativeOnes) {
    const struct {
        const char* library;
        std::vector<int32_t> nativeOffsets;
    } cases[] = {
#if defined(__powerpc__)
        {"exec.library", {}},
#else
        {"exec.library", {abi::exec::SystemCall}},
#endif
        {abi::dos::Name, {abi::dos::Seek64, abi::dos::ExamineFH64}},
        {abi::utility::Name, {}},
        {"kestrel", {}},
    };
    sim::System system;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        abi::Library* base = system.openLibrary(c.library, 0);
        ASSERT_NE(base, nullptr);
        const int slots = base->lib_NegSize / abi::kSlotSize;
        for (int slot = 1; slot <= slots; ++slot) {
            const int32_t offset = abi::slotOffset(slot);
            const bool native =
                std::find(c.nativeOffsets.begin(), c.nativeOffsets.end(), offset) != c.nativeOffsets.end();
            EXPECT_EQ(abi::slotAt(base, offset).opcode.get(), native ? abi::kJumpOpcode : abi::kTrapOpcode)
                << "slot " << slot;
        }
        system.closeLibrary(base);
    }
}

struct RefusedCall {
    const char* library;
    int32_t offset;
    const char* why;
};

// dos -1068 is the native 64-bit seek; exec -300 and dos -54 lie between
// operations the simulated system offers; exec -918 is past its last slot;
// -31 and -29 fall inside slots 5 and 6, 6 and 0 on no slot.
const RefusedCall kRefusedCalls[] = {
    {"dos.library", abi::dos::Seek64, "the slot is not a trap"},
#if !defined(__powerpc__)
    {"exec.library", abi::exec::SystemCall, "the slot is not a trap"},
#endif
    {"exec.library", -300, "the simulated system does not implement it"},
    {"dos.library", -54, "the simulated system does not implement it"},
    {"exec.library", -918, "the library has no such slot"},
    {"dos.library", -31, "the library has no such slot"},
    {"exec.library", -29, "the library has no such slot"},
    {"dos.library", 6, "the library has no such slot"},
    {"exec.library", 0, "the library has no such slot"},
};

class RefusedCallTest : public testing::TestWithParam<RefusedCall> {};

TEST_P(RefusedCallTest, IsRecordedAsMisuseAndAnswersZero) {
    const RefusedCall& c = GetParam();
    sim::System system;
    abi::Library* base = system.openLibrary(c.library, 0);
    ASSERT_NE(base, nullptr);
    abi::EmulHandle& handle = sim::emulHandle();
    handle.Dn[0] = 0x12345678;
    handle.An[6] = abi::addressOf(base);
    EXPECT_EQ(handle.EmulCallDirectOS(c.offset), 0u);
    const std::vector<std::string> errors = system.callErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.library), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(std::to_string(c.offset)), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.why), std::string::npos) << errors[0];
    system.closeLibrary(base);
}

INSTANTIATE_TEST_SUITE_P(Slots, RefusedCallTest, testing::ValuesIn(kRefusedCalls));

// A library of our own whose slot at the 64-bit seek's offset holds
// `opcode` and an entry that notes being called.
struct OneSlotLibrary {
    static constexpr int32_t kOffset = abi::dos::Seek64;
    alignas(4) unsigned char memory[-kOffset + sizeof(abi::Library)] = {};
    abi::Library* base = reinterpret_cast<abi::Library*>(memory - kOffset);
    static inline bool called = false;

    static int64_t seek(uint32_t, uint32_t, int64_t, int32_t) {
        called = true;
        return 42;
    }
    explicit OneSlotLibrary(uint16_t opcode) {
        called = false;
        base->lib_NegSize = -kOffset;
        auto& slot = *reinterpret_cast<abi::JumpSlot*>(memory);
        slot.opcode = opcode;
        slot.entry = abi::functionAddress(&seek);
    }
};

TEST(NativeCall, FollowsTheJumpOfItsSlot) {
    sim::System system;
    OneSlotLibrary library(abi::kJumpOpcode);
    EXPECT_EQ(sim::callNative<abi::op::dos::Seek64>(library.base, 1u, int64_t{2}, 3), 42);
    EXPECT_TRUE(OneSlotLibrary::called);
    EXPECT_EQ(system.callErrors(), std::vector<std::string>{});
}

// A slot that holds the trap word instead of the jump, and one past the
// jump table: neither is followed.
TEST(NativeCall, ToASlotWithoutAJumpIsRecordedAndNotFollowed) {
    const struct {
        uint16_t opcode;
        uint16_t negativeSize;
        const char* error;
    } cases[] = {
        {abi::kTrapOpcode, 1068, "native call(-1068) on an unnamed library: the slot holds no jump"},
        {abi::kJumpOpcode, 1062, "native call(-1068) on an unnamed library: the library has no such slot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        sim::System system;
        OneSlotLibrary library(c.opcode);
        library.base->lib_NegSize = c.negativeSize;
        EXPECT_EQ(sim::callNative<abi::op::dos::Seek64>(library.base, 1u, int64_t{2}, 3), 0);
        EXPECT_FALSE(OneSlotLibrary::called);
        EXPECT_EQ(system.callErrors(), std::vector<std::string>{c.error});
    }
}

TEST(EmulCallDirectOS, ImplementedCallsRecordNothing) {
    sim::System system;
    abi::Library* dos = system.openLibrary(abi::dos::Name, 0);
    ASSERT_NE(dos, nullptr);
    EXPECT_STREQ(sim::call<abi::op::dos::FilePart>(dos, "a/b/c"), "c");
    system.closeLibrary(dos);
    EXPECT_EQ(system.callErrors(), std::vector<std::string>{});
}

}  // namespace
}  // namespace sim_exec_test
