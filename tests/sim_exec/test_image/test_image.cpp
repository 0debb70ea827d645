// A tiny library image for the loader's tests: a resident tag, an
// automatic-initialisation table, a vector array and structure-
// initialisation data, with the standard four vectors and one of its own.
// Built in variants (see the CMakeLists): the name comes from LIBRARY_NAME,
// TEST_ABOX is the value of __abox__ (absent when undefined), and
// TEST_NO_AUTOINIT clears RTF_AUTOINIT.
//
// The tables hold big-endian pointers, which i386 cannot express as
// relocations, so every table is a global built by a dynamic initialiser
// when the object is loaded.
#include <cstring>

#include "abi/exec_types.h"
#include "abi/operations.h"
#include "platform/register_calls.h"
#include "platform/system_bases.h"
#include "tests/sim_exec/test_image/test_base.h"

#ifdef TEST_ABOX
extern "C" __attribute__((visibility("default"))) const uint32_t __abox__ = TEST_ABOX;
#endif

namespace {

using TestBase = TestImageBase;

constexpr int8_t kPriority = -5;
constexpr uint16_t kVersion = 3;
constexpr uint16_t kRevision = 7;

const char libraryName[] = LIBRARY_NAME;
const char versionString[] = "$VER: " LIBRARY_NAME " 3.7 (1.1.2000)";
const char* const idString = versionString + 6;

abi::Library* execLibrary(const TestBase* base) { return abi::pointerAt<abi::Library>(base->execBase); }

void freeBase(TestBase* base) {
    auto* bytes = reinterpret_cast<unsigned char*>(base);
    platform::call<abi::op::exec::FreeMem>(execLibrary(base), bytes - base->library.lib_NegSize,
                                           base->library.lib_NegSize + base->library.lib_PosSize);
}

uint32_t expungeStep(TestBase* base) {
    if (base->library.lib_OpenCnt != 0) return 0;
    abi::Node& node = base->library.lib_Node;
    node.ln_Pred->ln_Succ = node.ln_Succ.get();
    node.ln_Succ->ln_Pred = node.ln_Pred.get();
    uint32_t segList = base->segList;
    freeBase(base);
    return segList;
}

abi::Library* Open(TestBase* base, uint32_t) {
    base->library.lib_Flags = base->library.lib_Flags & ~abi::LIBF_DELEXP;
    base->library.lib_OpenCnt += 1;
    return &base->library;
}

uint32_t Close(TestBase* base) {
    base->library.lib_OpenCnt -= 1;
    if (base->library.lib_OpenCnt == 0 && (base->library.lib_Flags & abi::LIBF_DELEXP)) return expungeStep(base);
    return 0;
}

uint32_t Expunge(TestBase* base) {
    base->library.lib_Flags = base->library.lib_Flags | abi::LIBF_DELEXP;
    return expungeStep(base);
}

uint32_t Reserved(TestBase*) { return 0; }

// Counts its calls.
uint32_t Answer(TestBase* base, uint32_t d0, uint32_t a0) {
    base->answerCalls += 1;
    return d0 + a0;
}

// Refuses to load (freeing its base) when the AltiVec query answers 4 with
// a zero word, the way a real start-up routine might.
uint32_t initRoutine(uint32_t baseAddress, uint32_t segList, uint32_t execBase) {
    auto* base = abi::pointerAt<TestBase>(baseAddress);
    base->segList = segList;
    base->execBase = execBase;
    SysBase = execLibrary(base);
    abi::Be32 word{0u};
    if (platform::call<abi::op::exec::NewGetSystemAttrsA>(SysBase, &word, 4u, abi::SYSTEMINFOTYPE_PPC_ALTIVEC,
                                                          nullptr) == 4 &&
        word == 0u) {
        freeBase(base);
        return 0;
    }
    return baseAddress;
}

uint32_t address(const void* p) { return abi::addressOf(p); }
using abi::functionAddress;
template <class Op, auto F>
uint32_t entryAddress() { return functionAddress(&platform::entry<Op, F>); }

struct VectorArray {
    abi::Be32 words[7];
};
VectorArray makeVectors() {
    return {{abi::kVectorsNative, entryAddress<abi::op::LibOpen, Open>(), entryAddress<abi::op::LibClose, Close>(),
             entryAddress<abi::op::LibExpunge, Expunge>(), entryAddress<abi::op::LibReserved, Reserved>(),
             entryAddress<TestAnswer, Answer>(), abi::kVectorsEnd}};
}
const VectorArray vectors = makeVectors();

struct InitData {
    unsigned char bytes[34];
};
InitData makeInitData() {
    InitData data{{
        0xA0, 8, abi::NT_LIBRARY, 0,   // ln_Type
        0xA0, 9, static_cast<unsigned char>(kPriority), 0,  // ln_Pri
        0x80, 10, 0, 0, 0, 0,          // ln_Name
        0xA0, 14, 6, 0,                // lib_Flags
        0x90, 20, 0, kVersion,         // lib_Version
        0x90, 22, 0, kRevision,        // lib_Revision
        0x80, 24, 0, 0, 0, 0,          // lib_IdString
        0x00, 0,
    }};
    abi::storeBig32(data.bytes + 10, address(libraryName));
    abi::storeBig32(data.bytes + 28, address(idString));
    return data;
}
const InitData initData = makeInitData();

abi::AutoInitTable makeAutoInit() {
    return {sizeof(TestBase), address(&vectors), address(&initData), functionAddress(initRoutine)};
}
const abi::AutoInitTable autoInit = makeAutoInit();

#ifdef TEST_NO_AUTOINIT
constexpr uint8_t kFlags = abi::RTF_EXTENDED | abi::RTF_PPC;
#else
constexpr uint8_t kFlags = abi::RTF_AUTOINIT | abi::RTF_EXTENDED | abi::RTF_PPC;
#endif

abi::Resident makeTag(const abi::Resident* self) {
    abi::Resident tag;
    std::memset(static_cast<void*>(&tag), 0, sizeof tag);
    tag.rt_MatchWord = abi::RTC_MATCHWORD;
    tag.rt_MatchTag = const_cast<abi::Resident*>(self);
    tag.rt_EndSkip = address(self + 1);
    tag.rt_Flags = kFlags;
    tag.rt_Version = kVersion;
    tag.rt_Type = abi::NT_LIBRARY;
    tag.rt_Pri = kPriority;
    tag.rt_Name = libraryName;
    tag.rt_IdString = idString;
    tag.rt_Init = address(&autoInit);
    tag.rt_Revision = kRevision;
    return tag;
}
// Reached by the loader's scan, not by name.
__attribute__((used)) const abi::Resident residentTag = makeTag(&residentTag);

}  // namespace
