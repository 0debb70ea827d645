#include "library/standard_vectors.h"

// Reserved, and every slot without a vector of its own.
uint32_t LibReserved(PluginBase*) { return 0; }
