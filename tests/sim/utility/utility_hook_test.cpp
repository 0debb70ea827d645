// CallHookPkt hands the hook, the object and the message to the hook's
// entry in A0, A2 and A1 and answers the entry's D0.
#include "abi/offsets.h"
#include "abi/utility_types.h"
#include "tests/sim/booted_system.h"

namespace sim_test {
namespace {

abi::EmulHandle seen;

uint32_t recordingEntry() {
    seen = sim::emulHandle();
    return 0xC0FFEE00u ^ seen.An[1];
}

class HookTest : public BootedSystem {
protected:
    uint32_t callHookPkt(abi::Hook* hook, uint32_t object, uint32_t message) {
        return sim::call<abi::op::utility::CallHookPkt>(utility, hook, abi::pointerAt<void>(object),
                                                        abi::pointerAt<void>(message));
    }

    abi::Library* utility = library(abi::utility::Name);
};

TEST_F(HookTest, EntryGetsHookInA0ObjectInA2MessageInA1) {
    abi::Hook hook{};
    hook.h_Entry = abi::functionAddress(&recordingEntry);
    seen = {};
    const uint32_t answer = callHookPkt(&hook, 0x1000, 0x2000);
    EXPECT_EQ(seen.An[0], abi::addressOf(&hook));
    EXPECT_EQ(seen.An[2], 0x1000u);
    EXPECT_EQ(seen.An[1], 0x2000u);
    EXPECT_EQ(answer, 0xC0FFEE00u ^ 0x2000u);
}

TEST_F(HookTest, NullHookOrEntryAnswersZero) {
    abi::Hook empty{};
    EXPECT_EQ(callHookPkt(nullptr, 1, 2), 0u);
    EXPECT_EQ(callHookPkt(&empty, 1, 2), 0u);
}

}  // namespace
}  // namespace sim_test
