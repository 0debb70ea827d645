// AboutPanel: builds the about panel's object tree on request, and frees the
// record the host hands back. The panel object itself is the host's.
#include "abi/offsets.h"
#include "abi/registers.h"
#include "abi/utility_types.h"
#include "core/plugin_base.h"
#include "panel/about_panel.h"
#include "platform/exec_calls.h"
#include "platform/library_calls.h"
#include "protocol/host_conventions.h"

namespace {

// What the host receives: the root object, and a word we never touch.
struct AboutRecord {
    abi::Be32 panelObject;
    abi::Be32 reserved;
};
ABI_SIZE(AboutRecord, 8);

#define ESC "\033"
// Centred, "FLAC" in bold, then the credit in normal type.
constexpr char kAboutText[] = ESC "c" ESC "b" "FLAC" ESC "n" " plug-in by the kestrel authors";
#undef ESC

constexpr char kGroupClass[] = "Group.mui";
constexpr char kTextClass[] = "Text.mui";
constexpr char kRectangleClass[] = "Rectangle.mui";

abi::TagItem tag(uint32_t id, uint32_t data) {
    abi::TagItem item;
    item.ti_Tag = id;
    item.ti_Data = data;
    return item;
}

uint32_t createEmptyRectangle(abi::Library* mui) {
    const abi::TagItem none[] = {tag(abi::TAG_DONE, 0)};
    return platform::muiNewObject(mui, kRectangleClass, none);
}

// Text in the middle, an empty rectangle above and below it; the group keeps
// its default vertical orientation. Children go to the group as they came,
// null ones included: only the group decides success.
uint32_t createPanelObject(abi::Library* mui) {
    const abi::TagItem textTags[] = {
        tag(abi::muimaster::MUIA_Text_Contents, abi::addressOf(kAboutText)),
        tag(abi::muimaster::MUIA_Text_SetMax, 0),
        tag(abi::TAG_DONE, 0),
    };
    const uint32_t text = platform::muiNewObject(mui, kTextClass, textTags);
    const uint32_t above = createEmptyRectangle(mui);
    const uint32_t below = createEmptyRectangle(mui);
    const abi::TagItem groupTags[] = {
        tag(abi::muimaster::MUIA_Group_Child, above),
        tag(abi::muimaster::MUIA_Group_Child, text),
        tag(abi::muimaster::MUIA_Group_Child, below),
        tag(abi::TAG_DONE, 0),
    };
    return platform::muiNewObject(mui, kGroupClass, groupTags);
}

uint32_t createPanel(PluginBase& base) {
    auto* record = static_cast<AboutRecord*>(platform::allocTaskPooled(sizeof(AboutRecord)));
    if (record == nullptr) return 0;
    const uint32_t group = createPanelObject(base.muiMasterBase);
    record->panelObject = group;
    if (group == 0) {
        // What becomes of the children is the toolkit's matter; we dispose of nothing.
        platform::freeTaskPooled(record, sizeof(AboutRecord));
        return 0;
    }
    return abi::addressOf(record);
}

void disposeRecord(uint32_t address) {
    if (address == 0) return;
    platform::freeTaskPooled(abi::pointerAt<AboutRecord>(address), sizeof(AboutRecord));
}

}  // namespace

uint32_t AboutPanel(PluginBase* base, uint32_t mode, uint32_t record) {
    switch (mode) {
    case host::PanelCreate:
        return createPanel(*base);
    case host::PanelDispose:
        disposeRecord(record);
        return 0;
    default:
        return 0;
    }
}
