/*
 * Makes the bench files, takes the measurements, then prints the tables from them; answers 0, or 1
 * when the files cannot be made, in which case nothing is measured and no table is printed.
 */
#include "bench/report.h"

#include <cstdio>

#include "bench/bench_files.h"
#include "bench/measurements.h"
#include "bench/tables.h"

namespace bench {

int runReport(const ReportOptions& options) {
    if (!ensureFiles(options.cacheDir, allFiles())) {
        std::fprintf(stderr, "bench: could not make the bench files in %s\n", options.cacheDir.c_str());
        return 1;
    }
    printMachine();
    const Measurements m = measureAll(options);
    printPlayback(m, options);
    printWholeProcess(m);
    printPowerPc(m, options);
    printMemoryAndIo(m);
    printGapStress(m, options);
    printYardstick(m);
    printImageSize(options.releaseImage);
    printCostBreakdown(m);
    return 0;
}

}  // namespace bench
