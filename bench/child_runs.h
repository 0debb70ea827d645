// Runs one case in a child process of the driver: natively (for peak
// resident memory) or under callgrind (for a deterministic instruction
// count of the measured region), and reads back its figures.
#pragma once

#include <map>
#include <string>

#include "bench/cases.h"

namespace bench {

// This driver's own executable.
std::string programPath();
// The command line that runs `request` in this driver.
std::string caseCommand(const CaseRequest& request);
// Parses the arguments after the program name back into a request.
bool parseCaseArguments(int argc, char** argv, CaseRequest& request);
// Prints the figures the way runChild reads them.
void printFigures(const Figures& figures);

Figures runNative(const CaseRequest& request);
// Adds "instructions": the instructions executed inside the measured
// region. The callgrind output stays at `outFile` for per-function figures.
Figures runUnderCallgrind(const CaseRequest& request, const std::string& outFile);

// Instructions per function (exclusive cost) from a callgrind output file.
std::map<std::string, double> functionCosts(const std::string& outFile);

}  // namespace bench
