// AboutPanel, slot 13, as declared in protocol/vector_calls.h.
#pragma once

#include <cstdint>

#include "core/plugin_base.h"

uint32_t AboutPanel(PluginBase* base, uint32_t mode, uint32_t record);
