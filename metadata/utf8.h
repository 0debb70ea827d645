// UTF-8 to the system's local 8-bit characters.
#pragma once

#include <cstdint>

#include "abi/exec_types.h"

struct Utf8Sequence {
    uint32_t codePoint;  // or 0x3F ('?') for a rejected sequence
    uint32_t length;     // bytes taken, 1 to 6, never past the terminator
};

// Decodes the sequence at `text` (a NUL-terminated UTF-8 text).
Utf8Sequence decodeUtf8Sequence(const unsigned char* text);

// Converts `text` into `output` (at least strlen(text) + 1 bytes) through
// the keymap library, NUL-terminated.
void convertToLocal(abi::Library* keymapBase, const char* text, char* output);
