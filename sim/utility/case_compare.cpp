/*
 * Compares two texts byte by byte after folding each byte to upper case.
 */
#include "sim/utility/case_compare.h"

namespace sim {
namespace {

uint8_t upper(uint8_t c) {
    const bool asciiLower = c >= 'a' && c <= 'z';
    // 0xFF stays as it is, since its upper-case form is not in ISO-8859-1.
    const bool latinLower = c >= 0xE0 && c <= 0xFE && c != 0xF7;  // 0xF7 is the division sign
    return (asciiLower || latinLower) ? static_cast<uint8_t>(c - 0x20) : c;
}

}  // namespace

int32_t compareIgnoringCase(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const uint8_t*>(a != nullptr ? a : "");
    const auto* y = reinterpret_cast<const uint8_t*>(b != nullptr ? b : "");
    for (;; ++x, ++y) {
        const int32_t difference = int32_t{upper(*x)} - int32_t{upper(*y)};
        // Equal bytes with *x zero mean both texts ended, as only 0 folds to 0.
        if (difference != 0 || *x == 0) return difference;
    }
}

}  // namespace sim
