// Every system operation the image and the host call, declared once: slot,
// signature and argument registers. The image's platform/ wrappers, the
// simulated libraries and the host are all built from these.
#pragma once

#include <cstdint>

#include "abi/call_declaration.h"
#include "abi/dos_types.h"
#include "abi/exec_types.h"
#include "abi/offsets.h"
#include "abi/utility_types.h"

namespace abi::op {

// The four vectors every library has.
using LibOpen = RegisterCall<abi::LibOpen, Library*(uint32_t version), D0>;
using LibClose = RegisterCall<abi::LibClose, uint32_t()>;  // the segment list when it goes
using LibExpunge = RegisterCall<abi::LibExpunge, uint32_t()>;
using LibReserved = RegisterCall<abi::LibReserved, uint32_t()>;

namespace exec {
using InitStruct = RegisterCall<abi::exec::InitStruct, void(const void* table, void* memory, uint32_t size), A1, A2, D0>;
using Forbid = RegisterCall<abi::exec::Forbid, void()>;
using Permit = RegisterCall<abi::exec::Permit, void()>;
using AllocMem = RegisterCall<abi::exec::AllocMem, void*(uint32_t size, uint32_t flags), D0, D1>;
using FreeMem = RegisterCall<abi::exec::FreeMem, void(void* memory, uint32_t size), A1, D0>;
using FindTask = RegisterCall<abi::exec::FindTask, uint32_t(const char* name), A1>;
using RemLibrary = RegisterCall<abi::exec::RemLibrary, uint32_t(Library* library), A1>;
using CloseLibrary = RegisterCall<abi::exec::CloseLibrary, void(Library* library), A1>;
using OpenLibrary = RegisterCall<abi::exec::OpenLibrary, Library*(const char* name, uint32_t version), A1, D0>;
using InitSemaphore = RegisterCall<abi::exec::InitSemaphore, void(SignalSemaphore* semaphore), A0>;
using ObtainSemaphore = RegisterCall<abi::exec::ObtainSemaphore, void(SignalSemaphore* semaphore), A0>;
using ReleaseSemaphore = RegisterCall<abi::exec::ReleaseSemaphore, void(SignalSemaphore* semaphore), A0>;
using AllocTaskPooled = RegisterCall<abi::exec::AllocTaskPooled, void*(uint32_t size), D0>;
using FreeTaskPooled = RegisterCall<abi::exec::FreeTaskPooled, void(void* memory, uint32_t size), A1, D0>;
using AllocVecTaskPooled = RegisterCall<abi::exec::AllocVecTaskPooled, void*(uint32_t size), D0>;
using FreeVecTaskPooled = RegisterCall<abi::exec::FreeVecTaskPooled, void(void* memory), A1>;
// The number of bytes stored into `buffer`.
using NewGetSystemAttrsA = RegisterCall<abi::exec::NewGetSystemAttrsA,
                                        uint32_t(void* buffer, uint32_t size, uint32_t attribute, const TagItem* tags),
                                        A0, D0, D1, A1>;
#if !defined(__powerpc__)
using SystemCall = NativeCall<abi::exec::SystemCall, uint32_t(uint32_t number, uint32_t argument)>;
#endif
}  // namespace exec

namespace dos {
using Open = RegisterCall<abi::dos::Open, uint32_t(const char* path, int32_t mode), D1, D2>;
using Close = RegisterCall<abi::dos::Close, int32_t(uint32_t file), D1>;
using Read = RegisterCall<abi::dos::Read, int32_t(uint32_t file, void* buffer, int32_t length), D1, D2, D3>;
using Write = RegisterCall<abi::dos::Write, int32_t(uint32_t file, const void* buffer, int32_t length), D1, D2, D3>;
using SetComment = RegisterCall<abi::dos::SetComment, int32_t(const char* path, const char* comment), D1, D2>;
using FilePart = RegisterCall<abi::dos::FilePart, const char*(const char* path), D1>;
using Seek64 = NativeCall<abi::dos::Seek64, int64_t(uint32_t file, int64_t offset, int32_t mode)>;
using ExamineFH64 = NativeCall<abi::dos::ExamineFH64, int32_t(uint32_t file, FileInfoBlock* fib, const TagItem* tags)>;
}  // namespace dos

namespace utility {
using FindTagItem = RegisterCall<abi::utility::FindTagItem, TagItem*(uint32_t tag, const TagItem* list), D0, A0>;
// `cursor` is the big-endian list pointer that NextTagItem advances.
using NextTagItem = RegisterCall<abi::utility::NextTagItem, TagItem*(BePtr<TagItem>* cursor), A0>;
using CallHookPkt = RegisterCall<abi::utility::CallHookPkt, uint32_t(Hook* hook, void* object, void* message), A0, A2, A1>;
using Stricmp = RegisterCall<abi::utility::Stricmp, int32_t(const char* a, const char* b), A0, A1>;
// A hook's h_Entry, as CallHookPkt calls it (no slot of its own).
using HookEntry = RegisterCall<0, uint32_t(Hook* hook, void* object, void* message), A0, A2, A1>;
}  // namespace utility

namespace keymap {
// A null keymap selects the default one.
using ToLocal = RegisterCall<abi::keymap::ToLocal, uint8_t(uint32_t codePoint, const void* keymap), A0, A1>;
}  // namespace keymap

namespace muimaster {
using NewObjectA = RegisterCall<abi::muimaster::NewObjectA, uint32_t(const char* className, const TagItem* tags), A0, A1>;
using DisposeObject = RegisterCall<abi::muimaster::DisposeObject, void(uint32_t object), A0>;
}  // namespace muimaster

}  // namespace abi::op
