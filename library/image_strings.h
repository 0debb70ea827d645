// The library's name and version string, which the resident tag and the
// library header point into.
#pragma once

namespace image {

extern const char kLibraryName[];    // "kestrel"
extern const char kVersionString[];  // "$VER: kestrel 4.1 (20.12.2008)"
// The identification string is the version string without "$VER: ".
constexpr int kIdStringOffset = 6;

}  // namespace image
