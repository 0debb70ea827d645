// The image's tables and the library header the loader built from them,
// read byte for byte after the library was opened by name.
#include <gtest/gtest.h>

#include "abi/exec_types.h"
#include "abi/registers.h"
#include "core/plugin_base.h"
#include "sim/system.h"
#include "tests/library/image_inspection.h"

namespace {

using library_test::Bytes;
using library_test::bytesAt;
using library_test::textAt;

// Each test gets its own booted system with the library opened once. gtest runs TearDown even
// after a fatal failure in SetUp, so the null check there is needed.
class LoadedImage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(base, nullptr);
        tag = library_test::findResidentTag(base->lib_Node.ln_Name.get());
        ASSERT_NE(tag, nullptr);
    }
    void TearDown() override {
        if (base != nullptr) system.closeLibrary(base);
    }
    const abi::AutoInitTable& autoInit() const { return *abi::pointerAt<abi::AutoInitTable>(tag->rt_Init); }

    sim::System system;
    // Must stay declared after `system`: members are initialised in declaration order, and this
    // initialiser already calls it.
    abi::Library* base = system.openLibrary("kestrel", 0);
    const abi::Resident* tag = nullptr;
};

// The addresses in the expected bytes are read from the tag itself, because the image's place is
// known only at run time; the text checks below then show that they lead to the right strings. The
// fields add up to 32 bytes, which is also the distance from the tag to the end address it stores.
TEST_F(LoadedImage, ResidentTagHoldsTheLibrarysIdentity) {
    const uint32_t at = abi::addressOf(tag);
    const uint32_t name = tag->rt_Name.address();
    const uint32_t id = tag->rt_IdString.address();
    const auto expected = Bytes()
                              .be16(0x4AFC)
                              .be32(at)
                              .be32(at + 32)
                              .raw({0xC8, 4, 9, 0})
                              .be32(name)
                              .be32(id)
                              .be32(tag->rt_Init)
                              .be16(1)
                              .be32(0);
    EXPECT_EQ(bytesAt(tag, 32), expected.bytes());
    EXPECT_EQ(textAt(name), "kestrel");
    EXPECT_EQ(textAt(id), "kestrel 4.1 (20.12.2008)");
    // The id string starts inside a longer one: "$VER: " is six characters, so stepping back six
    // bytes reaches its beginning.
    EXPECT_EQ(textAt(id - 6), "$VER: kestrel 4.1 (20.12.2008)");
}

TEST_F(LoadedImage, AutoInitTableNamesBaseSizeVectorsDataAndStartup) {
    const abi::AutoInitTable& table = autoInit();
    EXPECT_EQ(table.positiveSize.get(), sizeof(PluginBase));
    EXPECT_NE(table.initRoutine.get(), 0u);

    const auto* vectors = abi::pointerAt<const abi::Be32>(table.vectors);
    EXPECT_EQ(vectors[0].get(), 0xFFFEFFFEu);
    EXPECT_EQ(vectors[16].get(), 0xFFFFFFFFu);
    // Entry 0 is a marker and entry 16 the terminator, so the index of a vector equals its slot
    // number, and slots 1 to 15 of the opened base must hold exactly these entries.
    for (int slot = 1; slot <= 15; ++slot) {
        EXPECT_EQ(abi::slotEntry(base, abi::slotOffset(slot)), vectors[slot].get()) << "slot " << slot;
    }
}

// Only the name and id addresses vary with the load position; the rest is fixed. The values show
// up again in the header test below: 0xFB, for example, is -5 as a signed byte, the priority
// expected there.
TEST_F(LoadedImage, StructureInitialisationDataIsByteExact) {
    const auto expected = Bytes()
                              .raw({0xA0, 0x08, 0x09, 0x00})
                              .raw({0xA0, 0x09, 0xFB, 0x00})
                              .raw({0x80, 0x0A})
                              .be32(tag->rt_Name.address())
                              .raw({0xA0, 0x0E, 0x06, 0x00})
                              .raw({0x90, 0x14, 0x00, 0x04})
                              .raw({0x90, 0x16, 0x00, 0x01})
                              .raw({0x80, 0x18})
                              .be32(tag->rt_IdString.address())
                              .u8(0x00);
    EXPECT_EQ(bytesAt(abi::pointerAt<void>(autoInit().structInit), expected.size()), expected.bytes());
}

TEST_F(LoadedImage, LibraryHeaderComesFromTheStructureInitialisation) {
    const abi::Node& node = base->lib_Node;
    EXPECT_EQ(node.ln_Type, abi::NT_LIBRARY);
    EXPECT_EQ(node.ln_Pri, -5);
    EXPECT_EQ(node.ln_Name.address(), tag->rt_Name.address());
    EXPECT_EQ(base->lib_Flags, abi::LIBF_SUMUSED | abi::LIBF_CHANGED);
    EXPECT_EQ(base->lib_Version.get(), 4);
    EXPECT_EQ(base->lib_Revision.get(), 1);
    EXPECT_EQ(base->lib_IdString.address(), tag->rt_IdString.address());
    EXPECT_EQ(base->lib_PosSize.get(), sizeof(PluginBase));
    // A lower bound only: the 15 vectors must fit below the base, and extra space is accepted.
    EXPECT_GE(base->lib_NegSize.get(), 15 * abi::kSlotSize);
    // The one open is the fixture's own.
    EXPECT_EQ(base->lib_OpenCnt.get(), 1);
}

TEST_F(LoadedImage, BaseHoldsTheSystemLibrariesAndOpenMuimaster) {
    const auto* plugin = reinterpret_cast<const PluginBase*>(base);
    EXPECT_EQ(plugin->utilityBase.get(), system.findLibrary("utility.library"));
    EXPECT_EQ(plugin->intuitionBase.get(), system.findLibrary("intuition.library"));
    EXPECT_EQ(plugin->keymapBase.get(), system.findLibrary("keymap.library"));
    EXPECT_EQ(plugin->muiMasterBase.get(), system.findLibrary("muimaster.library"));
    // Without this check the comparison above would also pass if both sides were null.
    EXPECT_NE(plugin->muiMasterBase.get(), nullptr);
    EXPECT_EQ(plugin->muiOpen, 1);
}

}  // namespace
