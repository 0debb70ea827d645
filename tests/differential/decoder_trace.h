// Decodes bytes with one build of libFLAC and records everything its
// stream decoder answers: each frame's header and samples, each metadata
// block, each error status, and after each call its result, state and
// position. Two builds given the same bytes and the same script must
// record the same trace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace differential {

enum class Step : uint8_t { UntilEndOfMetadata, Single, UntilEndOfStream, Seek, Skip, Flush, Reset };

// One call on the decoder. A seek's target is the stated total's
// `fraction1024`/1024 plus `offset` (never below 0).
struct Operation {
    Step step = Step::UntilEndOfStream;
    uint32_t fraction1024 = 0;
    int64_t offset = 0;
};

enum class MetadataFilter : uint8_t {
    Default,      // libFLAC's own: STREAMINFO only
    RespondAll,
    IgnoreAll,
    CommentsOnly, // VORBIS_COMMENT and PICTURE, not STREAMINFO
};

// How the decoder is set up and fed, and the calls made on it.
struct Script {
    bool seekable = true;      // seek, tell, length and eof callbacks given
    bool lengthKnown = true;   // the length callback answers (else "unsupported")
    bool md5Checking = true;
    MetadataFilter metadata = MetadataFilter::RespondAll;
    // The most each read hands over, in turn, repeating the list.
    std::vector<uint32_t> readSizes = {65536};
    // Reads that reach this offset of the bytes fail there: with ABORT, or
    // with END_OF_STREAM when readFailureIsEnd.
    std::optional<uint64_t> readFailsAt = {};
    bool readFailureIsEnd = false;
    // The seek callback fails from its call of this number on (0: the first).
    std::optional<uint32_t> seekFailsFrom = {};
    // The write callback aborts at its call of this number.
    std::optional<uint32_t> writeAbortsAt = {};
    std::vector<Operation> operations = {{}};
};

// One thing the decoder did or answered, as text; a frame's samples as a
// hash in the text, and, when asked for, the samples themselves.
struct Event {
    std::string what;
    std::vector<int32_t> samples;  // channel after channel
};
using Trace = std::vector<Event>;

struct TraceOptions {
    // The event whose samples are kept (to find the first sample two
    // traces differ in).
    std::optional<size_t> keepSamplesOf = {};
    // Samples (of all channels) after which the write callback aborts, so
    // a hostile stream of huge blocks of few bytes stays bounded.
    uint64_t sampleBudget = uint64_t(1) << 26;
    // Test-only: changes one decoded sample (the first frame's first, in
    // its lowest bit) before it is recorded, to show a check catching it.
    bool changeOneSample = false;
};

using Bytes = std::vector<uint8_t>;

namespace project {
Trace trace(const Bytes& bytes, const Script& script, const TraceOptions& options = {});
}
namespace reference {
Trace trace(const Bytes& bytes, const Script& script, const TraceOptions& options = {});
}

// Runs both builds; answers nothing when the traces are the same, else a
// description of the first difference (with the first differing sample
// when they differ in a frame's samples). `plant` changes one sample of
// the project's trace (see TraceOptions).
std::optional<std::string> compareBuilds(const Bytes& bytes, const Script& script, bool plant = false);

// A script made from the control bytes of a fuzz input whose stream is
// `streamBytes` long.
Script scriptFromControl(const uint8_t* control, size_t size, uint64_t streamBytes);

// Test-only: whether KESTREL_DIFFERENTIAL_PLANT=sample is in the
// environment, which the test and the fuzz target pass on as `plant` to
// show that they catch a one-sample difference.
bool plantedSampleChange();

}  // namespace differential
