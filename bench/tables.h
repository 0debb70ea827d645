// The bench's tables, printed as Markdown from what measureAll measured.
#pragma once

#include <string>

#include "bench/measurements.h"
#include "bench/report.h"

namespace bench {

void printMachine();
void printPlayback(const Measurements& m, const ReportOptions& o);      // Table 1
void printWholeProcess(const Measurements& m);                         // Table 2
void printPowerPc(const Measurements& m, const ReportOptions& o);       // Table 3
void printMemoryAndIo(const Measurements& m);                          // Table 4
void printGapStress(const Measurements& m, const ReportOptions& o);     // Table 5
void printYardstick(const Measurements& m);                            // Table 6
void printCostBreakdown(const Measurements& m);                        // where the extra instructions go
// The release image's size, when the bench was given its path.
void printImageSize(const std::string& releaseImage);

}  // namespace bench
