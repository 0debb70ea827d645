#include "sim/utility/utility_library.h"

#include "abi/operations.h"
#include "sim/emulation/direct_call.h"
#include "sim/emulation/thread_handle.h"
#include "sim/exec/library_vectors.h"
#include "sim/utility/case_compare.h"
#include "sim/utility/tag_walk.h"

namespace sim {
namespace {

abi::TagItem* findTagItemEntry(abi::Library*, uint32_t tag, const abi::TagItem* list) {
    return const_cast<abi::TagItem*>(findTagItem(tag, list));
}

// The cursor is a big-endian pointer to the next item; it is advanced.
abi::TagItem* nextTagItemEntry(abi::Library*, abi::BePtr<abi::TagItem>* stored) {
    if (stored == nullptr) return nullptr;
    const abi::TagItem* cursor = stored->get();
    const abi::TagItem* item = nextTagItem(cursor);
    stored->set(const_cast<abi::TagItem*>(cursor));
    return const_cast<abi::TagItem*>(item);
}

// The hook's entry gets the same registers (A0 hook, A2 object, A1
// message) and its D0 is the answer.
uint32_t callHookPktEntry(abi::Library*, abi::Hook* hook, void* object, void* message) {
    if (hook == nullptr || hook->h_Entry.get() == 0) return 0;
    abi::EmulHandle& handle = emulHandle();
    handle.An[0] = abi::addressOf(hook);
    handle.An[2] = abi::addressOf(object);
    handle.An[1] = abi::addressOf(message);
    return callEntry(hook->h_Entry.get());
}

int32_t stricmpEntry(abi::Library*, const char* a, const char* b) { return compareIgnoringCase(a, b); }

}  // namespace

abi::Library* UtilityLibrary::build(exec::ExecLibrary& exec, const LibrarySpec& spec) {
    namespace op = abi::op::utility;
    LibraryVectors vectors;
    vectors.set<op::FindTagItem, findTagItemEntry>()
        .set<op::NextTagItem, nextTagItemEntry>()
        .set<op::CallHookPkt, callHookPktEntry>()
        .set<op::Stricmp, stricmpEntry>();
    return buildLibrary(exec, abi::utility::Name, spec, vectors, this);
}

}  // namespace sim
