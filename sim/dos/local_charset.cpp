/*
 * Converts between one-byte characters and UTF-8. The way to UTF-8 cannot fail, as each byte is
 * its own code point. The way back runs through decodeUtf8, whose callback decides what happens to
 * codes above 0xFF: localTextOf then answers nothing, while localTextOrSubstitute puts in a '?'.
 */
#include "sim/dos/local_charset.h"

#include <cstdint>

namespace sim {

namespace {

constexpr char kSubstitute = '?';

// Calls `take` with each character of `utf8` and answers true, or answers
// false at the first malformed sequence.
template <class Take>
bool decodeUtf8(std::string_view utf8, Take take) {
    for (size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || at + length > utf8.size()) return false;
        // Strips the length marker from the lead. For C3 A9 the mask is 0x7F >> 2 = 0x1F, leaving
        // 3, and the loop makes 3 << 6 | 0x29 = 0xE9.
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(utf8[at + i]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        // Characters ahead of a malformed sequence have already been delivered when false is
        // answered, so callers must drop what they collected.
        take(code);
        at += length;
    }
    return true;
}

}  // namespace

std::string hostTextOf(std::string_view local) {
    std::string out;
    out.reserve(local.size() * 2);
    for (const unsigned char c : local) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::optional<std::string> localTextOf(std::string_view utf8) {
    std::string out;
    bool representable = true;
    const bool wellFormed = decodeUtf8(utf8, [&](uint32_t code) {
        representable = representable && code <= 0xFF;
        // A code above 0xFF is truncated here, but `representable` is false by then and the text
        // is discarded.
        out.push_back(static_cast<char>(code));
    });
    if (!wellFormed || !representable) return std::nullopt;
    return out;
}

std::string localTextOrSubstitute(std::string_view utf8) {
    std::string out;
    if (!decodeUtf8(utf8, [&](uint32_t code) { out.push_back(code <= 0xFF ? static_cast<char>(code) : kSubstitute); }))
        return std::string(utf8);  // not UTF-8: passed on as it is
    return out;
}

}  // namespace sim
