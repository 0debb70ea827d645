// Case-insensitive comparison of two texts in the system's 8-bit character
// set (ISO-8859-1): letters compare equal to their upper-case forms.
#pragma once

#include <cstdint>

namespace sim {

// Negative, zero or positive as `a` sorts before, equal to or after `b`.
// A null text compares as the empty text.
int32_t compareIgnoringCase(const char* a, const char* b);

}  // namespace sim
