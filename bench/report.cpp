/*
 * Measures the plug-in against bare libFLAC and prints the results as Markdown tables on standard
 * output, with progress on standard error. Bench::run makes the files, times both paths in this
 * process, then queues every other measurement as a Job and lets worker threads run them as child
 * processes. The tables are printed after all workers have joined. Queueing code keeps indices
 * into the job list, and each table uses them to find its figures, so the order in which jobs are
 * queued and the order in which tables read them have to agree.
 */
#include "bench/report.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "bench/bench_files.h"
#include "bench/cases.h"
#include "bench/child_runs.h"

namespace bench {

namespace {

// Sets the length of the seek target list and also the divisor of the per-seek cost breakdown, so
// both change together.
constexpr uint32_t kSeeksPerFile = 20;
constexpr unsigned kMemoryRuns = 5;  // peak resident memory: median of this many processes

// How a job is carried out; runJob maps each value to one runner.
enum class Run { Native, Callgrind, PowerPc, Emulated, WholeProcess };

// One child run and its result. A whole-process job uses argv and leaves the request at its
// defaults; the other kinds use the request and leave argv empty. Native and emulated jobs need no
// output file.
struct Job {
    Run run = Run::Native;
    CaseRequest request;
    std::vector<std::string> argv;  // the program, for a whole-process count
    std::string outFile;            // callgrind output or the plugin's counts
    Figures result;
};

// Native leaves the switch and reaches the last return. Without a default label the compiler can
// warn when a new Run value is not handled here.
Figures runJob(const Job& job, const PowerPcRunner& ppc) {
    switch (job.run) {
        case Run::Callgrind: return runUnderCallgrind(job.request, job.outFile);
        case Run::PowerPc: return runUnderQemu(job.request, ppc, job.outFile);
        case Run::Emulated: return runEmulated(job.request, ppc);
        case Run::WholeProcess: return wholeProcessUnderCallgrind(job.argv, job.outFile);
        case Run::Native: break;
    }
    return runNative(job.request);
}

// Runs the whole list on up to `parallel` threads and returns when all are done. The list must not
// grow meanwhile, since workers write into its elements. With 3 jobs and a limit of 8, three
// threads start; a limit of 0 starts none and leaves every result empty.
void runJobs(std::vector<Job>& jobs, unsigned parallel, const PowerPcRunner& ppc) {
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < std::min<size_t>(parallel, jobs.size()); ++w) {
        workers.emplace_back([&] {
            // The atomic increment hands each index to exactly one worker, so no two threads write
            // the same result and no lock is needed. Each worker stops at its first index past the
            // end.
            for (size_t i; (i = next++) < jobs.size();) {
                jobs[i].result = runJob(jobs[i], ppc);
            }
        });
    }
    for (auto& t : workers) t.join();
}

// Takes a copy because sorting reorders it. An even count gives the mean of the middle two: {4, 1,
// 3, 2} gives 2.5. An empty list gives 0, which ratio() turns into \"n/a\".
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// A missing key reads as 0, so the empty figures of a job that never ran also count as not ok.
double get(const Figures& f, const char* key) {
    const auto found = f.find(key);
    return found == f.end() ? 0 : found->second;
}
bool ok(const Figures& f) { return get(f, "ok") != 0; }

// Seek targets spread over the file in a fixed, unsorted order.
std::vector<uint32_t> seekSeconds(const BenchFile& file) {
    std::vector<uint32_t> s;
    // For a 600-second file the targets begin 17, 148, 279, 410, 541, 73. The modulus keeps each
    // one at least two seconds below the file's length in seconds, and needs a file of 2 seconds
    // or more.
    for (uint32_t i = 0; i < kSeeksPerFile; ++i) s.push_back((i * 131 + 17) % (file.seconds - 1));
    return s;
}

// Fills only the case name and the path. Callers that need seek targets, a sample total or a block
// size set them afterwards.
CaseRequest request(const char* name, const std::string& cacheDir, const BenchFile& file) {
    CaseRequest r;
    r.name = name;
    r.file = pathOf(cacheDir, file);
    return r;
}

// Zero stands for a missing figure throughout this code, so it gives \"n/a\" here rather than a
// division by zero or a ratio of 0.
std::string ratio(double plugin, double bare) {
    if (plugin <= 0 || bare <= 0) return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", plugin / bare);
    return text;
}

// The format must hold exactly one conversion for a double. Text beyond 47 characters is cut off.
std::string number(double v, const char* format = "%.0f") {
    char text[48];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// Indices into the job list, so the tables can find their figures.
struct PlaybackJobs {
    // Bare comes first, and the braced initialisers below rely on that order. Braces also evaluate
    // from left to right, so the bare job is queued before the plug-in's.
    size_t bare, plugin;
};

class Bench {
public:
    explicit Bench(const ReportOptions& options) : o_(options) {}

    // The order matters: the files have to exist before anything plays them, the in-process timing
    // ends before child processes compete for the processors, and the tables need the finished
    // jobs. Only a failure to make the files gives a non-zero result; a missed target does not.
    int run() {
        if (!ensureFiles(o_.cacheDir, allFiles())) {
            std::fprintf(stderr, "bench: could not make the bench files in %s\n", o_.cacheDir.c_str());
            return 1;
        }
        printMachine();
        time();
        queueChildren();
        std::fprintf(stderr, "bench: %zu child runs (callgrind and peak memory), %u at a time\n", jobs_.size(),
                     o_.jobs);
        runJobs(jobs_, o_.jobs, o_.ppc);
        printPlayback();
        printWholeProcess();
        printPowerPc();
        printMemoryAndIo();
        printGapStress();
        printCostBreakdown();
        return 0;
    }

private:
    static void printMachine() {
        std::string model = "unknown";
        if (FILE* cpuinfo = std::fopen("/proc/cpuinfo", "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, cpuinfo)) {
                // Only the first processor's entry is used. Where the field does not exist, the
                // model stays \"unknown\".
                if (std::strncmp(line, "model name", 10) != 0) continue;
                const char* colon = std::strchr(line, ':');
                // Skips the colon and the blank after it, so \"model name : X\" leaves \"X\" and
                // the line end, which is then removed.
                model = colon ? colon + 2 : line;
                if (!model.empty() && model.back() == '\n') model.pop_back();
                break;
            }
            std::fclose(cpuinfo);
        }
        std::printf("Machine: %u CPUs (nproc), %s\n", std::thread::hardware_concurrency(), model.c_str());
    }

    // Both paths on every playback file in one process, interleaved: one
    // untimed run each to warm the page cache and check the output, then
    // the timed runs.
    void time() {
        // The time and check lists are indexed by position in playbackFiles(), as are the tables
        // that read them, so that function has to give the same order on each call.
        const auto files = playbackFiles();
        bareTimes_.assign(files.size(), {});
        pluginTimes_.assign(files.size(), {});
        std::fprintf(stderr, "bench: timing %zu files, %u runs each\n", files.size(), o_.runs);
        for (size_t i = 0; i < files.size(); ++i) {
            // These first figures are kept: printPlayback compares their sample counts with the
            // file's length, and their times are not used.
            bareCheck_.push_back(runCase(request("bare-play", o_.cacheDir, files[i])));
            pluginCheck_.push_back(runCase(request("plugin-play", o_.cacheDir, files[i])));
        }
        // Runs form the outer loop, so a slow spell of the machine is spread over all files and
        // both paths instead of falling on one file's whole set of times.
        for (unsigned run = 0; run < o_.runs; ++run) {
            for (size_t i = 0; i < files.size(); ++i) {
                bareTimes_[i].push_back(get(runCase(request("bare-play", o_.cacheDir, files[i])), "seconds"));
                // A file the plug-in refused gets no plug-in times. Its list stays empty and the
                // table shows \"n/a\" for it.
                if (ok(pluginCheck_[i]))
                    pluginTimes_[i].push_back(
                        get(runCase(request("plugin-play", o_.cacheDir, files[i])), "seconds"));
            }
        }
    }

    // Gives \"song\" for \"/a/b/song.flac\". Without a slash rfind answers npos, and npos + 1
    // wraps to 0, so the whole name is kept; without a dot nothing is cut off.
    static std::string stem(const std::string& path) {
        const std::string base = path.substr(path.rfind('/') + 1);
        return base.substr(0, base.rfind('.'));
    }

    // Queues a case under callgrind, or natively when the flag is false. The answer is an index,
    // not a reference, because a later push_back may move the jobs.
    size_t add(CaseRequest r, bool callgrind) {
        Job job;
        if (callgrind) {
            job.run = Run::Callgrind;
            // Built before the request is moved into the job, since it reads the name and file
            // from it. Case name and file stem together keep the output files of different jobs
            // apart.
            job.outFile = o_.outDir + "/callgrind." + r.name + "." + stem(r.file);
        }
        job.request = std::move(r);
        jobs_.push_back(std::move(job));
        return jobs_.size() - 1;
    }

    // Queues a case for the PowerPC driver under the counting plugin; the output file is named
    // before the request is moved away.
    size_t addPowerPc(CaseRequest r) {
        Job job;
        job.run = Run::PowerPc;
        job.outFile = o_.outDir + "/ppc-insns." + r.name + "." + stem(r.file);
        job.request = std::move(r);
        jobs_.push_back(std::move(job));
        return jobs_.size() - 1;
    }

    // Queues a case under the emulator without instruction counting, so there is no output file to
    // name.
    size_t addEmulated(CaseRequest r) {
        Job job;
        job.run = Run::Emulated;
        job.request = std::move(r);
        jobs_.push_back(std::move(job));
        return jobs_.size() - 1;
    }

    // The name serves only to label the output file; what is run comes entirely from argv.
    size_t addWholeProcess(const std::string& name, std::vector<std::string> argv) {
        Job job;
        job.run = Run::WholeProcess;
        job.outFile = o_.outDir + "/callgrind.whole." + name;
        job.argv = std::move(argv);
        jobs_.push_back(std::move(job));
        return jobs_.size() - 1;
    }

    void queueChildren() {
        // The biggest callgrind runs first, so they overlap the small ones.
        auto files = playbackFiles();
        // Sorts indices rather than the files themselves, because playback_ and powerPc_ are read
        // by a file's position in playbackFiles().
        std::vector<size_t> order(files.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Sample instants times channels stands in for the length of a run: a stereo file weighs
        // twice as much as a mono file of the same duration.
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return files[a].totalSamples() * files[a].format.channels >
                   files[b].totalSamples() * files[b].format.channels;
        });
        // Sized in advance because the loops below fill the slots in sorted order, not from front
        // to back.
        playback_.resize(files.size());
        // printPowerPc makes the same check before it reads powerPc_, which stays empty when the
        // runner is not ready.
        if (o_.ppc.ready()) {
            powerPc_.resize(files.size());
            for (size_t i : order) {
                powerPc_[i].plugin = addPowerPc(request("plugin-play", o_.cacheDir, files[i]));
                powerPc_[i].bare = addPowerPc(request("bare-play", o_.cacheDir, files[i]));
            }
        }
        const std::string three = pathOf(o_.cacheDir, threeMinuteFile());
        // The bare side starts this same program with a single case, while the other side starts
        // the player from the program's directory. The player's index goes into the field called
        // plugin.
        whole_ = {addWholeProcess("bare-play", {programPath(), "--case", "bare-play", "--file", three}),
                  addWholeProcess("player-play", {programDir() + "/kestrel-player", "play", three})};
        for (size_t i : order) {
            playback_[i].plugin = add(request("plugin-play", o_.cacheDir, files[i]), true);
            playback_[i].bare = add(request("bare-play", o_.cacheDir, files[i]), true);
        }
        // The file with a seek table goes first and the one without second; the row names in Table
        // 4 and the cost breakdown depend on that.
        for (const BenchFile& f : {playbackFiles().front(), noSeekTableFile()}) {
            CaseRequest bare = request("bare-seek", o_.cacheDir, f), plugin = request("plugin-seek", o_.cacheDir, f);
            // Both paths get the same targets in the same order, so their costs per seek can be
            // compared.
            bare.seconds = plugin.seconds = seekSeconds(f);
            seeks_.push_back({add(bare, true), add(plugin, true)});
        }
        // The file without a picture comes first, to match examineNames and the breakdown's use of
        // entry 0.
        for (const BenchFile& f : {shortFile(), pictureFile()})
            examines_.push_back({add(request("bare-examine", o_.cacheDir, f), true),
                                 add(request("plugin-examine", o_.cacheDir, f), true)});
        // Fills memory_ with all runs of the short file, then all runs of the long one: entries 0
        // to 4 and 5 to 9 with five runs. The runs are native, as callgrind's own memory would
        // swamp the peak.
        for (const BenchFile& f : {shortFile(), longFile()}) {
            for (unsigned run = 0; run < kMemoryRuns; ++run)
                memory_.push_back({add(request("bare-play", o_.cacheDir, f), false),
                                   add(request("plugin-play", o_.cacheDir, f), false)});
        }
        // This case also carries the sample total and block size, which tell steady playback,
        // where blocks are full, from the end of the stream.
        CaseRequest alloc = request("plugin-alloc", o_.cacheDir, longFile());
        alloc.totalSamples = longFile().totalSamples();
        alloc.blockSize = longFile().blockSize;
        alloc_ = add(alloc, false);
        // The plain and the gap stream in turn, natively and emulated.
        for (unsigned run = 0; run < o_.runs; ++run) {
            // Stream 0 is the plain one and stream 1 the one with gaps, the same order as the file
            // list in printGapStress. The first index of gapRuns_ is 0 for native and 1 for
            // emulated.
            for (size_t s = 0; s < kGapStreams; ++s) {
                const BenchFile f = s == 0 ? plainSilenceFile() : gapStressFile();
                gapRuns_[0][s].push_back(add(request("plugin-play", o_.cacheDir, f), false));
                if (o_.ppc.ready()) gapRuns_[1][s].push_back(addEmulated(request("plugin-play", o_.cacheDir, f)));
            }
        }
    }

    // Joins two sources for each row: times and sample counts from the in-process runs, and
    // instruction counts from the callgrind jobs. The verdict rests on instructions; the time
    // ratio is shown but not judged.
    void printPlayback() const {
        const auto files = playbackFiles();
        std::printf("\n### Table 1: playback, plug-in against bare libFLAC\n\n");
        std::printf("Each file is %u minutes long. Time: median of %u runs of the whole playback "
                    "(open, decode to the end, close). Instructions: callgrind, same region.\n\n",
                    files.front().seconds / 60, o_.runs);
        std::printf("| file | bare s | plug-in s | time ratio | bare Ir/sample | plug-in Ir/sample "
                    "| instruction ratio | target | result |\n");
        std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---|\n");
        for (size_t i = 0; i < files.size(); ++i) {
            const Figures& bare = jobs_[playback_[i].bare].result;
            const Figures& plugin = jobs_[playback_[i].plugin].result;
            const double samples = static_cast<double>(files[i].totalSamples());
            // The limit is 2 % extra instructions for 16-bit stereo and 5 % for every other
            // format.
            const double target = files[i].format.channels == 2 && files[i].format.bitsPerSample == 16 ? 1.02 : 1.05;
            std::string verdict;
            // The checks go from the most basic failure to the finest: a refused file, then a
            // wrong sample count on either path, then the ratio. If a callgrind count is missing,
            // the verdict stays empty.
            if (!ok(pluginCheck_[i])) {
                verdict = "plug-in refused the file";
            } else if (get(pluginCheck_[i], "samples") != samples || get(bareCheck_[i], "samples") != samples) {
                verdict = "frames delivered: plug-in " + number(get(pluginCheck_[i], "samples")) + ", bare " +
                          number(get(bareCheck_[i], "samples")) + " of " + number(samples);
            } else if (get(plugin, "instructions") > 0 && get(bare, "instructions") > 0) {
                // With 100 million bare instructions and a target of 1.02, up to 102 million for
                // the plug-in counts as met.
                verdict = get(plugin, "instructions") / get(bare, "instructions") <= target ? "met" : "missed";
            }
            std::printf("| %s | %.3f | %s | %s | %.2f | %s | %s | %.2f | %s |\n", files[i].description.c_str(),
                        median(bareTimes_[i]),
                        pluginTimes_[i].empty() ? "n/a" : number(median(pluginTimes_[i]), "%.3f").c_str(),
                        ratio(median(pluginTimes_[i]), median(bareTimes_[i])).c_str(),
                        get(bare, "instructions") / samples,
                        ok(plugin) ? number(get(plugin, "instructions") / samples, "%.2f").c_str() : "n/a",
                        ratio(get(plugin, "instructions"), get(bare, "instructions")).c_str(), target,
                        verdict.c_str());
        }
    }

    // The whole `kestrel-player play` process, start-up and all, against
    // the whole bare client process.
    void printWholeProcess() const {
        const Figures& bare = jobs_[whole_.bare].result;
        const Figures& player = jobs_[whole_.plugin].result;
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
        // The bare count is the divisor below, so it has to be above zero as well as come from a
        // run that succeeded.
        const bool both = ok(bare) && ok(player) && get(bare, "instructions") > 0;
        std::printf("\nRatio %s, target %.2f: %s.\n", ratio(get(player, "instructions"), get(bare, "instructions")).c_str(),
                    target,
                    !both ? "n/a" : get(player, "instructions") / get(bare, "instructions") <= target ? "met" : "missed");
    }

    // Exact PowerPC instruction counts of the measured region: the PowerPC
    // driver under qemu with the counting plugin. No times: an emulator's
    // wall clock says nothing about a PowerPC machine.
    void printPowerPc() const {
        // powerPc_ holds no entries in this case, so the return has to come before the loop that
        // indexes it.
        if (!o_.ppc.ready()) {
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
            const Figures& bare = jobs_[powerPc_[i].bare].result;
            const Figures& plugin = jobs_[powerPc_[i].plugin].result;
            const double samples = static_cast<double>(files[i].totalSamples());
            // Tighter limits than in Table 1: 0.5 % extra for 16-bit stereo and 1 % for the rest.
            const double target =
                files[i].format.channels == 2 && files[i].format.bitsPerSample == 16 ? 1.005 : 1.01;
            std::string verdict = "n/a";
            // A failed run is sorted out first, because its missing figures would read as zeros
            // and look like a wrong sample count.
            if (!ok(plugin) || !ok(bare)) {
                verdict = "a run failed (see " + o_.outDir + "/ppc-insns.*.log)";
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

    // Prints rows from four groups of jobs: peak memory, the allocation account, examine and seek.
    // The allocation rows have no bare figure, as bare libFLAC does not run on the simulated
    // system.
    void printMemoryAndIo() const {
        std::printf("\n### Table 4: memory and I/O\n\n");
        std::printf("| measure | plug-in | bare libFLAC |\n|---|---:|---:|\n");
        // Median peak of the runs of one path on one file; 0 when one failed.
        auto peak = [&](size_t file, bool plugin) {
            std::vector<double> kib;
            for (unsigned run = 0; run < kMemoryRuns; ++run) {
                // The inverse of the layout made by queueChildren: file 1, run 2 is entry 7 with
                // five runs per file.
                const PlaybackJobs& p = memory_[file * kMemoryRuns + run];
                const Figures& f = jobs_[plugin ? p.plugin : p.bare].result;
                // One failed run voids the whole median. The literal is 0.0 because every return
                // in the lambda has to have the type that median() gives.
                if (!ok(f)) return 0.0;
                kib.push_back(get(f, "peak_rss_kib"));
            }
            return median(kib);
        };
        auto kib = [](double v) { return v > 0 ? number(v) + " KiB" : std::string("n/a"); };
        // Subtracting the two peaks cancels what the process needs at any length, leaving the
        // growth over 59 minutes. Peaks of 5000 and 5590 KiB give 10.0 KiB per minute.
        auto perMinute = [](double one, double sixty) {
            return one > 0 && sixty > 0 ? number((sixty - one) / 59.0, "%.1f") + " KiB" : std::string("n/a");
        };
        std::printf("| peak resident memory, 1-minute file | %s | %s |\n", kib(peak(0, true)).c_str(),
                    kib(peak(0, false)).c_str());
        std::printf("| peak resident memory, 60-minute file | %s | %s |\n", kib(peak(1, true)).c_str(),
                    kib(peak(1, false)).c_str());
        std::printf("| kept per minute of playback ((60-minute peak - 1-minute peak) / 59) | %s | %s |\n",
                    perMinute(peak(0, true), peak(1, true)).c_str(), perMinute(peak(0, false), peak(1, false)).c_str());
        const Figures& alloc = jobs_[alloc_].result;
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
        // Matched to examines_ by position, so a file added in queueChildren needs a name here
        // too.
        const char* examineNames[] = {"ExamineFile, no picture (bare: open + metadata)",
                                      "ExamineFile, 1 MB picture (bare: open + metadata)"};
        for (size_t i = 0; i < examines_.size(); ++i) {
            const Figures& bare = jobs_[examines_[i].bare].result;
            const Figures& plugin = jobs_[examines_[i].plugin].result;
            std::printf("| %s: instructions | %s | %s |\n", examineNames[i], figure(plugin, "instructions").c_str(),
                        figure(bare, "instructions").c_str());
            std::printf("| %s: bytes read | %s | %s |\n", examineNames[i], figure(plugin, "bytes_read").c_str(),
                        figure(bare, "bytes_read").c_str());
        }
        // Matched to seeks_ by position, in the same way.
        const char* seekNames[] = {"seek, with seek table", "seek, no seek table"};
        for (size_t i = 0; i < seeks_.size(); ++i) {
            const Figures& bare = jobs_[seeks_[i].bare].result;
            const Figures& plugin = jobs_[seeks_[i].plugin].result;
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
    // one target, and whether every run delivered the whole stream.
    struct GapRuns {
        // The medians mean something only while `whole` is true, since failed runs enter them as
        // zeros.
        double cpuSeconds = 0, peakKib = 0;
        bool whole = true;
    };
    GapRuns summarise(const std::vector<size_t>& runs, double frames) const {
        GapRuns result;
        std::vector<double> seconds, kib;
        for (size_t job : runs) {
            const Figures& f = jobs_[job].result;
            // Once false, this stays false for the rest of the runs. Comparing doubles for
            // equality works because sample counts are whole numbers, exact in a double up to
            // 2^53.
            result.whole = result.whole && ok(f) && get(f, "samples") == frames;
            seconds.push_back(get(f, "cpu_seconds"));
            kib.push_back(get(f, "peak_rss_kib"));
        }
        result.cpuSeconds = median(seconds);
        result.peakKib = median(kib);
        return result;
    }

    // Table 5: what gap filling costs against the same audio without gaps,
    // per frame delivered, on both targets.
    void printGapStress() const {
        const BenchFile files[kGapStreams] = {plainSilenceFile(), gapStressFile()};
        const BenchFile& gap = files[1];
        // Both streams are checked against and divided by this one total, so the plain file has to
        // hold as many sample instants as the one with gaps.
        const double frames = static_cast<double>(gap.totalSamples());
        // One step delivers the kept frame and the cut ones before it. With 7 frames cut and
        // blocks of 4096, that is 8 * 4096 = 32768 frames, and the bound below becomes 2 * 32768 *
        // 4 / 1024 = 256 KiB.
        const double stepFrames = (gap.framesCutPerKept + 1.0) * gap.blockSize;
        const double boundKib = 2 * stepFrames * 4 / 1024;  // twice the largest step's output
        constexpr double kTarget = 1.5;
        std::printf("\n### Table 5: gap filling, %u silent frames per decoding step\n\n", gap.framesCutPerKept);
        std::printf("Silence, %u s at %u Hz in frames of %u (%.0f frames): every frame kept (%s bytes), and %u "
                    "frames cut out before each one kept (%s bytes), which libFLAC fills with silent frames "
                    "again. Median of %u processes each: processor time (user + system) inside the measured "
                    "region, per frame delivered, and peak resident memory (VmHWM; on PowerPC the emulator's).\n\n",
                    gap.seconds, gap.format.sampleRate, gap.blockSize, frames,
                    number(fileBytes(pathOf(o_.cacheDir, files[0]))).c_str(), gap.framesCutPerKept,
                    number(fileBytes(pathOf(o_.cacheDir, gap))).c_str(), o_.runs);
        std::printf("| target | stream | CPU s | CPU ns per frame | peak resident memory |\n|---|---|---:|---:|---:|\n");
        const char* targets[] = {"i386", "PowerPC (qemu)"};
        std::string verdicts;
        for (size_t t = 0; t < 2; ++t) {
            // No jobs were queued for this target, as happens for PowerPC when its runner is not
            // ready.
            if (gapRuns_[t][0].empty()) continue;
            GapRuns runs[kGapStreams];
            for (size_t s = 0; s < kGapStreams; ++s) {
                runs[s] = summarise(gapRuns_[t][s], frames);
                std::printf("| %s | %s | %.3f | %.2f | %s KiB |\n", targets[t], files[s].description.c_str(),
                            runs[s].cpuSeconds, runs[s].cpuSeconds / frames * 1e9, number(runs[s].peakKib).c_str());
            }
            // The plain stream's processor time is the divisor of the ratio, so zero counts as a
            // failed measurement.
            const bool whole = runs[0].whole && runs[1].whole && runs[0].cpuSeconds > 0;
            const double ratio = whole ? runs[1].cpuSeconds / runs[0].cpuSeconds : 0;
            // May be negative when the stream with gaps peaks lower, and that meets the bound.
            const double extraKib = runs[1].peakKib - runs[0].peakKib;
            // Collected here and printed after the loop, because a sentence between two rows would
            // end the Markdown table.
            verdicts += std::string("\n") + targets[t] + ": CPU time per frame " + number(ratio, "%.2f") +
                        " times the plain stream's, target at most " + number(kTarget, "%.1f") + ": " +
                        (!whole ? "n/a (a run failed or delivered too few frames)" : ratio <= kTarget ? "met" : "missed") +
                        "; peak memory " + number(extraKib) + " KiB above the plain stream's, target at most " +
                        number(boundKib) + " KiB (twice the largest step's output, " + number(stepFrames) +
                        " frames of 4 bytes): " + (!whole ? "n/a" : extraKib <= boundKib ? "met" : "missed") + ".\n";
        }
        std::printf("%s", verdicts.c_str());
    }

    // Gives 0 when the file cannot be examined.
    static double fileBytes(const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : 0;
    }

    // Keeps a failed run (\"n/a\") apart from a successful one whose figure is 0 or absent
    // (\"0\").
    static std::string figure(const Figures& f, const char* key) { return ok(f) ? number(get(f, key)) : "n/a"; }
    // Divides by the number of seeks the run itself reported, not by the number asked for; a run
    // that reported none gives \"n/a\".
    static std::string perSeek(const Figures& f, const char* key) {
        return ok(f) && get(f, "seeks") > 0 ? number(get(f, key) / get(f, "seeks")) : "n/a";
    }

    // Per function, what the plug-in path executes beyond the bare client,
    // divided by `per` (sample instants, calls or seeks).
    static void printDifference(const std::string& title, const Job& bare, const Job& plugin, double per,
                                double threshold) {
        // Leaves out the whole table when either run failed, since a difference against missing
        // costs would look like a real one.
        if (!ok(plugin.result) || !ok(bare.result) || per <= 0) return;
        const auto bareCosts = functionCosts(bare.outFile);
        const auto pluginCosts = functionCosts(plugin.outFile);
        struct Row {
            std::string function;
            double bare, plugin;
        };
        std::vector<Row> rows;
        std::map<std::string, double> all = bareCosts;
        // Adding 0 inserts functions that only the plug-in path runs and leaves the others as they
        // are, so `all` ends up with the names from both sides. Its values are not read.
        for (const auto& [name, cost] : pluginCosts) all[name] += 0;
        for (const auto& [name, unused] : all) {
            const auto b = bareCosts.find(name), p = pluginCosts.find(name);
            // A function that is absent on one side costs 0 there, so its whole cost appears as
            // the difference.
            Row row{name, b == bareCosts.end() ? 0 : b->second / per, p == pluginCosts.end() ? 0 : p->second / per};
            // The threshold applies after dividing by `per`, so its unit is instructions per
            // sample, call or seek.
            if (std::fabs(row.plugin - row.bare) >= threshold) rows.push_back(row);
        }
        // Sorted by size without regard to sign, so functions where the plug-in path spends less
        // are listed among those where it spends more.
        std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
            return std::fabs(a.plugin - a.bare) > std::fabs(b.plugin - b.bare);
        });
        // Taken from the two runs' total counts, not from the rows. The rows need not add up to
        // it, as small differences and those past the twelfth row are left out.
        const double total = (get(plugin.result, "instructions") - get(bare.result, "instructions")) / per;
        std::printf("\n%s (total difference %+.3f):\n\n| function | bare | plug-in | difference |\n"
                    "|---|---:|---:|---:|\n",
                    title.c_str(), total);
        for (size_t r = 0; r < rows.size() && r < 12; ++r)
            std::printf("| %s | %.3f | %.3f | %+.3f |\n", rows[r].function.c_str(), rows[r].bare, rows[r].plugin,
                        rows[r].plugin - rows[r].bare);
    }

    // Reads the output files of callgrind jobs already used in Tables 1 and 4, so no further runs
    // are needed. Playback rows need a difference of 0.01 instructions per sample; examine and
    // seek rows need 100 per call or seek.
    void printCostBreakdown() const {
        const auto files = playbackFiles();
        std::printf("\n### Where the plug-in's extra instructions go\n\n");
        std::printf("Exclusive instructions by function, plug-in minus bare (callgrind), at most 12 rows each.\n");
        for (size_t i = 0; i < files.size(); ++i)
            printDifference(files[i].description + ", per sample instant", jobs_[playback_[i].bare],
                            jobs_[playback_[i].plugin], static_cast<double>(files[i].totalSamples()), 0.01);
        // Entry 0 is the file without a picture, and a divisor of 1 leaves the counts as they are
        // for one call.
        printDifference("ExamineFile without picture, per call", jobs_[examines_[0].bare], jobs_[examines_[0].plugin],
                        1, 100);
        // Entry 0 is the file with a seek table. The divisor is the length of the target list that
        // seekSeconds builds.
        printDifference("Seek with seek table, per seek", jobs_[seeks_[0].bare], jobs_[seeks_[0].plugin],
                        kSeeksPerFile, 100);
    }

    // Held by reference, so the options must outlive this object.
    const ReportOptions& o_;
    // One list per playback file, with one time in seconds for each timed run.
    std::vector<std::vector<double>> bareTimes_, pluginTimes_;
    // Figures of the untimed first runs, one entry per playback file.
    std::vector<Figures> bareCheck_, pluginCheck_;
    // Only appended to, and complete before runJobs starts, so an index stays valid once given
    // out.
    std::vector<Job> jobs_;
    // playback_ and powerPc_ follow the order of playbackFiles(); the others follow the order in
    // which queueChildren adds them.
    std::vector<PlaybackJobs> playback_, powerPc_, seeks_, examines_, memory_;
    PlaybackJobs whole_{};
    // Index of the single job that keeps the allocation account.
    size_t alloc_ = 0;
    static constexpr size_t kGapStreams = 2;  // the plain stream, the gap stream
    std::vector<size_t> gapRuns_[2][kGapStreams];  // job indices per target (i386, PowerPC) and stream
};

}  // namespace

// The temporary Bench lives until run() returns, within the lifetime of the caller's options that
// it refers to.
int runReport(const ReportOptions& options) { return Bench(options).run(); }

}  // namespace bench
