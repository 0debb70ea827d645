/*
 * Defines the shared texts; the header's extern declarations must come first, because a const
 * array at namespace scope otherwise has internal linkage in C++.
 */
#include "core/constant_texts.h"

constexpr char kLibraryName[] = "kestrel";
constexpr char kVersionString[] = "$VER: kestrel 4.1 (20.12.2008)";
static_assert(isVersionStringOf(kVersionString, kLibraryName, kLibraryVersion, kLibraryRevision),
              "the version string must name the library's version and revision (core/version.h)");

const char kFormatName[] = "FLAC";
const char kPlayerName[] = "Kestrel";
const char kCopyright[] = "Copyright (c) 2008 the kestrel authors";
