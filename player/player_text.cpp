/*
 * Turns raw or 8-bit text into UTF-8 fit for display or for JSON. The three functions that take
 * UTF-8 share one path: forEachCodePoint walks the bytes through sequenceLength and hands each
 * code point to a callback, which makes its own substitutions and re-encodes with appendCodePoint.
 * Malformed input is dealt with in that walk, so their output is valid UTF-8 whatever bytes came
 * in.
 */
#include "player/player_text.h"

#include <cstdio>
#include <cstring>

#include "sim/dos/local_charset.h"

namespace player {

namespace {

// Expects a code point that sequenceLength has accepted and checks nothing itself. U+00E9 takes
// the two-byte branch: 0xC0 | 3 gives C3, then 0x80 | 0x29 gives A9.
void appendCodePoint(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Length of the valid UTF-8 sequence at `at`, or 0.
size_t sequenceLength(std::string_view s, size_t at, uint32_t& codePoint) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    size_t length;
    uint32_t minimum;
    if (lead < 0x80) { codePoint = lead; return 1; }
    // C0 and C1 are left out because they could only begin overlong forms of ASCII; a lead above
    // F4 would pass 0x10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) { length = 2; codePoint = lead & 0x1F; minimum = 0x80; }
    else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; codePoint = lead & 0x0F; minimum = 0x800; }
    else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; codePoint = lead & 0x07; minimum = 0x10000; }
    else return 0;
    // Must come before the loop, or a sequence cut off at the end of the text would be read past
    // the view.
    if (at + length > s.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
    }
    // Some overlong forms and the surrogates get past the lead test and are caught here: E0 80 80
    // decodes to 0, below the minimum of 0x800.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

template <class Visit>
void forEachCodePoint(std::string_view utf8, Visit visit) {
    for (size_t at = 0; at < utf8.size();) {
        uint32_t c = 0;
        const size_t length = sequenceLength(utf8, at, c);
        if (length == 0) {
            visit(0xFFFDu);
            // Skips a single byte, so a good character after a bad lead survives: C3 41 gives
            // U+FFFD and then 'A'.
            ++at;
        } else {
            visit(c);
            at += length;
        }
    }
}

bool isControl(uint32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

}  // namespace

std::string boundedText(const char* text, size_t limit) {
    if (text == nullptr) return {};
    // strnlen stops at the limit, so a text without a NUL in its first `limit` bytes is cut there
    // and not read further.
    return std::string(text, strnlen(text, limit));
}

std::string latin1ToUtf8(std::string_view local) { return sim::hostTextOf(local); }

std::string validUtf8(std::string_view bytes) {
    std::string out;
    forEachCodePoint(bytes, [&](uint32_t c) { appendCodePoint(out, c); });
    return out;
}

std::string terminalSafe(std::string_view utf8) {
    std::string out;
    forEachCodePoint(utf8, [&](uint32_t c) { appendCodePoint(out, isControl(c) ? '?' : c); });
    return out;
}

std::string jsonString(std::string_view utf8) {
    std::string out = "\"";
    forEachCodePoint(utf8, [&](uint32_t c) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // U+2028 and U+2029 are legal in JSON, but older JavaScript takes them as line
                // ends inside a string. No value here exceeds four hex digits, so the six
                // characters and the NUL fit in `escape`.
                if (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                    out += escape;
                } else {
                    appendCodePoint(out, c);
                }
        }
    });
    out += '"';
    return out;
}

}  // namespace player
