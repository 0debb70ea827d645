// The trace recorder over the project's libFLAC.
#define TRACE_NAMESPACE project
#include "tests/differential/decoder_trace.inc"
