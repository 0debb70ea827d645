// Runs one case in a child process of the driver: natively (for peak
// resident memory), under callgrind (for a deterministic instruction count
// of the measured region), or as the PowerPC driver under qemu with the
// instruction-counting plugin, and reads back its figures.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "bench/cases.h"

namespace bench {

// This driver's own executable, and the directory it is in.
std::string programPath();
std::string programDir();
// The command line that runs `request` in `program` (this driver by default).
std::string caseCommand(const CaseRequest& request, const std::string& program = programPath());
// Parses the arguments after the program name back into a request.
bool parseCaseArguments(int argc, char** argv, CaseRequest& request);
// Prints the figures the way runChild reads them.
void printFigures(const Figures& figures);

Figures runNative(const CaseRequest& request);
// Adds "instructions": the instructions executed inside the measured
// region. The callgrind output stays at `outFile` for per-function figures.
Figures runUnderCallgrind(const CaseRequest& request, const std::string& outFile);

// How the PowerPC driver runs: the plugin-enabled qemu-ppc and its
// arguments up to the program (processor, sysroot), the counting plugin,
// and the driver built for PowerPC.
struct PowerPcRunner {
    std::string emulator;
    std::string plugin;
    std::string driver;
    bool ready() const { return !emulator.empty() && !plugin.empty() && !driver.empty(); }
};

// Adds "instructions", counted by the plugin between the region's markers,
// and "process_instructions", the whole process's.
Figures runUnderQemu(const CaseRequest& request, const PowerPcRunner& runner, const std::string& countFile);

// Runs a whole PowerPC program (the player) under the emulator with the
// plugin; "instructions" is the process's total.
Figures wholeProcessUnderQemu(const std::vector<std::string>& argv, const PowerPcRunner& runner,
                              const std::string& countFile);

// The PowerPC driver under the same emulator without the plugin, for
// the processor time the emulation takes and its peak memory.
Figures runEmulated(const CaseRequest& request, const PowerPcRunner& runner);

// Runs a whole program (every instruction from its first) under callgrind;
// "instructions" is the process's total.
Figures wholeProcessUnderCallgrind(const std::vector<std::string>& argv, const std::string& outFile);

// Instructions per function (exclusive cost) from a callgrind output file.
std::map<std::string, double> functionCosts(const std::string& outFile);

}  // namespace bench
