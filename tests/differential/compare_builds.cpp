/*
 * Runs the same bytes and script through both builds and describes the first event whose text
 * differs. Samples take part only as the hash in that text, so a differing frame is decoded again
 * with its samples kept to find the exact one. An environment variable can ask for a planted
 * difference.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/differential/decoder_trace.h"

namespace differential {

bool plantedSampleChange() {
    const char* plant = std::getenv("KESTREL_DIFFERENTIAL_PLANT");
    return plant && std::strcmp(plant, "sample") == 0;
}

namespace {

// Lets a trace that stopped early still be shown beside the longer one.
std::string eventText(const Trace& trace, size_t i) { return i < trace.size() ? trace[i].what : "(the trace ends)"; }

// Where the kept samples of one frame first differ.
std::string firstSampleDifference(const Event& project, const Event& reference) {
    const size_t n = std::min(project.samples.size(), reference.samples.size());
    for (size_t i = 0; i < n; ++i) {
        if (project.samples[i] != reference.samples[i]) {
            // With 4096 samples per channel, index 5000 is sample 904 of the second channel.
            return "\n  first differing sample: " + std::to_string(i) + " of the frame (channels in turn): project " +
                   std::to_string(project.samples[i]) + ", reference " + std::to_string(reference.samples[i]);
        }
    }
    return "";
}

}  // namespace

std::optional<std::string> compareBuilds(const Bytes& bytes, const Script& script, bool plant) {
    const Trace ours = project::trace(bytes, script, {.changeOneSample = plant});
    const Trace theirs = reference::trace(bytes, script);
    size_t i = 0;
    while (i < ours.size() && i < theirs.size() && ours[i].what == theirs[i].what) ++i;
    // Both must have ended: a trace that is only the beginning of the other still differs.
    if (i == ours.size() && i == theirs.size()) return std::nullopt;

    std::string text = "event " + std::to_string(i) + " differs:\n  project:   " + eventText(ours, i) +
                       "\n  reference: " + eventText(theirs, i);
    if (i > 0) text += "\n  after:     " + ours[i - 1].what;
    if (i < ours.size() && i < theirs.size() && ours[i].what.starts_with("frame ")) {
        // The plant is passed again, or the rerun would lose the difference it is meant to locate.
        const Trace ourFrame = project::trace(bytes, script, {.keepSamplesOf = i, .changeOneSample = plant});
        const Trace theirFrame = reference::trace(bytes, script, {.keepSamplesOf = i});
        if (i < ourFrame.size() && i < theirFrame.size()) text += firstSampleDifference(ourFrame[i], theirFrame[i]);
    }
    return text;
}

}  // namespace differential
