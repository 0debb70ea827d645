/*
 * Runs one named measurement on one file, through the bare client or the plug-in, and answers its
 * figures. runCase looks the name up in table(), calls the function found there and adds the peak
 * memory. A case prepares its client first and puts the work under test in the lambda given to
 * measure, so set-up stays out of the seconds. Counters that run on through set-up are read before
 * and after, and the difference is reported. Failures come back as ok 0, with an extra key where a
 * library or the case itself is not there.
 */
#include "bench/cases.h"

#include <functional>

#include "bench/bare_client.h"
#include "bench/measured_region.h"
#include "bench/plugin_path.h"
#include "bench/process_memory.h"
#include "bench/process_times.h"

namespace bench {

namespace {

// The bare client over one build of libFLAC, summing or only counting the
// samples (the decode-only floor).
Figures playBare(const CaseRequest& r, const FlacDecoderApi* flac, BareClient::Samples samples) {
    if (!flac) return {{"ok", 0}, {"no_reference_library", 1}};
    BareClient bare(*flac, samples);
    bool ok = false;
    Figures f;
    // Closing is part of the measured time. A failed open skips the decoding but still reaches
    // close, and the figures below are read from the state after it, so the state has to outlive
    // close.
    f["seconds"] = measure([&] {
        ok = bare.open(r.file.c_str()) && bare.decodeToEnd();
        bare.close();
    });
    f["ok"] = ok;
    f["samples"] = static_cast<double>(bare.state().samples);
    f["checksum"] = bare.state().checksum;
    f["bytes_read"] = static_cast<double>(bare.state().bytesRead);
    return f;
}

Figures barePlay(const CaseRequest& r) { return playBare(r, &projectFlac(), BareClient::Samples::Summed); }
Figures floorPlay(const CaseRequest& r) { return playBare(r, &projectFlac(), BareClient::Samples::Counted); }
// The project's library is passed by address, but referenceFlac() is a pointer that may be null;
// playBare then answers no_reference_library, which tells an absent library from a failed decode.
Figures referencePlay(const CaseRequest& r) { return playBare(r, referenceFlac(), BareClient::Samples::Summed); }
Figures referenceFloorPlay(const CaseRequest& r) {
    return playBare(r, referenceFlac(), BareClient::Samples::Counted);
}

Figures pluginPlay(const CaseRequest& r) {
    PluginPath plugin;
    if (!plugin.ready()) return {{"ok", 0}, {"no_library", 1}};
    bool ok = false;
    // Read once the plug-in is set up, so that bytes_read leaves out what setting it up read.
    const uint64_t readBefore = plugin.system().dos().bytesRead();
    const double cpuBefore = cpuSeconds();
    Figures f;
    f["seconds"] = measure([&] {
        ok = plugin.open(r.file.c_str());
        if (ok) plugin.decodeToEnd();
        plugin.close();
    });
    f["cpu_seconds"] = cpuSeconds() - cpuBefore;
    // An open that succeeds is not enough: no result of decodeToEnd is used here, so clean(),
    // asked after close, has its say as well.
    f["ok"] = ok && plugin.clean();
    f["samples"] = static_cast<double>(plugin.framesDelivered());
    f["messages"] = plugin.messagesReceived();
    f["bytes_read"] = static_cast<double>(plugin.system().dos().bytesRead() - readBefore);
    return f;
}

Figures pluginAlloc(const CaseRequest& r) {
    PluginPath plugin;
    if (!plugin.ready()) return {{"ok", 0}, {"no_library", 1}};
    const PlaybackAccount a = plugin.playAccounted(r.file.c_str(), r.totalSamples, r.blockSize);
    return {{"ok", plugin.framesDelivered() > 0 && plugin.clean()},
            {"samples", static_cast<double>(plugin.framesDelivered())},
            {"steady_allocations", static_cast<double>(a.steadyAllocations)},
            {"playback_allocations", static_cast<double>(a.playbackAllocations)},
            {"live_after_close", a.liveAfterClose},
            {"rss_growth_kib", a.residentAtEndKib - a.residentEarlyKib}};
}

// The examination and seek cases make one unmeasured call first, so that
// what is counted is a call as a running player makes it, without the
// process's first-use costs (lazy symbol binding, locale set-up).
Figures bareExamine(const CaseRequest& r) {
    BareClient bare;
    bare.open(r.file.c_str());
    bare.close();
    bool ok = false;
    Figures f;
    f["seconds"] = measure([&] {
        ok = bare.open(r.file.c_str());
        bare.close();
    });
    f["ok"] = ok;
    f["bytes_read"] = static_cast<double>(bare.state().bytesRead);
    return f;
}

Figures pluginExamine(const CaseRequest& r) {
    PluginPath plugin;
    if (!plugin.ready()) return {{"ok", 0}, {"no_library", 1}};
    plugin.examine(r.file.c_str());
    // Taken after the unmeasured call, whose bytes would otherwise be counted too.
    const uint64_t readBefore = plugin.system().dos().bytesRead();
    bool ok = false;
    Figures f;
    f["seconds"] = measure([&] { ok = plugin.examine(r.file.c_str()); });
    f["ok"] = ok && plugin.clean();
    f["bytes_read"] = static_cast<double>(plugin.system().dos().bytesRead() - readBefore);
    return f;
}

Figures bareSeek(const CaseRequest& r) {
    BareClient bare;
    if (!bare.open(r.file.c_str()) || !bare.seekToSample(bare.state().sampleRate)) return {{"ok", 0}};
    const uint64_t readBefore = bare.state().bytesRead;
    // Held in 64 bits so that s * rate is computed in 64 bits: at 655,350 Hz second 7,000 is
    // sample 4,587,450,000, past the 32-bit limit of 4,294,967,295.
    const uint64_t rate = bare.state().sampleRate;
    uint32_t good = 0;
    Figures f;
    f["seconds"] = measure([&] {
        for (uint32_t s : r.seconds) good += bare.seekToSample(s * rate);
    });
    // Each successful seek added one, so with five targets and one failure good is 4 and ok is 0.
    f["ok"] = good == r.seconds.size();
    f["seeks"] = static_cast<double>(r.seconds.size());
    f["bytes_read"] = static_cast<double>(bare.state().bytesRead - readBefore);
    return f;
}

Figures pluginSeek(const CaseRequest& r) {
    PluginPath plugin;
    if (!plugin.ready()) return {{"ok", 0}, {"no_library", 1}};
    if (!plugin.open(r.file.c_str()) || !plugin.seekTo(1)) return {{"ok", 0}};
    const uint64_t readBefore = plugin.system().dos().bytesRead();
    uint32_t good = 0;
    Figures f;
    f["seconds"] = measure([&] {
        for (uint32_t s : r.seconds) good += plugin.seekTo(static_cast<int32_t>(s));
    });
    f["seeks"] = static_cast<double>(r.seconds.size());
    f["bytes_read"] = static_cast<double>(plugin.system().dos().bytesRead() - readBefore);
    // Closed after the time and bytes are taken but before clean() is asked, so clean() judges the
    // closed plug-in while the cost of closing stays out of the figures.
    plugin.close();
    f["ok"] = good == r.seconds.size() && plugin.clean();
    return f;
}

const std::map<std::string, std::function<Figures(const CaseRequest&)>>& table() {
    static const std::map<std::string, std::function<Figures(const CaseRequest&)>> cases = {
        {"bare-play", barePlay},       {"plugin-play", pluginPlay},       {"plugin-alloc", pluginAlloc},
        {"bare-examine", bareExamine}, {"plugin-examine", pluginExamine}, {"bare-seek", bareSeek},
        {"plugin-seek", pluginSeek},   {"floor-play", floorPlay},         {"reference-play", referencePlay},
        {"reference-floor-play", referenceFloorPlay},
    };
    return cases;
}

}  // namespace

const std::vector<std::string>& caseNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& [name, run] : table()) n.push_back(name);
        return n;
    }();
    return names;
}

Figures runCase(const CaseRequest& request) {
    const auto found = table().find(request.name);
    if (found == table().end()) return {{"ok", 0}, {"unknown_case", 1}};
    Figures f = found->second(request);
    // The peak covers the whole process so far, set-up and earlier cases included, so it describes
    // one case only when that case has a process to itself.
    f["peak_rss_kib"] = peakResidentKib();
    return f;
}

}  // namespace bench
