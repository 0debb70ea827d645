// utility.library: tag lists, hooks and case-insensitive comparison. It keeps
// no state, so its entries are safe on any number of tasks at once.
#include "abi/offsets.h"
#include "abi/registers.h"
#include "sim/service_vectors.h"
#include "sim/services.h"
#include "sim/utility/case_compare.h"
#include "sim/utility/tag_walk.h"

namespace sim {
namespace {

template <class T>
const T* argument(uint32_t address) {
    return abi::pointerAt<const T>(address);
}

// D0 tag, A0 list.
uint32_t findTagItemEntry(abi::Registers& regs) {
    return abi::addressOf(findTagItem(regs.d[0], argument<abi::TagItem>(regs.a[0])));
}

// A0: the address of the cursor, a big-endian pointer to the next item.
uint32_t nextTagItemEntry(abi::Registers& regs) {
    auto* stored = abi::pointerAt<abi::BePtr<const abi::TagItem>>(regs.a[0]);
    if (stored == nullptr) return 0;
    const abi::TagItem* cursor = stored->get();
    const abi::TagItem* item = nextTagItem(cursor);
    stored->set(cursor);
    return abi::addressOf(item);
}

// A0 hook, A2 object, A1 message: the hook's entry gets them in the same
// registers and its D0 is the answer.
uint32_t callHookPktEntry(abi::Registers& regs) {
    const auto* hook = argument<abi::Hook>(regs.a[0]);
    if (hook == nullptr || hook->h_Entry.get() == 0) return 0;
    abi::Registers hookRegs{};
    hookRegs.a[0] = regs.a[0];
    hookRegs.a[1] = regs.a[1];
    hookRegs.a[2] = regs.a[2];
    auto entry = abi::pointerAt<std::remove_pointer_t<abi::RegisterEntry>>(hook->h_Entry.get());
    return entry(hookRegs);
}

// A0, A1: the two texts.
uint32_t stricmpEntry(abi::Registers& regs) {
    return static_cast<uint32_t>(
        compareIgnoringCase(argument<char>(regs.a[0]), argument<char>(regs.a[1])));
}

class UtilityLibrary final : public UtilityService {
public:
    abi::Library* build(System& system, const LibrarySpec& spec) override {
        ServiceVectors vectors;
        vectors.set(abi::utility::FindTagItem, entryAddress(findTagItemEntry))
            .set(abi::utility::NextTagItem, entryAddress(nextTagItemEntry))
            .set(abi::utility::CallHookPkt, entryAddress(callHookPktEntry))
            .set(abi::utility::Stricmp, entryAddress(stricmpEntry));
        return buildServiceLibrary(system, abi::utility::Name, spec, vectors, this);
    }
};

}  // namespace

std::unique_ptr<UtilityService> makeUtilityService() { return std::make_unique<UtilityLibrary>(); }

}  // namespace sim
