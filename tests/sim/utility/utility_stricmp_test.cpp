// Stricmp compares without regard to case in the 8-bit character set.
#include "abi/offsets.h"
#include "tests/sim/booted_system.h"

namespace sim_test {
namespace {

struct Case {
    const char* a;
    const char* b;
    int sign;
};

class StricmpTest : public BootedSystem {
protected:
    int32_t stricmp(const char* a, const char* b) {
        return sim::call<abi::op::utility::Stricmp>(utility, a, b);
    }

    abi::Library* utility = library(abi::utility::Name);
};

int sign(int32_t v) { return (v > 0) - (v < 0); }

TEST_F(StricmpTest, ComparesIgnoringCase) {
    const Case cases[] = {
        {".flac", ".FLAC", 0},
        {".FlAc", ".fLaC", 0},
        {"", "", 0},
        {"abc", "abd", -1},
        {"ABD", "abc", 1},
        {"ab", "abc", -1},
        {"abc", "AB", 1},
        {"\xE9t\xE9", "\xC9T\xC9", 0},  // Latin-1 letters fold too
        {"\xF7", "\xD7", 1},            // the division sign is not a letter
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(stricmp(c.a, c.b)), c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
        EXPECT_EQ(sign(stricmp(c.b, c.a)), -c.sign) << '"' << c.b << "\" vs \"" << c.a << '"';
    }
}

}  // namespace
}  // namespace sim_test
