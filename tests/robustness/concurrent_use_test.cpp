// Concurrent use of one loaded plug-in: player tasks each open the library,
// play, seek and examine streams of their own, while opener tasks open and
// close the library and build its about panel. Every stream must give the
// reference PCM; afterwards every task holds nothing and nobody holds the
// library. Also the program that the valgrind tests run under
// memcheck and helgrind.
#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "host/decode_loop.h"
#include "host/plugin_client.h"
#include "protocol/host_conventions.h"
#include "sim/system.h"
#include "tests/fixtures/fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kPlayers = 4;
constexpr int kRounds = 3;
constexpr int kOpeners = 2;
constexpr int kOpenerCycles = 60;

struct Track {
    std::string path;
    uint32_t rate;
    uint32_t seconds;
    std::vector<uint8_t> reference;
};

// Streams of different shapes: a block size above 4096, mono, a seek table.
std::vector<Track> writeTracks(const kt::TempDir& directory) {
    struct Shape {
        uint32_t rate, channels, seconds, blockSize;
        bool seekTable;
    };
    const Shape shapes[] = {{4000, 2, 3, 1152, true}, {2000, 1, 4, 4608, false}, {3000, 2, 3, 4096, false}};
    std::vector<Track> tracks;
    for (const Shape& shape : shapes) {
        fixtures::FlacSpec spec;
        spec.sampleRate = shape.rate;
        spec.channels = shape.channels;
        spec.frames = uint64_t{shape.seconds} * shape.rate;
        spec.blockSize = shape.blockSize;
        spec.seekTable = shape.seekTable;
        spec.comments = {"TITLE=Track " + std::to_string(tracks.size()), "ARTIST=Band"};
        const std::string path = directory.path("track" + std::to_string(tracks.size()) + ".flac");
        fixtures::writeFlac(path, spec);
        tracks.push_back({path, shape.rate, shape.seconds, fixtures::referencePcm(path)});
    }
    return tracks;
}

// Lets every task start at once. A mutex and a condition variable rather
// than std::barrier, whose atomics helgrind cannot follow.
class StartGate {
public:
    explicit StartGate(int tasks) : waiting_(tasks) {}
    void arriveAndWait() {
        std::unique_lock lock(mutex_);
        if (--waiting_ == 0) opened_.notify_all();
        opened_.wait(lock, [this] { return waiting_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    int waiting_;
};

std::vector<uint8_t> playToEnd(const host::PluginClient& client, uint32_t handle) {
    std::vector<uint8_t> pcm;
    std::vector<uint8_t> buffer(host::MaxFramesPerCall * host::BytesPerFrame);
    const host::DecodeRun run =
        host::decodeLoop(client, handle, buffer.data(), [&pcm](const unsigned char* frames, uint32_t count) {
            pcm.insert(pcm.end(), frames, frames + count * host::BytesPerFrame);
            return true;
        });
    EXPECT_TRUE(run.ended()) << "DecodeStream answered " << run.lastAnswer;
    return pcm;
}

// One player task: per round its own opening of the library, a whole play,
// a play from the middle and an examination.
void player(sim::System& system, const std::vector<Track>& tracks, int index) {
    uint32_t messages = 0;
    host::NotificationHook hook([&](const host::ReceivedMessage&) { ++messages; });
    host::TagList tags;
    tags.add(host::TagHook, hook.hook());

    for (int round = 0; round < kRounds; ++round) {
        const Track& track = tracks[(index + round) % tracks.size()];
        SCOPED_TRACE(track.path);
        abi::Library* base = system.openLibrary("kestrel", 4);
        ASSERT_NE(base, nullptr);
        const host::PluginClient client(base);

        uint32_t handle = client.openStream(track.path.c_str(), tags.items());
        ASSERT_NE(handle, 0u);
        EXPECT_TRUE(playToEnd(client, handle) == track.reference) << "whole play";
        client.closeStream(handle);

        handle = client.openStream(track.path.c_str(), tags.items());
        ASSERT_NE(handle, 0u);
        const int32_t target = static_cast<int32_t>(track.seconds / 2);
        EXPECT_EQ(client.seekStream(handle, target), target);
        const std::vector<uint8_t> fromTarget(track.reference.begin() + target * track.rate * 4,
                                              track.reference.end());
        EXPECT_TRUE(playToEnd(client, handle) == fromTarget) << "play from the middle";
        client.closeStream(handle);

        std::array<uint8_t, 4> length{};
        std::array<char, 128> title{};
        host::TagList queries;
        queries.add(host::QueryLength, length.data()).add(host::QueryTitle, title.data());
        EXPECT_EQ(client.examineFile(track.path.c_str(), queries.items()), 1u);
        EXPECT_EQ(abi::loadBig32(length.data()), track.seconds);
        EXPECT_EQ(std::strncmp(title.data(), "Track ", 6), 0) << title.data();
        system.closeLibrary(base);
    }
    EXPECT_EQ(messages, 2u * kRounds * 9) << "each opening notifies title, artist and the display line";
    EXPECT_EQ(system.memory().currentTask().liveAllocations, 0u) << "player " << index;
}

// One opener task: the library opened and closed again and again, with an
// about panel built and given back while it is open.
void opener(sim::System& system, int index) {
    for (int cycle = 0; cycle < kOpenerCycles; ++cycle) {
        abi::Library* base = system.openLibrary("kestrel", 4);
        ASSERT_NE(base, nullptr);
        const host::PluginClient client(base);
        const uint32_t record = client.aboutPanel(host::PanelCreate, 0);
        ASSERT_NE(record, 0u);
        system.muimaster().dispose(abi::loadBig32(abi::pointerAt<const void>(record)));
        EXPECT_EQ(client.aboutPanel(host::PanelDispose, record), 0u);
        system.closeLibrary(base);
    }
    EXPECT_EQ(system.memory().currentTask().liveAllocations, 0u) << "opener " << index;
}

// Starts `players` tasks running `playerTask` and `openers` running
// `openerTask` at once, and waits for all of them.
void runTogether(int players, const std::function<void(int)>& playerTask, int openers,
                 const std::function<void(int)>& openerTask) {
    StartGate start(players + openers);
    std::vector<std::thread> tasks;
    for (int i = 0; i < players + openers; ++i) {
        tasks.emplace_back([&, i] {
            start.arriveAndWait();
            if (i < players) playerTask(i);
            else openerTask(i - players);
        });
    }
    for (std::thread& task : tasks) task.join();
}

TEST(ConcurrentUse, PlayersAndOpenersShareTheLibrary) {
    kt::TempDir directory;
    const std::vector<Track> tracks = writeTracks(directory);

    sim::BootConfig config;
    // The first opening of muimaster.library waits, breaking Forbid, so
    // other tasks run inside Open meanwhile.
    config.muimasterLoadDelay = std::chrono::milliseconds(5);
    sim::System system(config);

    // With players, openers never see the library idle; alone, their last
    // Close and next Open meet on muiLock too.
    runTogether(kPlayers, [&](int i) { player(system, tracks, i); }, kOpeners, [&](int i) { opener(system, i); });
    runTogether(0, nullptr, 2 * kOpeners, [&](int i) { opener(system, i); });

    abi::Library* loaded = system.findLibrary("kestrel");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->lib_OpenCnt.get(), 0u);
    EXPECT_EQ(system.memory().allTasks().liveAllocations, 0u);
    const auto errors = system.memory().errors();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(system.dos().openFiles(), 0u);
    EXPECT_EQ(system.muimaster().liveObjects(), 0u);
    const sim::LibraryStats mui = system.stats("muimaster.library");
    EXPECT_EQ(mui.opens, mui.closes);
    EXPECT_GE(mui.opens, 2u) << "openers alone must have seen the library idle";
}

}  // namespace
