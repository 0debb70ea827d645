// A driver built without the unchanged libFLAC (a tree configured without
// the tests, which setup's reference build serves): no yardstick.
#include "bench/flac_api.h"

namespace bench {

const FlacDecoderApi* referenceFlac() { return nullptr; }

}  // namespace bench
