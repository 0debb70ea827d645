// exec's records: nodes and lists, the library header, the resident tag and
// the signal semaphore, at their exact big-endian layouts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/byteorder.h"

namespace abi {

// ln_Name lands at offset 10, off a 4-byte boundary, which holds only because BePtr has alignment
// 1; a native pointer could be padded to 12.
struct Node {
    BePtr<Node> ln_Succ;
    BePtr<Node> ln_Pred;
    Be8 ln_Type;
    int8_t ln_Pri;
    BePtr<char> ln_Name;
};
ABI_SIZE(Node, 14);
ABI_OFFSET(Node, ln_Type, 8);
ABI_OFFSET(Node, ln_Pri, 9);
ABI_OFFSET(Node, ln_Name, 10);

// The links sit where Node has its own, so code that only follows or relinks them works on either
// kind.
struct MinNode {
    BePtr<MinNode> mln_Succ;
    BePtr<MinNode> mln_Pred;
};
ABI_SIZE(MinNode, 8);

// The three pointers double as two overlapping end nodes that share lh_Tail, which stays null. In
// an empty list lh_Head holds the address of lh_Tail and lh_TailPred that of lh_Head, so a walk
// ends at the node whose ln_Succ is null, not at a null lh_Head.
struct List {
    BePtr<Node> lh_Head;
    BePtr<Node> lh_Tail;
    BePtr<Node> lh_TailPred;
    Be8 lh_Type;
    Be8 l_pad;
};
ABI_SIZE(List, 14);

struct MinList {
    BePtr<MinNode> mlh_Head;
    BePtr<MinNode> mlh_Tail;
    BePtr<MinNode> mlh_TailPred;
};
ABI_SIZE(MinList, 12);

constexpr uint8_t NT_UNKNOWN = 0;
constexpr uint8_t NT_TASK = 1;
constexpr uint8_t NT_LIBRARY = 9;
constexpr uint8_t NT_SIGNALSEM = 15;

struct Library {
    Node lib_Node;
    Be8 lib_Flags;
    Be8 lib_pad;
    // Bytes of jump table below the base; lib_PosSize counts upwards from it. Slots take 6 bytes
    // each, so the four standard vectors alone need 24.
    Be16 lib_NegSize;
    Be16 lib_PosSize;
    Be16 lib_Version;
    Be16 lib_Revision;
    BePtr<char> lib_IdString;
    Be32 lib_Sum;
    Be16 lib_OpenCnt;
};
ABI_SIZE(Library, 34);
ABI_OFFSET(Library, lib_Flags, 14);
ABI_OFFSET(Library, lib_NegSize, 16);
ABI_OFFSET(Library, lib_PosSize, 18);
ABI_OFFSET(Library, lib_Version, 20);
ABI_OFFSET(Library, lib_Revision, 22);
ABI_OFFSET(Library, lib_IdString, 24);
ABI_OFFSET(Library, lib_Sum, 28);
ABI_OFFSET(Library, lib_OpenCnt, 32);

constexpr uint8_t LIBF_SUMMING = 1;
constexpr uint8_t LIBF_CHANGED = 2;
constexpr uint8_t LIBF_SUMUSED = 4;
constexpr uint8_t LIBF_DELEXP = 8;

// The resident tag with the extension that RTF_EXTENDED announces.
struct Resident {
    // A tag counts only if this holds RTC_MATCHWORD and rt_MatchTag holds the tag's own address;
    // the word alone may occur by chance in code or data.
    Be16 rt_MatchWord;
    BePtr<Resident> rt_MatchTag;
    Be32 rt_EndSkip;
    Be8 rt_Flags;
    Be8 rt_Version;
    Be8 rt_Type;
    int8_t rt_Pri;
    BePtr<const char> rt_Name;
    BePtr<const char> rt_IdString;
    Be32 rt_Init;
    // From here on, at offset 26, the fields exist only with RTF_EXTENDED set; test the flag
    // before reading them.
    Be16 rt_Revision;
    Be32 rt_Tags;
};
ABI_SIZE(Resident, 32);
ABI_OFFSET(Resident, rt_MatchTag, 2);
ABI_OFFSET(Resident, rt_EndSkip, 6);
ABI_OFFSET(Resident, rt_Flags, 10);
ABI_OFFSET(Resident, rt_Version, 11);
ABI_OFFSET(Resident, rt_Type, 12);
ABI_OFFSET(Resident, rt_Pri, 13);
ABI_OFFSET(Resident, rt_Name, 14);
ABI_OFFSET(Resident, rt_IdString, 18);
ABI_OFFSET(Resident, rt_Init, 22);
ABI_OFFSET(Resident, rt_Revision, 26);
ABI_OFFSET(Resident, rt_Tags, 28);

constexpr uint16_t RTC_MATCHWORD = 0x4AFC;
constexpr uint8_t RTF_AUTOINIT = 0x80;
constexpr uint8_t RTF_EXTENDED = 0x40;
constexpr uint8_t RTF_PPC = 0x08;

// The automatic-initialisation table that rt_Init points to.
struct AutoInitTable {
    Be32 positiveSize;
    Be32 vectors;
    Be32 structInit;
    Be32 initRoutine;
};
ABI_SIZE(AutoInitTable, 16);

// The start-up routine of a library: a native call.
using LibraryInitRoutine = uint32_t(uint32_t base, uint32_t segList, uint32_t execBase);

struct SemaphoreRequest {
    MinNode sr_Link;
    Be32 sr_Waiter;
};
ABI_SIZE(SemaphoreRequest, 12);

struct SignalSemaphore {
    Node ss_Link;
    // Counts the owner's nested obtains: each needs its own release before the semaphore passes
    // on.
    BeS16 ss_NestCount;
    MinList ss_WaitQueue;
    SemaphoreRequest ss_MultipleLink;
    Be32 ss_Owner;
    BeS16 ss_QueueCount;
};
ABI_SIZE(SignalSemaphore, 46);
ABI_OFFSET(SignalSemaphore, ss_NestCount, 14);
ABI_OFFSET(SignalSemaphore, ss_Owner, 40);

// InitStruct command bytes used by library construction.
constexpr uint8_t INITSTRUCT_LONG = 0x80;
constexpr uint8_t INITSTRUCT_WORD = 0x90;
constexpr uint8_t INITSTRUCT_BYTE = 0xA0;

// Memory attributes.
constexpr uint32_t MEMF_ANY = 0;
constexpr uint32_t MEMF_PUBLIC = 1u << 0;
constexpr uint32_t MEMF_CLEAR = 1u << 16;

// System attribute: is an AltiVec unit present.
constexpr uint32_t SYSTEMINFOTYPE_PPC_ALTIVEC = 81;

}  // namespace abi
