// The project's libFLAC against the distribution's unchanged one, on the
// input as a stream: its last eight bytes choose how the decoder is set up
// and fed and which calls it gets (differential::scriptFromControl); both
// builds must record the same trace. A difference is printed and ends the
// run. KESTREL_DIFFERENTIAL_PLANT=sample plants one to show it does.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/differential/decoder_trace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool plant = differential::plantedSampleChange();
    const size_t control = std::min<size_t>(size, 8);
    const differential::Bytes stream(data, data + (size - control));
    const differential::Script script = differential::scriptFromControl(data + stream.size(), control, stream.size());
    if (const auto difference = differential::compareBuilds(stream, script, plant)) {
        std::fprintf(stderr, "fuzz invariant broken: the builds differ: %s\n", difference->c_str());
        std::abort();
    }
    return 0;
}
