/*
 * Defines the texts that the image's tables point into.
 */
#include "library/constant_texts.h"

const char kLibraryName[] = "kestrel";
// kIdStringOffset skips exactly the six characters before "kestrel".
const char kVersionString[] = "$VER: kestrel 4.1 (20.12.2008)";

const char kFormatName[] = "FLAC";
const char kPlayerName[] = "Kestrel";
const char kCopyright[] = "Copyright (c) 2008 the kestrel authors";
