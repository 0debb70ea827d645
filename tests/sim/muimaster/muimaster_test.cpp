// muimaster's objects: creation, groups and their children, disposal of a
// tree, planned failures and live counts.
#include <string>
#include <vector>

#include "abi/offsets.h"
#include "abi/utility_types.h"
#include "sim/muimaster/muimaster_library.h"
#include "tests/sim/booted_system.h"

namespace sim_test {
namespace {

using abi::muimaster::MUIA_Group_Child;
using abi::muimaster::MUIA_Text_Contents;
using abi::muimaster::MUIA_Text_SetMax;

// Creates objects through the library's call interface, then checks the simulation's own records
// through mui(). The helpers build on one another: group() turns a list of addresses into child
// tags for newObject(), which calls the library, and zero stands for a failed creation. Three
// views of the same state are compared: objects() keeps a record per created object even after
// disposal, liveObjects() counts those not yet disposed, and creations() counts attempts, failed
// ones included.
class MuimasterTest : public BootedSystem {
protected:
    // Takes the tags by value so the terminator lands on a private copy. Callers therefore pass
    // their lists without TAG_DONE, and an empty list still reaches the library as a valid one.
    uint32_t newObject(const char* className, std::vector<abi::TagItem> tags) {
        tags.push_back({abi::TAG_DONE, 0});
        return sim::call<abi::op::muimaster::NewObjectA>(base, className, tags.data());
    }
    void disposeObject(uint32_t object) { sim::call<abi::op::muimaster::DisposeObject>(base, object); }
    uint32_t group(const std::vector<uint32_t>& children) {
        std::vector<abi::TagItem> tags;
        // One tag per child, in order, so the same tag repeats. A zero child is passed on
        // unfiltered, which the null-child test relies on.
        for (uint32_t child : children) tags.push_back({MUIA_Group_Child, child});
        return newObject("Group.mui", tags);
    }
    uint32_t rectangle() { return newObject("Rectangle.mui", {}); }
    // errors() is reached through the concrete class. The cast is to a reference, so a system
    // holding another implementation would throw std::bad_cast rather than yield null.
    std::vector<std::string> errors() { return dynamic_cast<sim::MuimasterLibrary&>(mui()).errors(); }

    sim::Muimaster& mui() { return system.muimaster(); }

    abi::Library* base = library(abi::muimaster::Name);
};

TEST_F(MuimasterTest, ObjectsKeepClassAttributesCopiedTextAndChildren) {
    char text[] = "\x1b" "c\x1b" "bFLAC\x1bn credits";
    const uint32_t label = newObject("Text.mui", {{MUIA_Text_Contents, abi::addressOf(text)}, {MUIA_Text_SetMax, 0}});
    text[0] = 'X';  // the object holds its own copy
    const uint32_t top = rectangle(), bottom = rectangle();
    const uint32_t panel = group({top, label, bottom});
    ASSERT_NE(label, 0u);
    ASSERT_NE(panel, 0u);

    const auto objects = mui().objects();
    // Records stand in creation order, not tree order: label is 0, top 1, bottom 2 and panel 3,
    // although the group lists top first.
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[0].address, label);
    EXPECT_EQ(objects[0].className, "Text.mui");
    EXPECT_EQ(objects[0].text, "\x1b" "c\x1b" "bFLAC\x1bn credits");
    // The attribute keeps the raw address the caller passed, while the text was copied at
    // creation. That is why this still matches after text[0] changed.
    EXPECT_EQ(objects[0].attributes,
              (std::vector<std::pair<uint32_t, uint32_t>>{{MUIA_Text_Contents, abi::addressOf(text)}, {MUIA_Text_SetMax, 0}}));
    EXPECT_EQ(objects[1].className, "Rectangle.mui");
    EXPECT_TRUE(objects[1].attributes.empty());
    EXPECT_NE(top, bottom) << "every object has its own memory";
    EXPECT_EQ(objects[3].className, "Group.mui");
    EXPECT_EQ(objects[3].children, (std::vector<uint32_t>{top, label, bottom}));
    EXPECT_EQ(mui().liveObjects(), 4u);
    EXPECT_EQ(mui().creations(), 4u);
}

TEST_F(MuimasterTest, UnknownClassesAnswerNull) {
    EXPECT_EQ(newObject("Window.mui", {}), 0u);
    EXPECT_EQ(newObject(nullptr, {}), 0u);
    // Both refused calls count as creations, though neither leaves a record.
    EXPECT_EQ(mui().creations(), 2u);
    EXPECT_TRUE(mui().objects().empty());
}

TEST_F(MuimasterTest, DisposingAGroupDisposesItsTree) {
    const uint32_t inner = group({rectangle()});
    const uint32_t outer = group({rectangle(), inner});
    const uint32_t alone = rectangle();
    disposeObject(outer);
    EXPECT_EQ(mui().liveObjects(), 1u);
    // Records outlive their objects: the four in outer's tree are marked disposed, and only alone
    // is still live.
    for (const auto& object : mui().objects()) EXPECT_EQ(object.disposed, object.address != alone);
    mui().dispose(alone);
    EXPECT_EQ(mui().liveObjects(), 0u);
    // Disposing null is accepted and adds no error.
    disposeObject(0);
    EXPECT_TRUE(errors().empty());
}

TEST_F(MuimasterTest, AGroupGivenANullChildFailsAndDisposesTheOthers) {
    const uint32_t first = rectangle(), last = rectangle();
    EXPECT_EQ(group({first, 0, last}), 0u);
    EXPECT_EQ(mui().liveObjects(), 0u);
    EXPECT_EQ(mui().objects().size(), 2u) << "the failed group is no object";
    // Two rectangles plus the failed group make three attempts, against two records.
    EXPECT_EQ(mui().creations(), 3u);
}

TEST_F(MuimasterTest, PlannedFailureOfAGroupAlsoDisposesItsChildren) {
    rectangle();
    // The count starts at this call, not at boot: the rectangle above is outside it, child is
    // creation 1 and the group is creation 2, which fails.
    mui().failCreation(2);
    const uint32_t child = rectangle();
    EXPECT_NE(child, 0u);
    EXPECT_EQ(group({child}), 0u);
    EXPECT_EQ(mui().liveObjects(), 1u) << "only the first rectangle remains";
    // The plan is used up by its one failure, so these two further creations succeed.
    EXPECT_NE(group({rectangle()}), 0u) << "only the nth fails";

    mui().failCreation(1);
    EXPECT_EQ(rectangle(), 0u);
    mui().failCreation(1);
    mui().clearFailures();
    EXPECT_NE(rectangle(), 0u);
}

TEST_F(MuimasterTest, DisposingTwiceIsRecordedNotACrash) {
    const uint32_t child = rectangle();
    const uint32_t parent = group({child});
    disposeObject(child);
    disposeObject(parent);  // disposes the child a second time
    disposeObject(parent);
    // One error comes from the child, reached again through its parent, and one from the parent's
    // own second disposal.
    EXPECT_EQ(errors().size(), 2u);
    EXPECT_EQ(mui().liveObjects(), 0u);
}

}  // namespace
}  // namespace sim_test
