// InitStruct: runs the commands of a structure-initialisation table on a
// record. A command byte holds the destination (copy on from the last value
// written, repeat one value, at a one-byte offset, at a 24-bit offset in the
// three bytes that follow), the value size (long, word, byte) and count - 1
// in its low four bits; the values follow, words and longs on an even
// address; every command starts on an even address; a zero byte ends the
// table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim::exec {

// Runs `table`, of which at most `tableSize` bytes are read, on the `size`
// bytes at `memory`, which it does not clear. Answers false, having stopped
// before the command, at a command it does not know, one that would write
// outside the record, or the end of the table's bytes before its end byte.
bool initStruct(const void* table, size_t tableSize, void* memory, uint32_t size);

}  // namespace sim::exec
