// Constant texts of the library, one copy shared by every stream.
#pragma once

extern const char kFormatName[];  // "FLAC"
extern const char kPlayerName[];  // "Kestrel"
extern const char kCopyright[];
