// The bare client's calls over the project's libFLAC.
#include "bench/flac_api.inc"

namespace bench {

const FlacDecoderApi& projectFlac() { return kTable; }

}  // namespace bench
