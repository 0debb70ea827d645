// What the full bench measures, apart from how it is printed: every run it
// makes (in process for times, and as child processes under callgrind,
// under qemu with the counting plugin, or natively for memory) and their
// figures. The tables (bench/tables.h) read these and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/cases.h"
#include "bench/report.h"

namespace bench {

constexpr uint32_t kSeeksPerFile = 20;
constexpr unsigned kMemoryRuns = 5;   // peak resident memory: median of this many processes
constexpr size_t kGapStreams = 2;     // the plain stream, the gap stream
constexpr size_t kTargets = 2;        // i386, PowerPC

enum class Run { Native, Callgrind, PowerPc, Emulated, WholeProcess, PowerPcWholeProcess };

struct Job {
    Run run = Run::Native;
    CaseRequest request;
    std::vector<std::string> argv;  // the program, for a whole-process count
    std::string outFile;            // callgrind output or the plugin's counts
    Figures result;
};

// Indices into the job list, so the tables can find their figures.
struct PlaybackJobs {
    size_t bare = 0, plugin = 0;
};

// One file of the yardstick table on one target: the bare client over the
// unchanged libFLAC and over the project's, each also as the decode-only
// floor, the plug-in, and the whole processes of the player and of the
// unchanged library's bare client.
struct YardstickJobs {
    size_t reference = 0, referenceFloor = 0, bare = 0, floor = 0, plugin = 0;
    size_t referenceProcess = 0, playerProcess = 0;
};

struct Measurements {
    std::vector<Job> jobs;
    const Figures& result(size_t job) const { return jobs[job].result; }

    // Table 1's in-process times per playback file, and the untimed first
    // runs that check what each path delivered.
    std::vector<std::vector<double>> bareTimes, pluginTimes;
    std::vector<Figures> bareCheck, pluginCheck;
    std::vector<PlaybackJobs> playback, powerPc, seeks, examines, memory;
    PlaybackJobs whole{};
    size_t alloc = 0;
    std::vector<size_t> gapRuns[kTargets][kGapStreams];  // per target and stream
    std::vector<YardstickJobs> yardstick[kTargets];      // per target, one per yardstickFiles() entry
};

// Times both paths, then runs every child process, `options.jobs` at a time.
Measurements measureAll(const ReportOptions& options);

// Whether a case could run, and one of its figures (0 when absent).
double get(const Figures& f, const char* key);
bool ok(const Figures& f);

}  // namespace bench
