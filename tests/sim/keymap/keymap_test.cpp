// keymap's Unicode-to-local conversion: ISO-8859-1 by default, any table a
// test sets, every lookup recorded.
#include <vector>

#include "abi/operations.h"
#include "sim/emulation/thread_handle.h"
#include "tests/sim/booted_system.h"

namespace sim_test {
namespace {

// Calls keymap's ToLocal as a client would and checks both the byte handed back and the code
// points the simulated keymap recorded.
class KeymapTest : public BootedSystem {
protected:
    uint32_t toLocal(uint32_t codePoint, uint32_t keymap = 0) {
        return sim::call<abi::op::keymap::ToLocal>(base, codePoint, abi::pointerAt<const void>(keymap));
    }

    abi::Library* base = library(abi::keymap::Name);
};

TEST_F(KeymapTest, DefaultTableIsLatin1WithQuestionMarksAbove) {
    // 0xFF and 0x100 stand on either side of the limit: the first maps to itself, the second
    // already gives '?'.
    const struct {
        uint32_t codePoint;
        uint32_t local;
    } cases[] = {{'A', 'A'}, {0, 0}, {0xE9, 0xE9}, {0xFF, 0xFF}, {0x100, '?'}, {0x20AC, '?'}, {0x1F600, '?'}};
    for (const auto& c : cases) EXPECT_EQ(toLocal(c.codePoint), c.local) << std::hex << c.codePoint;
}

TEST_F(KeymapTest, ReplacedTableAnswersAndEveryLookupIsRecorded) {
    system.keymap().setTable([](uint32_t codePoint) { return static_cast<uint8_t>(codePoint == 0x20AC ? 0xA4 : '#'); });
    EXPECT_EQ(toLocal(0x20AC), 0xA4u);
    // A keymap address other than 0 changes nothing: the replaced table still answers, and the
    // record holds the code point alone.
    EXPECT_EQ(toLocal('a', 0x1234), uint32_t{'#'});
    EXPECT_EQ(system.keymap().lookups(), (std::vector<uint32_t>{0x20AC, 'a'}));
    system.keymap().clearLookups();
    EXPECT_TRUE(system.keymap().lookups().empty());
}

}  // namespace
}  // namespace sim_test
