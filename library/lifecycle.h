// The library's life between loading and removal, shared by the start-up
// routine and the standard vectors.
#pragma once

#include <cstdint>

#include "core/plugin_base.h"

// Called once by the loader with the new base, the segment list and the
// exec base. Answers the base, or 0 after it freed the base.
uint32_t libraryStartup(uint32_t base, uint32_t segList, uint32_t execBase);

// Removes the library when nobody has it open: answers the segment list, or
// 0 while openers remain.
uint32_t expungeStep(PluginBase* base);

// Closes dos, intuition, utility and keymap, in this order (a null base is
// skipped by CloseLibrary), and frees the base memory.
void releaseBase(PluginBase* base);
