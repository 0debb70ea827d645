// CallHookPkt hands the hook, the object and the message to the hook's
// entry in A0, A2 and A1 and answers the entry's D0.
#include "abi/offsets.h"
#include "abi/utility_types.h"
#include "tests/sim_services/booted_system.h"

namespace services_test {
namespace {

abi::Registers seen;

uint32_t recordingEntry(abi::Registers& regs) {
    seen = regs;
    return 0xC0FFEE00u ^ regs.a[1];
}

class HookTest : public BootedSystem {
protected:
    uint32_t callHookPkt(const abi::Hook* hook, uint32_t object, uint32_t message) {
        abi::Registers regs{};
        regs.a[0] = abi::addressOf(hook);
        regs.a[2] = object;
        regs.a[1] = message;
        regs.d[0] = 0x11111111;  // not for the hook
        return abi::callSlot(utility, abi::utility::CallHookPkt, regs);
    }

    abi::Library* utility = library(abi::utility::Name);
};

TEST_F(HookTest, EntryGetsHookInA0ObjectInA2MessageInA1) {
    abi::Hook hook{};
    hook.h_Entry = abi::addressOf(reinterpret_cast<const void*>(&recordingEntry));
    seen = {};
    const uint32_t answer = callHookPkt(&hook, 0x1000, 0x2000);
    EXPECT_EQ(seen.a[0], abi::addressOf(&hook));
    EXPECT_EQ(seen.a[2], 0x1000u);
    EXPECT_EQ(seen.a[1], 0x2000u);
    EXPECT_EQ(seen.d[0], 0u) << "the caller's D0 does not reach the hook";
    EXPECT_EQ(answer, 0xC0FFEE00u ^ 0x2000u);
}

TEST_F(HookTest, NullHookOrEntryAnswersZero) {
    abi::Hook empty{};
    EXPECT_EQ(callHookPkt(nullptr, 1, 2), 0u);
    EXPECT_EQ(callHookPkt(&empty, 1, 2), 0u);
}

}  // namespace
}  // namespace services_test
