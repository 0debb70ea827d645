// The about panel from the host side: the object tree, its text, the record
// and who disposes of what.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abi/byteorder.h"
#include "abi/offsets.h"
#include "protocol/host_conventions.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/plugin_host.h"

namespace {

using Attribute = std::pair<uint32_t, uint32_t>;

// googletest builds a new fixture for each test, so the object list, the creation count and the
// injected failures of one test do not reach the next.
class AboutPanel : public testing::Test {
protected:
    // Answers the record's address as a 32-bit number, or 0 when the creation failed.
    uint32_t create() { return host_.client().aboutPanel(host::PanelCreate, 0); }
    uint32_t dispose(uint32_t record) { return host_.client().aboutPanel(host::PanelDispose, record); }
    // The first word of the record is the address of the panel's group object, stored big-endian.
    // It can be read only while the record is allocated.
    static uint32_t panelObject(uint32_t record) { return abi::loadBig32(abi::pointerAt<void>(record)); }
    uint32_t liveAllocations() { return system_.memory().currentTask().liveAllocations; }

    // Has to be declared before system_, whose initializer calls into it.
    kt::PluginHost host_;
    sim::System& system_ = host_.system();
};

// ESC c centres the text, ESC b turns bold on and ESC n returns to the normal style. An octal
// escape ends after three digits, so the letter behind it stays a character of its own.
const std::string kAboutText = "\033c\033bFLAC\033n plug-in by the kestrel authors";

TEST_F(AboutPanel, CreatesTextRectanglesAndGroupInOrder) {
    const uint32_t record = create();
    ASSERT_NE(record, 0u);
    // The record is the one block the plug-in holds; the objects are counted by muimaster.
    EXPECT_EQ(liveAllocations(), 1u);

    // The list is in order of creation, which is not the order on the panel: the text is made
    // first but stands second in the group.
    const std::vector<sim::MuiObjectInfo> objects = system_.muimaster().objects();
    ASSERT_EQ(objects.size(), 4u);
    const auto& text = objects[0];
    const auto& above = objects[1];
    const auto& below = objects[2];
    const auto& group = objects[3];

    EXPECT_EQ(text.className, "Text.mui");
    ASSERT_EQ(text.attributes.size(), 2u);
    EXPECT_EQ(text.attributes[0].first, abi::muimaster::MUIA_Text_Contents);
    EXPECT_EQ(text.attributes[1], Attribute(abi::muimaster::MUIA_Text_SetMax, 0));
    EXPECT_EQ(text.text, kAboutText);
    // Read through the pointer after the creation has returned, so the string must outlive the
    // call.
    EXPECT_EQ(std::string(abi::pointerAt<const char>(text.attributes[0].second)), kAboutText);

    EXPECT_EQ(above.className, "Rectangle.mui");
    EXPECT_TRUE(above.attributes.empty());
    EXPECT_EQ(below.className, "Rectangle.mui");
    EXPECT_TRUE(below.attributes.empty());

    EXPECT_EQ(group.className, "Group.mui");
    // The text goes between the two empty rectangles. The attributes are compared as a list, so
    // the order of the child tags counts.
    const std::vector<Attribute> children = {
        {abi::muimaster::MUIA_Group_Child, above.address},
        {abi::muimaster::MUIA_Group_Child, text.address},
        {abi::muimaster::MUIA_Group_Child, below.address},
    };
    EXPECT_EQ(group.attributes, children);
    EXPECT_EQ(group.children, (std::vector<uint32_t>{above.address, text.address, below.address}));
    EXPECT_EQ(panelObject(record), group.address);
    for (const auto& object : objects) EXPECT_FALSE(object.disposed);

    EXPECT_EQ(dispose(record), 0u);
    system_.muimaster().dispose(group.address);
}

TEST_F(AboutPanel, OtherModesAnswerZeroAndDoNothing) {
    // Compared as a running total, because a block allocated and freed again would not show in the
    // live count.
    const uint64_t allocations = system_.memory().allocationCount();
    for (uint32_t mode : {1u, 2u, 4u, 0xFFFFFFFFu}) {
        EXPECT_EQ(host_.client().aboutPanel(mode, 0), 0u) << mode;
    }
    EXPECT_EQ(system_.memory().allocationCount(), allocations);
    EXPECT_EQ(system_.muimaster().creations(), 0u);
    EXPECT_EQ(liveAllocations(), 0u);
}

TEST_F(AboutPanel, TwoCreationsAreIndependent) {
    const uint32_t first = create();
    const uint32_t second = create();
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_NE(panelObject(first), panelObject(second));
    const auto objects = system_.muimaster().objects();
    // Each creation adds four objects, so the second panel has places 4 to 7: text, rectangle
    // above, rectangle below, group.
    ASSERT_EQ(objects.size(), 8u);
    EXPECT_EQ(objects[3].address, panelObject(first));
    EXPECT_EQ(objects[7].address, panelObject(second));
    EXPECT_EQ(objects[7].children, (std::vector<uint32_t>{objects[5].address, objects[4].address,
                                                          objects[6].address}));

    // Kept from before the first disposal, to show that freeing one record leaves the other's
    // contents alone.
    const uint32_t secondPanel = panelObject(second);
    EXPECT_EQ(dispose(first), 0u);
    EXPECT_EQ(panelObject(second), secondPanel);
    EXPECT_EQ(dispose(second), 0u);
    EXPECT_EQ(liveAllocations(), 0u);
}

TEST_F(AboutPanel, DisposeFreesOnlyTheRecord) {
    const uint32_t record = create();
    ASSERT_NE(record, 0u);
    // Fetched before the disposal, as the record that holds the address is gone afterwards.
    const uint32_t panel = panelObject(record);
    EXPECT_EQ(dispose(record), 0u);
    EXPECT_EQ(liveAllocations(), 0u);
    EXPECT_EQ(system_.muimaster().liveObjects(), 4u);
    for (const auto& object : system_.muimaster().objects()) EXPECT_FALSE(object.disposed);
    system_.muimaster().dispose(panel);  // the host's task, and the tree is still there for it
    EXPECT_TRUE(system_.memory().errors().empty());
}

// What becomes of the children is the toolkit's matter (the simulated one,
// like the real one, disposes of them); the plug-in only frees its record.
TEST_F(AboutPanel, FailedGroupFreesTheRecordAndDisposesNothing) {
    // The fourth creation is the group, after the text and the two rectangles.
    system_.muimaster().failCreation(4);
    EXPECT_EQ(create(), 0u);
    EXPECT_EQ(liveAllocations(), 0u);
    // The failed attempt is counted here but adds nothing to the object list, hence four creations
    // and three objects.
    EXPECT_EQ(system_.muimaster().creations(), 4u);
    EXPECT_EQ(system_.muimaster().objects().size(), 3u);
    EXPECT_EQ(system_.muimaster().liveObjects(), 0u);
    EXPECT_TRUE(system_.memory().errors().empty());
}

// A child that could not be created goes to the group as null; the toolkit
// then refuses the group, and the creation fails as a whole.
TEST_F(AboutPanel, FailedChildStillReachesTheGroup) {
    // The first creation is the text. All four creations are still attempted, so the plug-in does
    // not stop at the missing child.
    system_.muimaster().failCreation(1);
    EXPECT_EQ(create(), 0u);
    EXPECT_EQ(system_.muimaster().creations(), 4u);
    EXPECT_EQ(liveAllocations(), 0u);
    EXPECT_EQ(system_.muimaster().liveObjects(), 0u);
}

TEST_F(AboutPanel, FailedRecordAllocationCreatesNoObject) {
    // The record is allocated before the first object is made, so a failure here leaves no object
    // without an owner.
    system_.memory().failAllocation(1);
    EXPECT_EQ(create(), 0u);
    EXPECT_EQ(system_.muimaster().creations(), 0u);
    EXPECT_EQ(liveAllocations(), 0u);
}

}  // namespace

namespace {

// Every allocation and every object creation failing in turn: either no
// record and nothing left, or a whole panel the host can dispose of.
TEST(AboutPanelSweep, CreationAnswersZeroOrAWholePanel) {
    // The callback runs once for each injected failure, each time working on the host that comes
    // with the injection.
    const kt::SweepResult result = kt::sweep(
        {.kinds = {kt::FailureKind::Allocation, kt::FailureKind::MuiCreation}}, [](kt::Injection& injection) {
            sim::System& system = injection.host.system();
            const uint32_t record = injection.host.client().aboutPanel(host::PanelCreate, 0);
            if (record == 0) {
                // A zero answer is accepted only if a failure was really injected in this run.
                EXPECT_TRUE(injection.hit());
                EXPECT_EQ(system.memory().currentTask().liveAllocations, 0u);
                return;
            }
            // The panel's address is taken out before the record is freed; the tree is then
            // disposed of separately, as the host would do.
            const uint32_t panel = abi::loadBig32(abi::pointerAt<void>(record));
            ASSERT_NE(panel, 0u);
            EXPECT_EQ(injection.host.client().aboutPanel(host::PanelDispose, record), 0u);
            system.muimaster().dispose(panel);
        });
    // One run for each of the four creations failing, and one in which none is left to fail.
    EXPECT_EQ(result.runs.at(kt::FailureKind::MuiCreation), 5u);
}

}  // namespace
