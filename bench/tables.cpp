/*
 * Prints the report as Markdown on standard output, working from figures already gathered and from
 * files on disk; nothing is measured here. The tables pick their jobs by stored index, divide the
 * counts by sample instants, frames or seeks, and several set a ratio against a target written in
 * the code. A figure of 0 mostly stands for a missing one, and small helpers turn it into n/a.
 * Entries are matched to files by position, so the file lists must be the same here as when the
 * jobs were queued.
 */
#include "bench/tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "bench/bench_files.h"
#include "bench/child_runs.h"

namespace bench {

namespace {

// Takes a copy, so sorting leaves the caller's runs in the order they were made. {3, 1, 2} gives 2
// and {1, 2, 3, 4} gives 2.5; an empty list gives 0, which ratio() then shows as n/a.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Either side at 0 means a missing figure, and testing both also rules out a division by zero. 102
// over 100 gives 1.0200. Callers also pass pairs other than plug-in and bare, such as the two
// libraries.
std::string ratio(double plugin, double bare) {
    if (plugin <= 0 || bare <= 0) return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", plugin / bare);
    return text;
}

// The format must take exactly one double; snprintf cuts the text to 47 characters if it is
// longer.
std::string number(double v, const char* format = "%.0f") {
    char text[48];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// 0 stands both for an empty file and for one that stat cannot find.
double fileBytes(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : 0;
}

std::string figure(const Figures& f, const char* key) { return ok(f) ? number(get(f, key)) : "n/a"; }
// The divisor is the number of seeks the run itself reports: 2000000 instructions over 20 seeks
// print as 100000.
std::string perSeek(const Figures& f, const char* key) {
    return ok(f) && get(f, "seeks") > 0 ? number(get(f, key) / get(f, "seeks")) : "n/a";
}

// one target, and whether every run delivered the whole stream.
struct GapRuns {
    double cpuSeconds = 0, peakKib = 0;
    bool whole = true;
};
GapRuns summarise(const Measurements& m, const std::vector<size_t>& runs, double frames) {
    GapRuns result;
    std::vector<double> seconds, kib;
    for (size_t job : runs) {
        const Figures& f = m.jobs[job].result;
        // Once one run fails or delivers a different number of frames, whole stays false for the
        // rest. Comparing doubles for equality is exact here, as whole numbers below 2^53 have an
        // exact double.
        result.whole = result.whole && ok(f) && get(f, "samples") == frames;
        // Both medians take in failed runs too, whose missing figures enter as 0, so they mean
        // something only while whole is true.
        seconds.push_back(get(f, "cpu_seconds"));
        kib.push_back(get(f, "peak_rss_kib"));
    }
    result.cpuSeconds = median(seconds);
    result.peakKib = median(kib);
    return result;
}

// Per function, what the plug-in path executes beyond the bare client,
// divided by `per` (sample instants, calls or seeks).
void printDifference(const std::string& title, const Job& bare, const Job& plugin, double per,
                            double threshold) {
    // Prints nothing at all, not even the heading, when either run failed, since the profiles
    // would not be comparable.
    if (!ok(plugin.result) || !ok(bare.result) || per <= 0) return;
    const auto bareCosts = functionCosts(bare.outFile);
    const auto pluginCosts = functionCosts(plugin.outFile);
    struct Row {
        std::string function;
        double bare, plugin;
    };
    std::vector<Row> rows;
    // This map serves as the union of both sets of names. Adding 0 creates an entry for a function
    // only the plug-in path runs and leaves the others as they are; the costs stored in it are not
    // read.
    std::map<std::string, double> all = bareCosts;
    for (const auto& [name, cost] : pluginCosts) all[name] += 0;
    for (const auto& [name, unused] : all) {
        const auto b = bareCosts.find(name), p = pluginCosts.find(name);
        // A function found on one side only counts as 0 on the other: 441000 instructions in the
        // plug-in alone, over 44100 samples, make a row of 0, 10 and +10.
        Row row{name, b == bareCosts.end() ? 0 : b->second / per, p == pluginCosts.end() ? 0 : p->second / per};
        // The threshold applies after the division, so it is in instructions per sample, call or
        // seek.
        if (std::fabs(row.plugin - row.bare) >= threshold) rows.push_back(row);
    }
    // Sorted by the size of the difference without its sign, so that savings rank beside extra
    // costs.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::fabs(a.plugin - a.bare) > std::fabs(b.plugin - b.bare);
    });
    // Taken from the runs' instruction totals and not summed over the rows, so it also covers
    // functions under the threshold or past the twelfth row.
    const double total = (get(plugin.result, "instructions") - get(bare.result, "instructions")) / per;
    std::printf("\n%s (total difference %+.3f):\n\n| function | bare | plug-in | difference |\n"
                "|---|---:|---:|---:|\n",
                title.c_str(), total);
    for (size_t r = 0; r < rows.size() && r < 12; ++r)
        std::printf("| %s | %.3f | %.3f | %+.3f |\n", rows[r].function.c_str(), rows[r].bare, rows[r].plugin,
                    rows[r].plugin - rows[r].bare);
}


}  // namespace

void printMachine() {
    std::string model = "unknown";
    if (FILE* cpuinfo = std::fopen("/proc/cpuinfo", "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, cpuinfo)) {
            if (std::strncmp(line, "model name", 10) != 0) continue;
            const char* colon = std::strchr(line, ':');
            // Skips the colon and the space after it; the text still ends in the newline that
            // fgets keeps, which is removed next.
            model = colon ? colon + 2 : line;
            if (!model.empty() && model.back() == '\n') model.pop_back();
            break;
        }
        std::fclose(cpuinfo);
    }
    std::printf("Machine: %u CPUs (nproc), %s\n", std::thread::hardware_concurrency(), model.c_str());
}

// The result rests on instruction counts; the times are shown but not judged. Entry i of the file
// list, the job pairs, the time lists and the check runs all refer to one file.
void printPlayback(const Measurements& m, const ReportOptions& o) {
    const auto files = playbackFiles();
    std::printf("\n### Table 1: playback, plug-in against bare libFLAC\n\n");
    std::printf("Each file is %u minutes long. Time: median of %u runs of the whole playback "
                "(open, decode to the end, close). Instructions: callgrind, same region.\n\n",
                files.front().seconds / 60, o.runs);
    std::printf("| file | bare s | plug-in s | time ratio | bare Ir/sample | plug-in Ir/sample "
                "| instruction ratio | target | result |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---|\n");
    for (size_t i = 0; i < files.size(); ++i) {
        const Figures& bare = m.jobs[m.playback[i].bare].result;
        const Figures& plugin = m.jobs[m.playback[i].plugin].result;
        const double samples = static_cast<double>(files[i].totalSamples());
        // 16-bit stereo has the tighter target, 2% extra instructions; other formats may take 5%.
        const double target = files[i].format.channels == 2 && files[i].format.bitsPerSample == 16 ? 1.02 : 1.05;
        std::string verdict;
        // The tests go from the gravest to the mildest: a refused file, then a wrong number of
        // frames from either path, and only then the target, as a ratio over incomplete playback
        // would mean nothing. The text stays empty when a count is missing.
        if (!ok(m.pluginCheck[i])) {
            verdict = "plug-in refused the file";
        } else if (get(m.pluginCheck[i], "samples") != samples || get(m.bareCheck[i], "samples") != samples) {
            verdict = "frames delivered: plug-in " + number(get(m.pluginCheck[i], "samples")) + ", bare " +
                      number(get(m.bareCheck[i], "samples")) + " of " + number(samples);
        } else if (get(plugin, "instructions") > 0 && get(bare, "instructions") > 0) {
            // Compared unrounded, so 1.02004 shows as 1.0200 and is still missed.
            verdict = get(plugin, "instructions") / get(bare, "instructions") <= target ? "met" : "missed";
        }
        std::printf("| %s | %.3f | %s | %s | %.2f | %s | %s | %.2f | %s |\n", files[i].description.c_str(),
                    median(m.bareTimes[i]),
                    m.pluginTimes[i].empty() ? "n/a" : number(median(m.pluginTimes[i]), "%.3f").c_str(),
                    ratio(median(m.pluginTimes[i]), median(m.bareTimes[i])).c_str(),
                    get(bare, "instructions") / samples,
                    ok(plugin) ? number(get(plugin, "instructions") / samples, "%.2f").c_str() : "n/a",
                    ratio(get(plugin, "instructions"), get(bare, "instructions")).c_str(), target,
                    verdict.c_str());
    }
}

// The whole `kestrel-player play` process, start-up and all, against
// the whole bare client process.
void printWholeProcess(const Measurements& m) {
    const Figures& bare = m.jobs[m.whole.bare].result;
    // The pair's plug-in place holds the player's process here, not a bench case.
    const Figures& player = m.jobs[m.whole.plugin].result;
    const BenchFile file = threeMinuteFile();
    const double samples = static_cast<double>(file.totalSamples());
    const double target = 1.01;
    std::printf("\n### Table 2: whole processes, kestrel-player play against the bare client\n\n");
    std::printf("callgrind over each whole process, from its first instruction to its exit, on a %u-minute "
                "file (%s).\n\n",
                file.seconds / 60, file.description.c_str());
    std::printf("| process | instructions | Ir/sample |\n|---|---:|---:|\n");
    std::printf("| bench-driver --case bare-play | %s | %.2f |\n", figure(bare, "instructions").c_str(),
                get(bare, "instructions") / samples);
    std::printf("| kestrel-player play | %s | %.2f |\n", figure(player, "instructions").c_str(),
                get(player, "instructions") / samples);
    // Guards the direct division in the verdict below, which does not go through ratio().
    const bool both = ok(bare) && ok(player) && get(bare, "instructions") > 0;
    std::printf("\nRatio %s, target %.2f: %s.\n", ratio(get(player, "instructions"), get(bare, "instructions")).c_str(),
                target,
                !both ? "n/a" : get(player, "instructions") / get(bare, "instructions") <= target ? "met" : "missed");
}

// Exact PowerPC instruction counts of the measured region: the PowerPC
// driver under qemu with the counting plugin. No times: an emulator's
// wall clock says nothing about a PowerPC machine.
void printPowerPc(const Measurements& m, const ReportOptions& o) {
    // When the runner is not ready no jobs were queued and m.powerPc is empty, so the loop further
    // down would index past its end. The options must therefore be those given to measureAll.
    if (!o.ppc.ready()) {
        std::printf("\n### Table 3: PowerPC instructions\n\nnot measured (no PowerPC driver or counting plugin; "
                    "scripts/bench builds them)\n");
        return;
    }
    const auto files = playbackFiles();
    std::printf("\n### Table 3: PowerPC instructions, plug-in against bare libFLAC\n\n");
    std::printf("Each file is %u minutes long. Instructions: qemu-ppc (-cpu 7450) with the counting plugin "
                "(bench/qemu/region_insns.c), the same region as on i386.\n\n",
                files.front().seconds / 60);
    std::printf("| file | bare instructions/sample | plug-in instructions/sample | instruction ratio | target "
                "| result |\n|---|---:|---:|---:|---:|---|\n");
    for (size_t i = 0; i < files.size(); ++i) {
        const Figures& bare = m.jobs[m.powerPc[i].bare].result;
        const Figures& plugin = m.jobs[m.powerPc[i].plugin].result;
        const double samples = static_cast<double>(files[i].totalSamples());
        // 0.5% extra for 16-bit stereo and 1% for the rest, narrower than on i386.
        const double target =
            files[i].format.channels == 2 && files[i].format.bitsPerSample == 16 ? 1.005 : 1.01;
        std::string verdict = "n/a";
        // Unlike in Table 1, the frame count is checked on the counting runs themselves, so a
        // ratio is judged only when both counted runs delivered the whole stream.
        if (!ok(plugin) || !ok(bare)) {
            verdict = "a run failed (see " + o.outDir + "/ppc-insns.*.log)";
        } else if (get(plugin, "samples") != samples || get(bare, "samples") != samples) {
            verdict = "frames delivered: plug-in " + number(get(plugin, "samples")) + ", bare " +
                      number(get(bare, "samples")) + " of " + number(samples);
        } else {
            verdict = get(plugin, "instructions") / get(bare, "instructions") <= target ? "met" : "missed";
        }
        std::printf("| %s | %.2f | %.2f | %s | %.3f | %s |\n", files[i].description.c_str(),
                    get(bare, "instructions") / samples, get(plugin, "instructions") / samples,
                    ratio(get(plugin, "instructions"), get(bare, "instructions")).c_str(), target,
                    verdict.c_str());
    }
}

void printMemoryAndIo(const Measurements& m) {
    std::printf("\n### Table 4: memory and I/O\n\n");
    std::printf("| measure | plug-in | bare libFLAC |\n|---|---:|---:|\n");
    // Median peak of the runs of one path on one file; 0 when one failed.
    auto peak = [&](size_t file, bool plugin) {
        std::vector<double> kib;
        for (unsigned run = 0; run < kMemoryRuns; ++run) {
            // Runs of one file lie together, the 1-minute file first: with 5 runs, run 2 of the
            // 60-minute file, counting from 0, is entry 7.
            const PlaybackJobs& p = m.memory[file * kMemoryRuns + run];
            const Figures& f = m.jobs[plugin ? p.plugin : p.bare].result;
            // One failed run voids the whole median; the 0 then prints as n/a.
            if (!ok(f)) return 0.0;
            kib.push_back(get(f, "peak_rss_kib"));
        }
        return median(kib);
    };
    auto kib = [](double v) { return v > 0 ? number(v) + " KiB" : std::string("n/a"); };
    // Memory that both peaks share cancels out, leaving the growth over the 59 extra minutes:
    // 10000 and 12950 KiB give 50.0 KiB a minute.
    auto perMinute = [](double one, double sixty) {
        return one > 0 && sixty > 0 ? number((sixty - one) / 59.0, "%.1f") + " KiB" : std::string("n/a");
    };
    std::printf("| peak resident memory, 1-minute file | %s | %s |\n", kib(peak(0, true)).c_str(),
                kib(peak(0, false)).c_str());
    std::printf("| peak resident memory, 60-minute file | %s | %s |\n", kib(peak(1, true)).c_str(),
                kib(peak(1, false)).c_str());
    std::printf("| kept per minute of playback ((60-minute peak - 1-minute peak) / 59) | %s | %s |\n",
                perMinute(peak(0, true), peak(1, true)).c_str(), perMinute(peak(0, false), peak(1, false)).c_str());
    // Only the plug-in path has such a run, so the bare column stays blank in these rows.
    const Figures& alloc = m.jobs[m.alloc].result;
    if (ok(alloc)) {
        std::printf("| allocations during steady playback (60-minute file) | %s | |\n",
                    number(get(alloc, "steady_allocations")).c_str());
        std::printf("| allocations from OpenStream to the end (60-minute file) | %s | |\n",
                    number(get(alloc, "playback_allocations")).c_str());
        std::printf("| task-pooled blocks left after CloseStream | %s | |\n",
                    number(get(alloc, "live_after_close")).c_str());
        std::printf("| resident memory growth from minute 1 to minute 60 of one playback | %s KiB | |\n",
                    number(get(alloc, "rss_growth_kib")).c_str());
    } else {
        std::printf("| allocations during steady playback | n/a | |\n");
    }
    // Matched by position with the examines queued by the planner. A further file queued there
    // needs a name here, or the loop reads past the array.
    const char* examineNames[] = {"ExamineFile, no picture (bare: open + metadata)",
                                  "ExamineFile, 1 MB picture (bare: open + metadata)"};
    for (size_t i = 0; i < m.examines.size(); ++i) {
        const Figures& bare = m.jobs[m.examines[i].bare].result;
        const Figures& plugin = m.jobs[m.examines[i].plugin].result;
        std::printf("| %s: instructions | %s | %s |\n", examineNames[i], figure(plugin, "instructions").c_str(),
                    figure(bare, "instructions").c_str());
        std::printf("| %s: bytes read | %s | %s |\n", examineNames[i], figure(plugin, "bytes_read").c_str(),
                    figure(bare, "bytes_read").c_str());
    }
    const char* seekNames[] = {"seek, with seek table", "seek, no seek table"};
    for (size_t i = 0; i < m.seeks.size(); ++i) {
        const Figures& bare = m.jobs[m.seeks[i].bare].result;
        const Figures& plugin = m.jobs[m.seeks[i].plugin].result;
        std::printf("| %s: instructions per seek | %s | %s |\n", seekNames[i],
                    perSeek(plugin, "instructions").c_str(), perSeek(bare, "instructions").c_str());
        std::printf("| %s: bytes read per seek | %s | %s |\n", seekNames[i], perSeek(plugin, "bytes_read").c_str(),
                    perSeek(bare, "bytes_read").c_str());
    }
    std::printf("\nPeak resident memory: VmHWM of the whole process (simulated system and image included), "
                "median of %u processes. ",
                kMemoryRuns);
    std::printf("Seeks: %u per file, SeekStream(seconds) against FLAC__stream_decoder_seek_absolute(seconds "
                "x rate) at the same positions, on 10-minute 16-bit stereo files.\n",
                kSeeksPerFile);
}

// The median processor time and peak memory of one stream's runs on

// Table 5: what gap filling costs against the same audio without gaps,
// per frame delivered, on both targets.
void printGapStress(const Measurements& m, const ReportOptions& o) {
    // The order matches the stream index used when the runs were queued, plain first.
    const BenchFile files[kGapStreams] = {plainSilenceFile(), gapStressFile()};
    const BenchFile& gap = files[1];
    // This count also judges and divides the plain stream's runs, so the two files must hold the
    // same number of frames.
    const double frames = static_cast<double>(gap.totalSamples());
    // One step yields the kept frame and the ones filled in before it: 15 cut per kept at 4096
    // samples a block make 65536 sample frames.
    const double stepFrames = (gap.framesCutPerKept + 1.0) * gap.blockSize;
    // At 4 bytes a frame, 65536 frames are 256 KiB, and the bound is twice that, 512 KiB.
    const double boundKib = 2 * stepFrames * 4 / 1024;  // twice the largest step's output
    constexpr double kTarget = 1.5;
    std::printf("\n### Table 5: gap filling, %u silent frames per decoding step\n\n", gap.framesCutPerKept);
    std::printf("Silence, %u s at %u Hz in frames of %u (%.0f frames): every frame kept (%s bytes), and %u "
                "frames cut out before each one kept (%s bytes), which libFLAC fills with silent frames "
                "again. Median of %u processes each: processor time (user + system) inside the measured "
                "region, per frame delivered, and peak resident memory (VmHWM; on PowerPC the emulator's).\n\n",
                gap.seconds, gap.format.sampleRate, gap.blockSize, frames,
                number(fileBytes(pathOf(o.cacheDir, files[0]))).c_str(), gap.framesCutPerKept,
                number(fileBytes(pathOf(o.cacheDir, gap))).c_str(), o.runs);
    std::printf("| target | stream | CPU s | CPU ns per frame | peak resident memory |\n|---|---|---:|---:|---:|\n");
    const char* targets[] = {"i386", "PowerPC (qemu)"};
    std::string verdicts;
    for (size_t t = 0; t < 2; ++t) {
        // A target whose runs were not queued gets neither rows nor a verdict.
        if (m.gapRuns[t][0].empty()) continue;
        GapRuns runs[kGapStreams];
        for (size_t s = 0; s < kGapStreams; ++s) {
            runs[s] = summarise(m, m.gapRuns[t][s], frames);
            std::printf("| %s | %s | %.3f | %.2f | %s KiB |\n", targets[t], files[s].description.c_str(),
                        runs[s].cpuSeconds, runs[s].cpuSeconds / frames * 1e9, number(runs[s].peakKib).c_str());
        }
        // The test for a time above 0 keeps the division below from a zero divisor.
        const bool whole = runs[0].whole && runs[1].whole && runs[0].cpuSeconds > 0;
        const double ratio = whole ? runs[1].cpuSeconds / runs[0].cpuSeconds : 0;
        // Can be negative when the gap stream peaks lower, which counts as within the bound.
        const double extraKib = runs[1].peakKib - runs[0].peakKib;
        // Collected here and printed after the loop, so that the sentences do not break into the
        // table's rows.
        verdicts += std::string("\n") + targets[t] + ": CPU time per frame " + number(ratio, "%.2f") +
                    " times the plain stream's, target at most " + number(kTarget, "%.1f") + ": " +
                    (!whole ? "n/a (a run failed or delivered too few frames)" : ratio <= kTarget ? "met" : "missed") +
                    "; peak memory " + number(extraKib) + " KiB above the plain stream's, target at most " +
                    number(boundKib) + " KiB (twice the largest step's output, " + number(stepFrames) +
                    " frames of 4 bytes): " + (!whole ? "n/a" : extraKib <= boundKib ? "met" : "missed") + ".\n";
    }
    std::printf("%s", verdicts.c_str());
}

// Works from the callgrind output files, so they must still be in place after the measuring. Rows
// per sample instant need a difference of at least 0.01 instructions, rows per call or seek one of
// 100.
void printCostBreakdown(const Measurements& m) {
    const auto files = playbackFiles();
    std::printf("\n### Where the plug-in's extra instructions go\n\n");
    std::printf("Exclusive instructions by function, plug-in minus bare (callgrind), at most 12 rows each.\n");
    for (size_t i = 0; i < files.size(); ++i)
        printDifference(files[i].description + ", per sample instant", m.jobs[m.playback[i].bare],
                        m.jobs[m.playback[i].plugin], static_cast<double>(files[i].totalSamples()), 0.01);
    printDifference("ExamineFile without picture, per call", m.jobs[m.examines[0].bare], m.jobs[m.examines[0].plugin],
                    1, 100);
    // The cost of a whole run is divided by the number of seeks planned for each file.
    printDifference("Seek with seek table, per seek", m.jobs[m.seeks[0].bare], m.jobs[m.seeks[0].plugin],
                    kSeeksPerFile, 100);
}



// Table 6: the plug-in and the project's libFLAC against the unchanged
// libFLAC, per target: instructions per sample instant of the measured
// region for each path, and of the whole processes.
void printYardstick(const Measurements& m) {
    const auto files = yardstickFiles();
    const char* targets[kTargets] = {"i386 (callgrind)", "PowerPC (qemu-ppc -cpu 7450, counting plugin)"};
    std::printf("\n### Table 6: the unchanged libFLAC as the yardstick\n\n");
    std::printf("Each file is %u minutes long, encoded by libFLAC at the level named (5 unless said), block 4096 "
                "unless said. Instructions per sample instant: the bare client over the unchanged libFLAC "
                "(unchanged) and over the project's (project), each also with a write callback that only "
                "counts the samples (floor: libFLAC's decoding alone), and the plug-in path; then the whole "
                "processes, `kestrel-player play FILE` against `bench-driver --case reference-play`.\n",
                files.front().seconds / 60);
    for (size_t t = 0; t < kTargets; ++t) {
        // The planner leaves the list empty for a target it skipped.
        if (m.yardstick[t].empty()) {
            std::printf("\n%s: not measured (no PowerPC driver or counting plugin; scripts/bench builds them)\n",
                        targets[t]);
            continue;
        }
        std::printf("\n%s:\n\n| file | unchanged | unchanged floor | project | project floor | plug-in "
                    "| plug-in / unchanged | project / unchanged | player process / unchanged process |\n"
                    "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n",
                    targets[t]);
        for (size_t i = 0; i < files.size(); ++i) {
            const YardstickJobs& y = m.yardstick[t][i];
            const double samples = static_cast<double>(files[i].totalSamples());
            auto perSample = [&](size_t job) {
                const Figures& f = m.result(job);
                return ok(f) && get(f, "instructions") > 0 ? number(get(f, "instructions") / samples, "%.2f")
                                                            : std::string("n/a");
            };
            // A failed run becomes 0, so ratio() prints n/a for it.
            auto instructions = [&](size_t job, const char* key) {
                return ok(m.result(job)) ? get(m.result(job), key) : 0.0;
            };
            // On PowerPC the unchanged library's process entry is the same job as its region
            // count, and that job keeps the whole-process total under a key of its own. With the
            // plain key the ratio would set the player's whole process against a region.
            const char* processKey = t == 1 ? "process_instructions" : "instructions";
            std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", files[i].description.c_str(),
                        perSample(y.reference).c_str(), perSample(y.referenceFloor).c_str(), perSample(y.bare).c_str(),
                        perSample(y.floor).c_str(), perSample(y.plugin).c_str(),
                        ratio(instructions(y.plugin, "instructions"), instructions(y.reference, "instructions")).c_str(),
                        ratio(instructions(y.bare, "instructions"), instructions(y.reference, "instructions")).c_str(),
                        ratio(instructions(y.playerProcess, "instructions"),
                              instructions(y.referenceProcess, processKey))
                            .c_str());
        }
    }
}

void printImageSize(const std::string& releaseImage) {
    if (releaseImage.empty()) return;
    // An image that cannot be found still gets its line, with n/a for the size.
    const double bytes = fileBytes(releaseImage);
    std::printf("\nRelease image (%s): %s bytes.\n", releaseImage.c_str(), bytes > 0 ? number(bytes).c_str() : "n/a");
}

}  // namespace bench
