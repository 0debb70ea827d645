// The loop every host pulls a stream's PCM with, and the one rule it applies
// to each answer of DecodeStream.
#pragma once

#include <cstdint>
#include <limits>

#include "host/plugin_client.h"
#include "protocol/host_conventions.h"

namespace host {

// What an answer of DecodeStream means.
enum class DecodeAnswer {
    Frames,        // 1 to MaxFramesPerCall frames were written
    NothingReady,  // 0: nothing was ready, ask again
    End,           // -1: the stream has ended (until a seek)
    Broken,        // anything else: the plug-in broke its contract
};

constexpr DecodeAnswer meaningOf(int32_t answer) {
    if (answer >= 1 && answer <= static_cast<int32_t>(MaxFramesPerCall)) return DecodeAnswer::Frames;
    if (answer == 0) return DecodeAnswer::NothingReady;
    if (answer == -1) return DecodeAnswer::End;
    return DecodeAnswer::Broken;
}

// The answers of 0 in a row that a loop asks again after; one more is a
// stall. The plug-in decodes in the call itself, so a wait never lasts.
constexpr uint32_t kMaxNothingReadyInARow = 16;

constexpr uint32_t kUnlimitedCalls = std::numeric_limits<uint32_t>::max();

// Why a loop ended.
enum class DecodeEnd {
    End,      // DecodeStream answered -1
    Stopped,  // the sink answered false, or the calls allowed were made
    Stalled,  // more than kMaxNothingReadyInARow answers of 0 in a row
    Broken,   // an answer above MaxFramesPerCall or below -1
};

struct DecodeRun {
    DecodeEnd end = DecodeEnd::Stopped;
    uint64_t frames = 0;     // the frames handed to the sink
    uint32_t calls = 0;      // the DecodeStream calls made
    int32_t lastAnswer = 0;  // the answer of the last call
    bool ended() const { return end == DecodeEnd::End; }
    bool faulty() const { return end == DecodeEnd::Stalled || end == DecodeEnd::Broken; }
};

// Calls DecodeStream on `handle` with `destination` (room for
// MaxFramesPerCall frames) until the stream ends, the plug-in breaks the
// rule above, `sink` answers false or `maxCalls` calls were made. Each answer
// of frames goes to sink(pcm, frames), pcm being `destination`.
template <class Sink>
DecodeRun decodeLoop(const PluginClient& client, uint32_t handle, void* destination, Sink&& sink,
                     uint32_t maxCalls = kUnlimitedCalls) {
    DecodeRun run;
    uint32_t nothingInARow = 0;
    while (run.calls < maxCalls) {
        const int32_t answer = client.decodeStream(handle, destination);
        ++run.calls;
        run.lastAnswer = answer;
        switch (meaningOf(answer)) {
        case DecodeAnswer::Frames:
            nothingInARow = 0;
            run.frames += static_cast<uint32_t>(answer);
            if (!sink(static_cast<const unsigned char*>(destination), static_cast<uint32_t>(answer))) return run;
            break;
        case DecodeAnswer::NothingReady:
            if (++nothingInARow > kMaxNothingReadyInARow) {
                run.end = DecodeEnd::Stalled;
                return run;
            }
            break;
        case DecodeAnswer::End:
            run.end = DecodeEnd::End;
            return run;
        case DecodeAnswer::Broken:
            run.end = DecodeEnd::Broken;
            return run;
        }
    }
    return run;
}

}  // namespace host
