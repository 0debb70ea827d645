// The bounded text copy: at most n - 1 characters, always a terminator.
// Bytes behind the terminator are left as they were.
#pragma once

#include <cstddef>

inline void boundedCopy(char* destination, const char* source, size_t n) {
    if (n == 0) return;
    size_t i = 0;
    for (; i + 1 < n && source[i] != '\0'; ++i) destination[i] = source[i];
    destination[i] = '\0';
}
