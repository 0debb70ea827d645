// The library's version and revision, which the resident tag and the library
// header carry, and the rule its version string must follow to agree with
// them: "$VER: <name> <version>.<revision> (<date>)", the form the system's
// version command reads. constant_texts.cpp holds the string to this rule at
// compile time, so the numbers and the text cannot drift apart.
#pragma once

#include <cstdint>

constexpr uint8_t kLibraryVersion = 4;
constexpr uint16_t kLibraryRevision = 1;

// The version string's marker; the identification string is what follows it.
constexpr char kVersionMarker[] = "$VER: ";
constexpr int kIdStringOffset = sizeof(kVersionMarker) - 1;

namespace version_text {

// `text` past `prefix`, or nullptr when `text` does not begin with it.
constexpr const char* after(const char* text, const char* prefix) {
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (*text != *prefix) return nullptr;
    }
    return text;
}

// `text` past the decimal digits of `value` (no leading zero), or nullptr.
constexpr const char* afterNumber(const char* text, unsigned value) {
    char digits[10] = {};
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) {
        if (*text++ != digits[--count]) return nullptr;
    }
    return text;
}

// Whether `text` is "(d.m.yyyy)" and nothing after it: one or two digits for
// the day and the month, four for the year.
constexpr bool isFinalDate(const char* text) {
    const int widths[3][2] = {{1, 2}, {1, 2}, {4, 4}};
    if (*text++ != '(') return false;
    for (int field = 0; field < 3; ++field) {
        int count = 0;
        for (; *text >= '0' && *text <= '9'; ++text) ++count;
        if (count < widths[field][0] || count > widths[field][1]) return false;
        if (*text++ != (field < 2 ? '.' : ')')) return false;
    }
    return *text == '\0';
}

}  // namespace version_text

// Whether `text` is the version string of library `name` at `version`.`revision`.
constexpr bool isVersionStringOf(const char* text, const char* name, unsigned version, unsigned revision) {
    using namespace version_text;
    const char* at = after(text, kVersionMarker);
    if (at != nullptr) at = after(at, name);
    if (at != nullptr) at = after(at, " ");
    if (at != nullptr) at = afterNumber(at, version);
    if (at != nullptr) at = after(at, ".");
    if (at != nullptr) at = afterNumber(at, revision);
    if (at != nullptr) at = after(at, " ");
    return at != nullptr && isFinalDate(at);
}
