// The decode loop's rule for each answer of DecodeStream, against a library
// in the simulated system whose DecodeStream answers from a script: the
// answers the plug-in itself never gives (0, above 4096, below -1) can only
// be had this way. Every call goes through the jump table as the plug-in's do.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "abi/byteorder.h"
#include "host/decode_loop.h"
#include "protocol/vector_calls.h"
#include "sim/exec/library_vectors.h"
#include "sim/system_impl.h"

namespace host_test {
namespace {

// Drives host::decodeLoop with a library whose DecodeStream slot is scriptedDecode, which takes
// one answer from a Script per call. Frames are stamped with their call and position, so the sink
// can tell that it gets the right data at the right time. The parameterised test checks one rule
// of the loop per Case, comparing the totals it returns with the script's own count of calls, and
// a last test lets the sink end the run.
struct Script {
    std::vector<int32_t> answers;  // then -1 for ever
    size_t next = 0;
};

// Writes `answer` frames, each the call's number and the frame's, when the
// answer is one of frames.
int32_t scriptedDecode(Script* script, uint32_t, void* destination) {
    const uint32_t call = static_cast<uint32_t>(script->next);
    const int32_t answer = script->next < script->answers.size() ? script->answers[script->next] : -1;
    // Goes on rising after the list is used up, so it counts every call made.
    ++script->next;
    // An answer outside the valid range writes nothing, so 4097 does not run past the caller's
    // buffer.
    if (host::meaningOf(answer) == host::DecodeAnswer::Frames) {
        auto* frames = static_cast<uint8_t*>(destination);
        // The call number fills the upper 16 bits and the frame number the lower: frame 5 of call
        // 2 is 0x00020005.
        for (int32_t i = 0; i < answer; ++i) abi::storeBig32(frames + 4 * i, call << 16 | uint32_t(i));
    }
    return answer;
}

// A booted system with a library whose DecodeStream slot answers `answers`.
struct ScriptedLibrary {
    explicit ScriptedLibrary(std::vector<int32_t> answers)
        : script{std::move(answers)},
          client(sim::buildLibrary(system.impl().exec, "scripted.library", {true, 1, 0},
                                   sim::LibraryVectors().set<host::call::DecodeStream, scriptedDecode>(), &script)) {}

    // The order of these members matters: client's initialiser builds the library in system and
    // hands it the address of script, so both must exist first.
    sim::System system;
    Script script;
    host::PluginClient client;
};

std::vector<int32_t> zeros(size_t n) { return std::vector<int32_t>(n, 0); }

// Joins two scripts, so that a case can put runs of zeros between other answers. The left one is
// taken by value and extended.
std::vector<int32_t> operator+(std::vector<int32_t> a, const std::vector<int32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One script and what the loop must make of it: how it ends, the frames delivered in total and the
// calls made, counting the one that ended it.
struct Case {
    std::string name;
    std::vector<int32_t> answers;
    uint32_t maxCalls;
    host::DecodeEnd end;
    uint64_t frames;
    uint32_t calls;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr uint32_t kAll = host::kUnlimitedCalls;
// The longest run of 0 answers the loop accepts: kWait of them pass, and one more is a stall.
constexpr uint32_t kWait = host::kMaxNothingReadyInARow;

class DecodeLoopRule : public testing::TestWithParam<Case> {};

TEST_P(DecodeLoopRule, EndsAsTheAnswersSay) {
    const Case& c = GetParam();
    ScriptedLibrary library(c.answers);
    Script& script = library.script;
    const host::PluginClient& client = library.client;
    std::vector<uint8_t> buffer(host::MaxFramesPerCall * host::BytesPerFrame);

    // The sink sees each answer's frames as the library wrote them.
    std::vector<int32_t> delivered;
    bool framesAsWritten = true;
    const host::DecodeRun run = host::decodeLoop(
        client, 0x1000, buffer.data(),
        [&](const unsigned char* pcm, uint32_t frames) {
            // scriptedDecode has already moved next on when the sink runs, so the call that wrote
            // these frames is one back.
            const uint32_t call = static_cast<uint32_t>(script.next - 1);
            for (uint32_t i = 0; i < frames; ++i) framesAsWritten &= abi::loadBig32(pcm + 4 * i) == (call << 16 | i);
            delivered.push_back(static_cast<int32_t>(frames));
            return true;
        },
        c.maxCalls);

    EXPECT_EQ(run.end, c.end);
    EXPECT_EQ(run.frames, c.frames);
    EXPECT_EQ(run.calls, c.calls);
    EXPECT_EQ(script.next, c.calls) << "one DecodeStream call per call counted";
    // Once the calls go past the end of the list, the last answer is the script's closing -1.
    EXPECT_EQ(run.lastAnswer, script.next <= c.answers.size() ? c.answers[script.next - 1] : -1);
    EXPECT_TRUE(framesAsWritten);
    std::vector<int32_t> expected;
    // Stops at the calls expected, because answers later in the list are never asked for: {10,
    // 4097, 10, -1} delivers only the first 10.
    for (uint32_t i = 0; i < c.calls && i < c.answers.size(); ++i)
        if (host::meaningOf(c.answers[i]) == host::DecodeAnswer::Frames) expected.push_back(c.answers[i]);
    EXPECT_EQ(delivered, expected);
    EXPECT_EQ(run.ended(), c.end == host::DecodeEnd::End);
    // A run that was stopped is neither ended nor faulty.
    EXPECT_EQ(run.faulty(), c.end == host::DecodeEnd::Stalled || c.end == host::DecodeEnd::Broken);
}

using host::DecodeEnd;
// Frames add up over calls: 4096 + 1 + 100 is 4197 in four calls, the -1 included. In
// FramesStartANewRun the 3 resets the count of zeros, so two runs of kWait pass, and with the 3
// and the -1 they make 2 * kWait + 2 calls.
INSTANTIATE_TEST_SUITE_P(
    Answers, DecodeLoopRule,
    testing::Values(
        Case{"FramesThenEnd", {4096, 1, 100, -1}, kAll, DecodeEnd::End, 4197, 4},
        Case{"EndAtOnce", {-1}, kAll, DecodeEnd::End, 0, 1},
        Case{"NothingReadyIsAskedAgain", {0, 7, 0, 0, 9, -1}, kAll, DecodeEnd::End, 16, 6},
        Case{"WaitsThroughTheLongestRun", zeros(kWait) + std::vector<int32_t>{5, -1}, kAll, DecodeEnd::End, 5,
             kWait + 2},
        Case{"OneZeroMoreIsAStall", zeros(kWait + 1) + std::vector<int32_t>{5, -1}, kAll, DecodeEnd::Stalled, 0,
             kWait + 1},
        Case{"FramesStartANewRun",
             zeros(kWait) + std::vector<int32_t>{3} + zeros(kWait) + std::vector<int32_t>{-1}, kAll,
             DecodeEnd::End, 3, 2 * kWait + 2},
        Case{"AboveTheMostFramesIsBroken", {10, 4097, 10, -1}, kAll, DecodeEnd::Broken, 10, 2},
        Case{"BelowTheEndIsBroken", {10, -2, -1}, kAll, DecodeEnd::Broken, 10, 2},
        Case{"StopsAtTheCallsAllowed", {3, 3, 3, -1}, 2, DecodeEnd::Stopped, 6, 2},
        Case{"ZeroAtTheCallsAllowedIsNoStall", {0}, 1, DecodeEnd::Stopped, 0, 1}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(DecodeLoop, SinkStopsIt) {
    ScriptedLibrary library({4, 4, 4, -1});
    std::vector<uint8_t> buffer(host::MaxFramesPerCall * host::BytesPerFrame);
    uint32_t sinkCalls = 0;
    const host::DecodeRun run = host::decodeLoop(library.client, 0x1000, buffer.data(),
                                                 [&](const unsigned char*, uint32_t) { return ++sinkCalls < 2; });
    EXPECT_EQ(run.end, host::DecodeEnd::Stopped);
    EXPECT_EQ(run.calls, 2u);
    // The sink refuses at its second call, yet the 4 frames handed to it then are counted: 4 + 4.
    EXPECT_EQ(run.frames, 8u);
    EXPECT_EQ(library.script.next, 2u) << "no call after the sink said stop";
}

}  // namespace
}  // namespace host_test
