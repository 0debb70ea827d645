// The full bench: makes the files, measures (bench/measurements.h: times
// both paths natively, counts their instructions under callgrind and on
// PowerPC under qemu), then prints the tables (bench/tables.h) and where
// the plug-in's extra instructions go.
#pragma once

#include <string>

#include "bench/child_runs.h"

namespace bench {

struct ReportOptions {
    std::string cacheDir;   // the bench files
    std::string outDir;     // callgrind output files
    unsigned runs = 5;      // timed runs per path and file
    unsigned jobs = 1;      // child processes at a time
    PowerPcRunner ppc;      // the PowerPC table, when set
    std::string releaseImage;  // the release image, whose size is printed, when set
};

int runReport(const ReportOptions& options);

}  // namespace bench
