// ExamineFile, slot 14, as declared in protocol/vector_calls.h.
#pragma once

#include <cstdint>

#include "abi/utility_types.h"
#include "core/plugin_base.h"

uint32_t ExamineFile(PluginBase* base, const abi::TagItem* queries, const char* path);
