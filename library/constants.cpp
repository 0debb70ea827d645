#include "library/constants.h"

const char kFormatName[] = "FLAC";
const char kPlayerName[] = "Kestrel";
const char kCopyright[] = "Copyright (c) 2008 the kestrel authors";
