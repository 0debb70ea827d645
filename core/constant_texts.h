// The library's constant texts, one copy in the image: its name and version
// string, which the resident tag and the library header point into, and the
// format, player and copyright texts every stream shows the host.
#pragma once

#include "core/version.h"

extern const char kLibraryName[];    // "kestrel"
extern const char kVersionString[];  // "$VER: kestrel 4.1 (20.12.2008)"

extern const char kFormatName[];  // "FLAC"
extern const char kPlayerName[];  // "Kestrel"
extern const char kCopyright[];
