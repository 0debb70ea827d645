// intuition.library opens with the version asked for at boot.
#include "abi/offsets.h"
#include "tests/sim/booted_system.h"

namespace sim_test {
namespace {

TEST(IntuitionTest, OpensWithTheBootVersion) {
    sim::BootConfig config;
    config.intuition = {true, 51, 7};
    sim::System system(config);
    abi::Library* base = system.openLibrary(abi::intuition::Name, 51);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->lib_Version, 51);
    EXPECT_EQ(base->lib_Revision, 7);
    EXPECT_EQ(system.openLibrary(abi::intuition::Name, 52), nullptr);
    system.closeLibrary(base);
}

}  // namespace
}  // namespace sim_test
