/*
 * Turns the report options into a full set of figures in two phases. First a planner times both
 * playback paths inside this process, while no child is running; then it fills a job list, and a
 * small thread pool runs the jobs in the order they were queued, writing each result back into its
 * own job. The rest of Measurements holds indices into that list, grouped by table, so queueing
 * must be complete before the pool starts, and the order of entries within a group is what the
 * tables rely on to find their figures.
 */
#include "bench/measurements.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "bench/bench_files.h"
#include "bench/child_runs.h"

namespace bench {

// An absent key and a figure that is really 0 look the same to the caller, so a ratio of two
// figures needs a check above 0 first.
double get(const Figures& f, const char* key) {
    const auto found = f.find(key);
    return found == f.end() ? 0 : found->second;
}
bool ok(const Figures& f) { return get(f, "ok") != 0; }

namespace {

Figures runJob(const Job& job, const PowerPcRunner& ppc) {
    switch (job.run) {
        case Run::Callgrind: return runUnderCallgrind(job.request, job.outFile);
        case Run::PowerPc: return runUnderQemu(job.request, ppc, job.outFile);
        case Run::Emulated: return runEmulated(job.request, ppc);
        case Run::WholeProcess: return wholeProcessUnderCallgrind(job.argv, job.outFile);
        case Run::PowerPcWholeProcess: return wholeProcessUnderQemu(job.argv, ppc, job.outFile);
        case Run::Native: break;
    }
    return runNative(job.request);
}

// Each worker claims the next index from the shared counter, runs that job and comes back for
// more, so a long job holds up one worker and not the others. No lock is needed: an index is
// handed out once and each result is written to its own element. The list must not grow meanwhile,
// as that could move the elements being written.
void runJobs(std::vector<Job>& jobs, unsigned parallel, const PowerPcRunner& ppc) {
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < std::min<size_t>(parallel, jobs.size()); ++w) {
        workers.emplace_back([&] {
            for (size_t i; (i = next++) < jobs.size();) {
                jobs[i].result = runJob(jobs[i], ppc);
            }
        });
    }
    for (auto& t : workers) t.join();
}

// Seek targets spread over the file in a fixed, unsorted order.
std::vector<uint32_t> seekSeconds(const BenchFile& file) {
    std::vector<uint32_t> s;
    // The modulus keeps each target below seconds - 1 and requires a file longer than one second.
    // For 600 seconds the targets run 17, 148, 279, 410, 541, then 672 % 599 = 73.
    for (uint32_t i = 0; i < kSeeksPerFile; ++i) s.push_back((i * 131 + 17) % (file.seconds - 1));
    return s;
}

CaseRequest request(const char* name, const std::string& cacheDir, const BenchFile& file) {
    CaseRequest r;
    r.name = name;
    r.file = pathOf(cacheDir, file);
    return r;
}

// /cache/a.b.flac gives a.b: only the last extension goes. A path without a slash works too, since
// npos + 1 wraps to 0.
std::string stem(const std::string& path) {
    const std::string base = path.substr(path.rfind('/') + 1);
    return base.substr(0, base.rfind('.'));
}

// Files in the order their callgrind runs should start: the biggest
// first, so that they overlap the small ones.
std::vector<size_t> biggestFirst(const std::vector<BenchFile>& files) {
    std::vector<size_t> order(files.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Size is samples times channels, so 60 minutes of stereo sort before 90 minutes of mono at
    // the same rate.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return files[a].totalSamples() * files[a].format.channels > files[b].totalSamples() * files[b].format.channels;
    });
    return order;
}

class Planner {
public:
    Planner(const ReportOptions& options, Measurements& m) : o_(options), m_(m) {}

    // Both paths on every playback file in one process, interleaved: one
    // untimed run each to warm the page cache and check the output, then
    // the timed runs.
    void time() {
        const auto files = playbackFiles();
        // Sized up front so that entry i belongs to file i; a file the plug-in refuses keeps an
        // empty list, which Table 1 prints as n/a.
        m_.bareTimes.assign(files.size(), {});
        m_.pluginTimes.assign(files.size(), {});
        std::fprintf(stderr, "bench: timing %zu files, %u runs each\n", files.size(), o_.runs);
        for (size_t i = 0; i < files.size(); ++i) {
            m_.bareCheck.push_back(runCase(request("bare-play", o_.cacheDir, files[i])));
            m_.pluginCheck.push_back(runCase(request("plugin-play", o_.cacheDir, files[i])));
        }
        for (unsigned run = 0; run < o_.runs; ++run) {
            for (size_t i = 0; i < files.size(); ++i) {
                m_.bareTimes[i].push_back(get(runCase(request("bare-play", o_.cacheDir, files[i])), "seconds"));
                if (ok(m_.pluginCheck[i]))
                    m_.pluginTimes[i].push_back(
                        get(runCase(request("plugin-play", o_.cacheDir, files[i])), "seconds"));
            }
        }
    }

    // The pool takes jobs from the front of the list, so the order of the calls here is the order
    // in which the runs start. The playback entries land at the file's own index whatever that
    // order is.
    void queueChildren() {
        const auto files = playbackFiles();
        const auto order = biggestFirst(files);
        m_.playback.resize(files.size());
        if (o_.ppc.ready()) {
            m_.powerPc.resize(files.size());
            for (size_t i : order) {
                m_.powerPc[i].plugin = addPowerPc(request("plugin-play", o_.cacheDir, files[i]));
                m_.powerPc[i].bare = addPowerPc(request("bare-play", o_.cacheDir, files[i]));
            }
        }
        queueYardstick();
        const std::string three = pathOf(o_.cacheDir, threeMinuteFile());
        m_.whole = {addWholeProcess("bare-play", {programPath(), "--case", "bare-play", "--file", three}),
                    addWholeProcess("player-play", {programDir() + "/kestrel-player", "play", three})};
        for (size_t i : order) {
            m_.playback[i].plugin = add(request("plugin-play", o_.cacheDir, files[i]), true);
            m_.playback[i].bare = add(request("bare-play", o_.cacheDir, files[i]), true);
        }
        // Position carries the meaning here: entry 0 is the file with a seek table and entry 1 the
        // one without, as the row names of Table 4 assume.
        for (const BenchFile& f : {playbackFiles().front(), noSeekTableFile()}) {
            CaseRequest bare = request("bare-seek", o_.cacheDir, f), plugin = request("plugin-seek", o_.cacheDir, f);
            bare.seconds = plugin.seconds = seekSeconds(f);
            m_.seeks.push_back({add(bare, true), add(plugin, true)});
        }
        for (const BenchFile& f : {shortFile(), pictureFile()})
            m_.examines.push_back({add(request("bare-examine", o_.cacheDir, f), true),
                                   add(request("plugin-examine", o_.cacheDir, f), true)});
        for (const BenchFile& f : {shortFile(), longFile()}) {
            // All runs of the short file come before those of the long one, so run r of file f is
            // entry f * kMemoryRuns + r. They run natively because under callgrind the peak would
            // include valgrind's own memory.
            for (unsigned run = 0; run < kMemoryRuns; ++run)
                m_.memory.push_back({add(request("bare-play", o_.cacheDir, f), false),
                                     add(request("plugin-play", o_.cacheDir, f), false)});
        }
        CaseRequest alloc = request("plugin-alloc", o_.cacheDir, longFile());
        alloc.totalSamples = longFile().totalSamples();
        alloc.blockSize = longFile().blockSize;
        m_.alloc = add(alloc, false);
        // The plain and the gap stream in turn, natively and emulated.
        for (unsigned run = 0; run < o_.runs; ++run) {
            for (size_t s = 0; s < kGapStreams; ++s) {
                const BenchFile f = s == 0 ? plainSilenceFile() : gapStressFile();
                m_.gapRuns[0][s].push_back(add(request("plugin-play", o_.cacheDir, f), false));
                if (o_.ppc.ready()) m_.gapRuns[1][s].push_back(addEmulated(request("plugin-play", o_.cacheDir, f)));
            }
        }
    }

private:
    // Table 6: each file through the five measured paths and the two whole
    // processes, by callgrind on i386 and by the counting plugin on PowerPC.
    void queueYardstick() {
        const auto files = yardstickFiles();
        for (size_t t = 0; t < kTargets; ++t) {
            const bool ppc = t == 1;
            // Leaves the PowerPC list empty, which is how the table knows to print it as not
            // measured.
            if (ppc && !o_.ppc.ready()) continue;
            m_.yardstick[t].resize(files.size());
            for (size_t i : biggestFirst(files)) {
                YardstickJobs& y = m_.yardstick[t][i];
                auto measured = [&](const char* name) {
                    const CaseRequest r = request(name, o_.cacheDir, files[i]);
                    return ppc ? addPowerPc(r) : add(r, true);
                };
                y.reference = measured("reference-play");
                y.referenceFloor = measured("reference-floor-play");
                y.bare = measured("bare-play");
                y.floor = measured("floor-play");
                y.plugin = measured("plugin-play");
                const std::string path = pathOf(o_.cacheDir, files[i]);
                const std::string driver = ppc ? o_.ppc.driver : programPath();
                // The player is taken from the driver's own directory: /x/bench-driver leads to
                // /x/kestrel-player.
                const std::string player = driver.substr(0, driver.rfind('/')) + "/kestrel-player";
                const std::vector<std::string> bareArgv = {driver, "--case", "reference-play", "--file", path};
                const std::vector<std::string> playerArgv = {player, "play", path};
                // Whole-process output files are named from this text alone, so the file's name
                // has to be in it to keep the runs of different files apart.
                const std::string name = files[i].name;
                if (ppc) {
                    y.referenceProcess = y.reference;  // the plugin counts the whole process too
                    y.playerProcess = addPowerPcWholeProcess("player-play." + name, playerArgv);
                } else {
                    y.referenceProcess = addWholeProcess("reference-play." + name, bareArgv);
                    y.playerProcess = addWholeProcess("player-play." + name, playerArgv);
                }
            }
        }
    }

    // Answers an index and not a pointer, because a later push can move the jobs in memory.
    size_t push(Job job) {
        m_.jobs.push_back(std::move(job));
        return m_.jobs.size() - 1;
    }

    size_t add(CaseRequest r, bool callgrind) {
        Job job;
        if (callgrind) {
            job.run = Run::Callgrind;
            job.outFile = o_.outDir + "/callgrind." + r.name + "." + stem(r.file);
        }
        // Moved only after outFile has been built from its name and file.
        job.request = std::move(r);
        return push(std::move(job));
    }

    size_t addPowerPc(CaseRequest r) {
        Job job;
        job.run = Run::PowerPc;
        job.outFile = o_.outDir + "/ppc-insns." + r.name + "." + stem(r.file);
        job.request = std::move(r);
        return push(std::move(job));
    }

    size_t addEmulated(CaseRequest r) {
        Job job;
        job.run = Run::Emulated;
        job.request = std::move(r);
        return push(std::move(job));
    }

    size_t addWholeProcess(const std::string& name, std::vector<std::string> argv) {
        Job job;
        job.run = Run::WholeProcess;
        job.outFile = o_.outDir + "/callgrind.whole." + name;
        job.argv = std::move(argv);
        return push(std::move(job));
    }

    size_t addPowerPcWholeProcess(const std::string& name, std::vector<std::string> argv) {
        Job job;
        job.run = Run::PowerPcWholeProcess;
        job.outFile = o_.outDir + "/ppc-insns.whole." + name;
        job.argv = std::move(argv);
        return push(std::move(job));
    }

    const ReportOptions& o_;
    Measurements& m_;
};

}  // namespace

Measurements measureAll(const ReportOptions& options) {
    Measurements m;
    Planner planner(options, m);
    // Timing finishes before the pool starts, so the timed runs do not share the processor with
    // the children.
    planner.time();
    planner.queueChildren();
    std::fprintf(stderr, "bench: %zu child runs (callgrind, qemu and peak memory), %u at a time\n", m.jobs.size(),
                 options.jobs);
    runJobs(m.jobs, options.jobs, options.ppc);
    return m;
}

}  // namespace bench
