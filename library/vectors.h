// The library's vectors, in slot order. Each implements its declaration in
// protocol/vector_calls.h: the PluginBase (A6) first, then the arguments.
// Slots without a vector of their own answer 0.
#pragma once

#include <cstdint>

#include "abi/utility_types.h"
#include "core/plugin_base.h"

abi::Library* LibOpen(PluginBase* base, uint32_t version);                               // slot 1
uint32_t LibClose(PluginBase* base);                                                     // slot 2
uint32_t LibExpunge(PluginBase* base);                                                   // slot 3
uint32_t LibReserved(PluginBase* base);                                                  // slot 4, and 8, 11, 12, 15
uint32_t OpenStream(PluginBase* base, const abi::TagItem* tags, const char* path);       // slot 5
void CloseStream(PluginBase* base, uint32_t handle);                                     // slot 6
int32_t SeekStream(PluginBase* base, uint32_t handle, int32_t seconds);                  // slot 7
int32_t DecodeStream(PluginBase* base, uint32_t handle, void* destination);              // slot 9
uint32_t GetAttribute(PluginBase* base, uint32_t handle, uint32_t identifier);           // slot 10
uint32_t AboutPanel(PluginBase* base, uint32_t mode, uint32_t record);                   // slot 13
uint32_t ExamineFile(PluginBase* base, const abi::TagItem* queries, const char* path);  // slot 14
