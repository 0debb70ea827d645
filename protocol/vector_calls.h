// The plug-in's fifteen vectors, declared once: slot, signature and
// argument registers. The image's vector array and the host's client are
// both built from these. Stream handles travel as addresses.
#pragma once

#include <cstdint>

#include "abi/call_declaration.h"
#include "abi/operations.h"
#include "abi/utility_types.h"
#include "protocol/host_conventions.h"

namespace host::call {

using abi::A0;
using abi::D0;
using abi::RegisterCall;

using LibOpen = abi::op::LibOpen;
using LibClose = abi::op::LibClose;
using LibExpunge = abi::op::LibExpunge;
using LibReserved = abi::op::LibReserved;
using OpenStream = RegisterCall<vector::OpenStream, uint32_t(const abi::TagItem* tags, const char* path), D0, A0>;
using CloseStream = RegisterCall<vector::CloseStream, void(uint32_t handle), D0>;
using SeekStream = RegisterCall<vector::SeekStream, int32_t(uint32_t handle, int32_t seconds), A0, D0>;
// Frames written to `destination`, 0 when nothing was ready, -1 at the end.
using DecodeStream = RegisterCall<vector::DecodeStream, int32_t(uint32_t handle, void* destination), A0, D0>;
using GetAttribute = RegisterCall<vector::GetAttribute, uint32_t(uint32_t handle, uint32_t identifier), A0, D0>;
using AboutPanel = RegisterCall<vector::AboutPanel, uint32_t(uint32_t mode, uint32_t record), A0, D0>;
using ExamineFile = RegisterCall<vector::ExamineFile, uint32_t(const abi::TagItem* queries, const char* path), D0, A0>;
// Slots 8, 11, 12 and 15 have no vector of their own and answer 0.
template <int Slot>
using Unassigned = RegisterCall<abi::slotOffset(Slot), uint32_t()>;

}  // namespace host::call
