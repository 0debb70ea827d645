// InitStruct: clears `size` bytes of `memory`, then runs the commands of
// `table` on it. A command byte 0x80, 0x90 or 0xA0 (long, word, byte) plus a
// count - 1 in its low four bits, a one-byte offset into the memory, then the
// values; every command starts on an even byte; a zero byte ends the table.
// Answers false when it met a command it does not know (and stopped there).
#pragma once

#include <cstdint>

namespace sim::exec {

bool initStruct(const void* table, void* memory, uint32_t size);

}  // namespace sim::exec
