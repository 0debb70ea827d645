// The stream vectors. Each implements its declaration in
// protocol/vector_calls.h: the PluginBase (A6) first, then the arguments.
#pragma once

#include <cstdint>

#include "abi/utility_types.h"
#include "core/plugin_base.h"

uint32_t OpenStream(PluginBase* base, const abi::TagItem* tags, const char* path);  // slot 5
void CloseStream(PluginBase* base, uint32_t handle);                                // slot 6
int32_t SeekStream(PluginBase* base, uint32_t handle, int32_t seconds);             // slot 7
int32_t DecodeStream(PluginBase* base, uint32_t handle, void* destination);         // slot 9
uint32_t GetAttribute(PluginBase* base, uint32_t handle, uint32_t identifier);      // slot 10
