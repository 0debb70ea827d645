// The library's standard vectors, slots 1 to 4. Each implements its
// declaration in protocol/vector_calls.h: the PluginBase (A6) first, then the
// arguments. Slots without a vector of their own answer 0 by LibReserved.
#pragma once

#include <cstdint>

#include "core/plugin_base.h"

abi::Library* LibOpen(PluginBase* base, uint32_t version);  // slot 1
uint32_t LibClose(PluginBase* base);                        // slot 2
uint32_t LibExpunge(PluginBase* base);                      // slot 3
uint32_t LibReserved(PluginBase* base);                     // slot 4, and 8, 11, 12, 15
