// bench-driver: with no case, runs the whole bench and prints its tables;
// with `--case NAME --file F ...`, runs one case and prints its figures
// (the form in which the full bench runs it under callgrind).
//
//   bench-driver [--cache DIR] [--out DIR] [--runs N] [--jobs N]
//                [--ppc-emulator COMMAND --ppc-plugin SO --ppc-driver PROGRAM]
//                [--release-image FILE]
//   bench-driver --make-files [--cache DIR]
//   bench-driver --case NAME --file F [--seconds S,S,...] [--total-samples N --block-size B]

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "bench/bench_files.h"
#include "bench/cases.h"
#include "bench/child_runs.h"
#include "bench/report.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: bench-driver [--cache DIR] [--out DIR] [--runs N] [--jobs N]\n"
                 "                    [--ppc-emulator COMMAND --ppc-plugin SO --ppc-driver PROGRAM]\n"
                 "                    [--release-image FILE]\n"
                 "       bench-driver --make-files [--cache DIR]\n"
                 "       bench-driver --case NAME --file F [--seconds S,...] [--total-samples N --block-size B]\n"
                 "cases:");
    for (const auto& name : bench::caseNames()) std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--case") == 0) {
        bench::CaseRequest request;
        if (!bench::parseCaseArguments(argc, argv, request)) return usage();
        const bench::Figures figures = bench::runCase(request);
        bench::printFigures(figures);
        return figures.at("ok") ? 0 : 1;
    }

    bench::ReportOptions options;
    options.cacheDir = bench::programDir() + "/../bench-files";
    options.outDir = bench::programDir() + "/../bench-out";
    options.jobs = std::max(1u, std::thread::hardware_concurrency());
    bool makeOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--make-files") {
            makeOnly = true;
        } else if (option == "--cache" && hasValue) {
            options.cacheDir = argv[++i];
        } else if (option == "--out" && hasValue) {
            options.outDir = argv[++i];
        } else if (option == "--runs" && hasValue) {
            options.runs = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        } else if (option == "--ppc-emulator" && hasValue) {
            options.ppc.emulator = argv[++i];
        } else if (option == "--ppc-plugin" && hasValue) {
            options.ppc.plugin = argv[++i];
        } else if (option == "--ppc-driver" && hasValue) {
            options.ppc.driver = argv[++i];
        } else if (option == "--release-image" && hasValue) {
            options.releaseImage = argv[++i];
        } else if (option == "--jobs" && hasValue) {
            options.jobs = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        } else {
            return usage();
        }
    }
    mkdir(options.cacheDir.c_str(), 0755);
    mkdir(options.outDir.c_str(), 0755);
    if (makeOnly) {
        return bench::ensureFiles(options.cacheDir, bench::allFiles()) ? 0 : 1;
    }
    return bench::runReport(options);
}
