// The bare client's calls over the distribution's unchanged libFLAC: the
// generated header maps every name it defines to its prefixed one.
#include "reference_flac_names.h"

#include "bench/flac_api.inc"

namespace bench {

const FlacDecoderApi* referenceFlac() { return &kTable; }

}  // namespace bench
