// InitStruct: clears `size` bytes of `memory`, then runs the commands of
// `table` on it. A command byte holds the destination (copy on from the
// last value written, repeat one value, at a one-byte offset, at a 24-bit
// offset in the three bytes that follow), the value size (long, word,
// byte) and count - 1 in its low four bits; the values follow, words and
// longs on an even address; every command starts on an even address; a
// zero byte ends the table. Answers false when it met a command it does
// not know (and stopped there).
#pragma once

#include <cstdint>

namespace sim::exec {

bool initStruct(const void* table, void* memory, uint32_t size);

}  // namespace sim::exec
