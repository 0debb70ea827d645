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
#include "abi/offsets.h"
#include "abi/registers.h"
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
TestBase* baseOf(const abi::Registers& regs) { return abi::pointerAt<TestBase>(regs.a[6]); }

void freeBase(TestBase* base) {
    abi::Registers regs{};
    auto* bytes = reinterpret_cast<unsigned char*>(base);
    regs.a[1] = abi::addressOf(bytes - base->library.lib_NegSize);
    regs.d[0] = base->library.lib_NegSize + base->library.lib_PosSize;
    abi::callSlot(execLibrary(base), abi::exec::FreeMem, regs);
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

uint32_t Open(abi::Registers& regs) {
    TestBase* base = baseOf(regs);
    base->library.lib_Flags = base->library.lib_Flags & ~abi::LIBF_DELEXP;
    base->library.lib_OpenCnt += 1;
    return abi::addressOf(base);
}

uint32_t Close(abi::Registers& regs) {
    TestBase* base = baseOf(regs);
    base->library.lib_OpenCnt -= 1;
    if (base->library.lib_OpenCnt == 0 && (base->library.lib_Flags & abi::LIBF_DELEXP)) return expungeStep(base);
    return 0;
}

uint32_t Expunge(abi::Registers& regs) {
    TestBase* base = baseOf(regs);
    base->library.lib_Flags = base->library.lib_Flags | abi::LIBF_DELEXP;
    return expungeStep(base);
}

uint32_t Reserved(abi::Registers&) { return 0; }

// Slot 5: answers D0 + A0 and counts its calls.
uint32_t Answer(abi::Registers& regs) {
    baseOf(regs)->answerCalls += 1;
    return regs.d[0] + regs.a[0];
}

// Refuses to load (freeing its base) when the AltiVec query answers 4 with
// a zero word, the way a real start-up routine might.
uint32_t initRoutine(uint32_t baseAddress, uint32_t segList, uint32_t execBase) {
    auto* base = abi::pointerAt<TestBase>(baseAddress);
    base->segList = segList;
    base->execBase = execBase;
    abi::Be32 word{0u};
    abi::Registers regs{};
    regs.a[0] = abi::addressOf(&word);
    regs.d[0] = 4;
    regs.d[1] = abi::SYSTEMINFOTYPE_PPC_ALTIVEC;
    if (abi::callSlot(execLibrary(base), abi::exec::NewGetSystemAttrsA, regs) == 4 && word == 0u) {
        freeBase(base);
        return 0;
    }
    return baseAddress;
}

uint32_t address(const void* p) { return abi::addressOf(p); }
template <class Function>
uint32_t functionAddress(Function* f) { return abi::addressOf(reinterpret_cast<const void*>(f)); }

struct VectorArray {
    abi::Be32 words[7];
};
VectorArray makeVectors() {
    return {{abi::kVectorsNative, functionAddress(Open), functionAddress(Close), functionAddress(Expunge),
             functionAddress(Reserved), functionAddress(Answer), abi::kVectorsEnd}};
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
