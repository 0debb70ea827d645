// One measurement each: what runs inside the measured region, and the
// figures it reports as "key value" pairs. The driver runs them in process
// for timing, and as child processes (`--case NAME`) under callgrind and
// for peak memory.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bench {

using Figures = std::map<std::string, double>;

struct CaseRequest {
    std::string name;                // see caseNames()
    std::string file;
    std::vector<uint32_t> seconds;   // seek targets, for the seek cases
    uint64_t totalSamples = 0;       // for plugin-alloc
    uint32_t blockSize = 0;          // for plugin-alloc
};

// bare-play, plugin-play, bare-examine, plugin-examine, bare-seek,
// plugin-seek, plugin-alloc; floor-play (the bare client counting the
// samples, libFLAC's decoding alone), and reference-play and
// reference-floor-play, the same two over the unchanged libFLAC.
const std::vector<std::string>& caseNames();

// Runs one case; "ok" is 1 when it could run, "seconds" is the time inside
// the measured region and "peak_rss_kib" the process's peak resident memory
// afterwards. plugin-play adds "cpu_seconds", the processor time (user and
// system) inside the region.
Figures runCase(const CaseRequest& request);

}  // namespace bench
