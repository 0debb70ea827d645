// Expunge and the expunge step it shares with Close. Both run under exec's
// Forbid, which is all that guards the open count, the flag and the list.
#include "library/lifecycle.h"
#include "library/standard_vectors.h"

uint32_t expungeStep(PluginBase* base) {
    abi::Library& library = base->library;
    if (library.lib_OpenCnt != 0) return 0;  // the last Close removes it

    abi::Node& node = library.lib_Node;
    node.ln_Pred->ln_Succ = node.ln_Succ.get();
    node.ln_Succ->ln_Pred = node.ln_Pred.get();

    const uint32_t segList = base->segList;
    releaseBase(base);  // muimaster.library is closed already: nobody has it open
    return segList;
}

uint32_t LibExpunge(PluginBase* base) {
    base->library.lib_Flags = base->library.lib_Flags | abi::LIBF_DELEXP;
    return expungeStep(base);
}
