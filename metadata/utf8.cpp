// UTF-8 in the six-byte form, decoded leniently (following bytes are not
// checked for their top bits) but strictly about ranges: an overlong or
// out-of-range value becomes '?'. Nothing behind the terminating NUL is read.
#include "metadata/utf8.h"

#include "platform/library_calls.h"

namespace {

constexpr uint32_t kReplacement = 0x3F;  // '?'
constexpr uint32_t kMaxLength = 6;

// Payload bits of a lead byte, by sequence length (index 1 unused).
constexpr uint8_t kLeadMask[kMaxLength + 1] = {0, 0xFF, 0x1F, 0x0F, 0x07, 0x03, 0x01};

// Accepted values by sequence length: lowest inclusive, end exclusive.
struct ValueRange {
    uint32_t lowest;
    uint32_t end;
};
constexpr ValueRange kAccepted[kMaxLength + 1] = {
    {0, 0},           {0, 0x80},           {0x80, 0x800},           {0x800, 0x10000},
    {0x10000, 0x200000}, {0x200000, 0x4000000}, {0x4000000, 0x80000000u},
};

// The length a lead byte declares. 0x80 to 0xBF count as two-byte leads.
uint32_t declaredLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF8) return 4;
    if (lead < 0xFC) return 5;
    if (lead < 0xFE) return 6;
    return 1;  // 0xFE and 0xFF start nothing
}

}  // namespace

Utf8Sequence decodeUtf8Sequence(const unsigned char* text) {
    const unsigned char lead = text[0];
    if (lead >= 0xFE) return {kReplacement, 1};
    const uint32_t length = declaredLength(lead);
    if (length == 1) return {lead, 1};

    uint32_t value = static_cast<uint32_t>(lead & kLeadMask[length]) << (6 * (length - 1));
    for (uint32_t i = 1; i < length; ++i) {
        // A sequence cut short by the terminator: '?', and stop in front of the NUL.
        if (text[i] == '\0') return {kReplacement, i};
        value += static_cast<uint32_t>(text[i] & 0x3F) << (6 * (length - 1 - i));
    }
    const ValueRange range = kAccepted[length];
    if (value < range.lowest || value >= range.end) return {kReplacement, length};
    return {value, length};
}

void convertToLocal(abi::Library* keymapBase, const char* text, char* output) {
    auto position = reinterpret_cast<const unsigned char*>(text);
    while (*position != '\0') {
        const Utf8Sequence sequence = decodeUtf8Sequence(position);
        *output++ = static_cast<char>(platform::toLocalCharacter(keymapBase, sequence.codePoint));
        position += sequence.length;
    }
    *output = '\0';
}
