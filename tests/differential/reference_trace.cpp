// The trace recorder over the unchanged libFLAC, whose symbols carry the
// prefix ref_ (scripts/build-libflac TARGET-reference). The generated
// header maps every name that library defines to its prefixed one, so its
// own headers declare, and this file calls, only the prefixed names.
#include "reference_flac_names.h"

#define TRACE_NAMESPACE reference
#include "tests/differential/decoder_trace.inc"
