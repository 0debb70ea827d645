// Library names, versions and jump-table offsets of the operations the image
// and the host use.
#pragma once

#include <cstdint>

namespace abi {

namespace exec {
constexpr int32_t InitStruct = -78;
constexpr int32_t Forbid = -132;
constexpr int32_t Permit = -138;
constexpr int32_t AllocMem = -198;
constexpr int32_t FreeMem = -210;
constexpr int32_t FindTask = -294;
constexpr int32_t RemLibrary = -402;
constexpr int32_t CloseLibrary = -414;
constexpr int32_t OpenLibrary = -552;
constexpr int32_t InitSemaphore = -558;
constexpr int32_t ObtainSemaphore = -564;
constexpr int32_t ReleaseSemaphore = -570;
constexpr int32_t AllocTaskPooled = -858;
constexpr int32_t FreeTaskPooled = -864;
constexpr int32_t AllocVecTaskPooled = -870;
constexpr int32_t FreeVecTaskPooled = -876;
constexpr int32_t NewGetSystemAttrsA = -906;
// System call numbers (not library vectors): the debug print takes its text.
constexpr uint32_t SystemCallDebugPrint = 0x406;
#if !defined(__powerpc__)
// The i386 image runs only inside the simulated system, whose exec stands
// in for the processor's system-call instruction with a native slot taking
// (execBase, call number, argument). On the real system this slot is an
// ordinary register-convention function: nothing built for PowerPC knows
// the gate.
constexpr int32_t SystemCall = -912;
// The simulated system's own call on i386, where no register can hold the
// task's EmulHandle: answers the calling task's handle.
constexpr uint32_t SystemCallEmulHandle = 0x7F01;
#endif
}  // namespace exec

namespace dos {
constexpr const char* Name = "dos.library";
constexpr int32_t Open = -30;
constexpr int32_t Close = -36;
constexpr int32_t Read = -42;
constexpr int32_t Write = -48;
constexpr int32_t SetComment = -180;
constexpr int32_t FilePart = -870;
constexpr int32_t Seek64 = -1068;
constexpr int32_t ExamineFH64 = -1158;
}  // namespace dos

namespace utility {
constexpr const char* Name = "utility.library";
constexpr int32_t FindTagItem = -30;
constexpr int32_t NextTagItem = -48;
constexpr int32_t CallHookPkt = -102;
constexpr int32_t Stricmp = -162;
}  // namespace utility

namespace keymap {
constexpr const char* Name = "keymap.library";
constexpr int32_t ToLocal = -66;  // Unicode code point to local 8-bit character
}  // namespace keymap

namespace intuition {
constexpr const char* Name = "intuition.library";
}  // namespace intuition

namespace muimaster {
constexpr const char* Name = "muimaster.library";
constexpr int32_t NewObjectA = -30;
constexpr int32_t DisposeObject = -36;
constexpr uint32_t MUIA_Text_Contents = 0x8042F8DC;
constexpr uint32_t MUIA_Text_SetMax = 0x80424D0A;
constexpr uint32_t MUIA_Group_Child = 0x804226E6;
}  // namespace muimaster

// Every library's four standard vectors.
constexpr int32_t LibOpen = -6;
constexpr int32_t LibClose = -12;
constexpr int32_t LibExpunge = -18;
constexpr int32_t LibReserved = -24;

}  // namespace abi
