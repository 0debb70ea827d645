// A tiny library image for the loader's tests: a resident tag, an
// automatic-initialisation table, a vector array and structure-
// initialisation data, with the standard four vectors and one of its own.
// Built in variants (see the CMakeLists): the name comes from LIBRARY_NAME,
// TEST_ABOX is the value of __abox__ (absent when undefined), and
// TEST_NO_AUTOINIT clears RTF_AUTOINIT.
//
// The tables hold big-endian pointers: constant data on PowerPC, built by
// dynamic initialisers on i386, which cannot express them as relocations.
#include "abi/exec_types.h"
#include "abi/offsets.h"
#include "abi/operations.h"
#include "library/image_address.h"
#include "platform/register_calls.h"
#include "platform/system_bases.h"
#include "tests/sim/loader/test_image/test_base.h"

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
constexpr const char* idString = versionString + 6;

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

#ifdef TEST_UNDEFINED_SYMBOL
extern "C" uint32_t simexecTestNowhere();
#endif

// Slot 5: answers D0 + A0 and counts its calls.
uint32_t Answer(TestBase* base, uint32_t d0, uint32_t a0) {
    base->answerCalls += 1;
#ifdef TEST_UNDEFINED_SYMBOL
    return simexecTestNowhere();
#endif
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

template <class Op, auto F>
constexpr abi::RegisterEntry entry() { return &platform::entry<Op, F>; }

struct VectorArray {
    image::BigBytes<4> nativeMarker;
    image::Address entries[5];
    image::BigBytes<4> endMarker;
};
#ifdef TEST_68K_VECTORS
constexpr uint32_t kVectorsStart = 0x00F80000;  // a 68k entry where the marker belongs
#else
constexpr uint32_t kVectorsStart = abi::kVectorsNative;
#endif
alignas(4) IMAGE_TABLE const VectorArray vectors = {
    image::big32(kVectorsStart), {entry<abi::op::LibOpen, Open>(), entry<abi::op::LibClose, Close>(),
     entry<abi::op::LibExpunge, Expunge>(), entry<abi::op::LibReserved, Reserved>(),
     entry<TestAnswer, Answer>()}, image::big32(abi::kVectorsEnd)};

#ifdef TEST_BAD_STRUCT_INIT
constexpr uint8_t kSetTypeCommand = 0xB0;  // a size no command has
#else
constexpr uint8_t kSetTypeCommand = 0xA0;
#endif
struct InitData {
    uint8_t setType[4], setPri[4], setNameCommand[2];
    image::Address name;
    uint8_t setFlags[4], setVersion[4], setRevision[4], setIdStringCommand[2];
    image::Address idString;
    uint8_t end[2];
};
alignas(4) IMAGE_TABLE const InitData initData = {
    {kSetTypeCommand, 8, abi::NT_LIBRARY, 0},           // ln_Type
    {0xA0, 9, static_cast<uint8_t>(kPriority), 0},      // ln_Pri
    {0x80, 10}, libraryName,                            // ln_Name
    {0xA0, 14, 6, 0},                                   // lib_Flags
    {0x90, 20, 0, kVersion},                            // lib_Version
    {0x90, 22, 0, kRevision},                           // lib_Revision
    {0x80, 24}, idString,                               // lib_IdString
    {0, 0},
};

struct AutoInit {
    image::BigBytes<4> positiveSize;
    image::Address vectors, structInit, initRoutine;
};
alignas(4) IMAGE_TABLE const AutoInit autoInit = {image::big32(sizeof(TestBase)), &vectors, &initData, initRoutine};

#ifdef TEST_NO_AUTOINIT
constexpr uint8_t kFlags = abi::RTF_EXTENDED | abi::RTF_PPC;
#elif defined(TEST_NOT_PPC)
constexpr uint8_t kFlags = abi::RTF_AUTOINIT | abi::RTF_EXTENDED;
#else
constexpr uint8_t kFlags = abi::RTF_AUTOINIT | abi::RTF_EXTENDED | abi::RTF_PPC;
#endif
#ifdef TEST_NOT_LIBRARY
constexpr uint8_t kType = 3;  // a device
#else
constexpr uint8_t kType = abi::NT_LIBRARY;
#endif

#ifdef TEST_CONSTRUCTOR
volatile int loadedOnce = 0;
[[gnu::constructor]] void runAtLoad() { loadedOnce = 1; }
#endif
#ifdef TEST_UNKNOWN_RELOCATION
// An unaligned word address, a relocation the loader does not know.
asm(".pushsection .data\n.reloc ., R_PPC_UADDR32, 0\n.long 0\n.popsection");
#endif

struct Resident {
    image::BigBytes<2> matchWord;
    image::Address matchTag, endSkip;
    uint8_t flags, version, type;
    int8_t pri;
    image::Address name, idString, init;
    image::BigBytes<2> revision;
    image::BigBytes<4> tags;
};
static_assert(sizeof(Resident) == sizeof(abi::Resident));
// Reached by the loader's scan, not by name.
alignas(4) [[gnu::used]] IMAGE_TABLE const Resident residentTag = {
    image::big16(abi::RTC_MATCHWORD), &residentTag, &residentTag + 1, kFlags, kVersion, kType,
    kPriority, libraryName, idString, &autoInit, image::big16(kRevision), image::big32(0)};

}  // namespace
