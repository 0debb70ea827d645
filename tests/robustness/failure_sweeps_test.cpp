// Every host call sequence run once per failure point: the Nth allocation
// (or every allocation from the Nth on), the Nth dos call, the Nth MUI
// object creation, for N = 1, 2, ... until a run completes untouched. Each
// run must give the answers the plug-in promises for that failure, and
// afterwards nothing of the plug-in's may be left allocated, open or loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <cstring>
#include <string>
#include <vector>

#include "protocol/host_conventions.h"
#include "protocol/stream_handle.h"
#include "tests/fixtures/fixtures.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr uint32_t kRate = 4000;
constexpr uint32_t kSeconds = 4;
constexpr int32_t kSeekTarget = 2;
constexpr const char* kComment = "a note";

// How the system fails in a sweep.
struct FailureMode {
    const char* name;
    kt::FailureKind kind;
    bool everyLater;
};
constexpr FailureMode kModes[] = {
    {"NthAllocation", kt::FailureKind::Allocation, false},
    {"EveryAllocationFromTheNth", kt::FailureKind::Allocation, true},
    {"NthDosCall", kt::FailureKind::DosCall, false},
    {"NthMuiCreation", kt::FailureKind::MuiCreation, false},
};

bool isPrefix(const std::vector<uint8_t>& part, const std::vector<uint8_t>& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

const StreamHandle& handleAt(uint32_t address) { return *abi::pointerAt<const StreamHandle>(address); }

// A stream with three tags, a seek table and a file comment, written once.
struct Song {
    kt::TempDir directory;
    std::string path = directory.path("sweep.flac");
    std::vector<uint8_t> reference;
    uint32_t size = 0;

    explicit Song(uint32_t bitsPerSample) {
        fixtures::FlacSpec spec;
        spec.bitsPerSample = bitsPerSample;
        spec.sampleRate = kRate;
        spec.frames = kSeconds * kRate;
        spec.blockSize = 1152;
        spec.seekTable = true;
        spec.comments = {"TITLE=Song", "ARTIST=Band", "ALBUM=Hits", "DATE=2008"};
        fixtures::writeFlac(path, spec);
        reference = fixtures::referencePcm(path);
        size = static_cast<uint32_t>(fixtures::readFile(path).size());
        sim::System system;
        if (!system.dos().setComment(path, kComment)) throw std::runtime_error("no file comment");
    }
};

// Made on first use and removed with its directory when the program ends.
const Song& song() {
    static const Song instance(16);
    return instance;
}
// The same at 24 bits: a seek into its frames fetches the whole frame again.
const Song& deepSong() {
    static const Song instance(24);
    return instance;
}

// A tag's text as the handle holds it: the comment's value, or nothing when
// a failure cost that entry. The title then falls back to the file name.
void expectTagOrLost(const char* field, const char* value, const char* lost) {
    EXPECT_TRUE(std::strcmp(field, value) == 0 || std::strcmp(field, lost) == 0) << field;
}

// The messages of one opening: as many as its texts call for, the texts
// they carry being the handle's.
void expectNotifications(const kt::PluginHost& host, const StreamHandle& handle) {
    const bool artist = handle.artist[0] != '\0';
    const bool album = handle.album[0] != '\0';
    const size_t expected = 7 + (artist ? 1 : 0) + (album ? 1 : 0) + (artist || album ? 1 : 0);
    ASSERT_EQ(host.messages().size(), expected);
    const auto& title = host.messages()[6];
    EXPECT_EQ(title.identifier, host::NotifyTitle);
    EXPECT_EQ(title.value, abi::addressOf(handle.title));
    EXPECT_EQ(title.length, std::strlen(handle.title) + 1);
}

// The InfoBlock and tags of a handle that opening answered.
void expectOpened(const kt::PluginHost& host, uint32_t address, const kt::Injection& injection) {
    const StreamHandle& handle = handleAt(address);
    EXPECT_EQ(handle.info.sampleRate.get(), kRate);
    EXPECT_EQ(handle.info.channels.get(), 2u);
    EXPECT_EQ(handle.info.duration.get(), kSeconds);
    expectTagOrLost(handle.title, "Song", "sweep");
    expectTagOrLost(handle.artist, "Band", "");
    expectTagOrLost(handle.album, "Hits", "");
    expectTagOrLost(handle.date, "2008", "");
    expectNotifications(host, handle);
    if (!injection.hit()) {
        EXPECT_STREQ(handle.title, "Song");
        EXPECT_STREQ(handle.artist, "Band");
        EXPECT_EQ(host.messages().size(), 10u);
    }
}

// A refused open: only a failure refuses this file, and the hook heard nothing.
void expectRefused(const kt::PluginHost& host, const kt::Injection& injection) {
    EXPECT_TRUE(injection.hit()) << "a sound file was refused without a failure";
    EXPECT_TRUE(host.messages().empty());
}

// --- the sequences ---

void openPlayToTheEndClose(kt::Injection& injection) {
    kt::PluginHost& host = injection.host;
    const uint32_t handle = host.openStream(song().path);
    if (handle == 0) return expectRefused(host, injection);
    expectOpened(host, handle, injection);
    const kt::Playback played = host.playToEnd(handle);
    EXPECT_TRUE(played.ended) << "a DecodeStream answer outside 1..4096 and -1";
    EXPECT_FALSE(played.overran);
    EXPECT_TRUE(isPrefix(played.pcm, song().reference)) << "delivered PCM that is not the stream's";
    std::vector<uint8_t> buffer(host::MaxFramesPerCall * host::BytesPerFrame);
    EXPECT_EQ(host.client().decodeStream(handle, buffer.data()), -1) << "an ended stream delivered again";
    if (!injection.hit()) {
        EXPECT_TRUE(played.pcm == song().reference);
    }
    host.client().closeStream(handle);
}

// Played to the end after the seek: a seek that answered its second plays
// on from it, one that answered -1 plays what would have played without it
// (here the stream from its start, as far as the failures let it) or
// nothing, never audio from near the target.
void openSeekInTheMiddleClose(kt::Injection& injection, const Song& song) {
    kt::PluginHost& host = injection.host;
    const uint32_t handle = host.openStream(song.path);
    if (handle == 0) return expectRefused(host, injection);
    const int32_t sought = host.client().seekStream(handle, kSeekTarget);
    const uint32_t position = host.client().getAttribute(handle, host::AttrPosition);
    const kt::Playback played = host.playToEnd(handle);
    EXPECT_TRUE(played.ended) << "a DecodeStream answer outside 1..4096 and -1";
    EXPECT_FALSE(played.overran);
    if (sought == kSeekTarget) {
        EXPECT_EQ(position, static_cast<uint32_t>(kSeekTarget));
        EXPECT_FALSE(played.pcm.empty()) << "a successful seek leaves the target frame to deliver";
        const std::vector<uint8_t> fromTarget(song.reference.begin() + kSeekTarget * kRate * 4,
                                              song.reference.end());
        EXPECT_TRUE(isPrefix(played.pcm, fromTarget)) << "the seek did not land on its second";
        if (!injection.hit()) {
            EXPECT_TRUE(played.pcm == fromTarget);
        }
    } else {
        EXPECT_EQ(sought, -1);
        // The target frame may have reached the write callback, which sets
        // the position before its FrameBuffer allocation fails.
        EXPECT_TRUE(position == 0 || position == static_cast<uint32_t>(kSeekTarget)) << position;
        EXPECT_TRUE(injection.hit()) << "a seek inside the stream failed without a failure";
        EXPECT_TRUE(isPrefix(played.pcm, song.reference)) << "a failed seek moved playback";
    }
    host.client().closeStream(handle);
}
void openSeekInTheMiddleClose(kt::Injection& injection) { openSeekInTheMiddleClose(injection, song()); }
void openSeekInTheMiddleOfADeepStreamClose(kt::Injection& injection) {
    openSeekInTheMiddleClose(injection, deepSong());
}

// A fuzz input whose frames overlap: at 24 bits and 500 Hz, the refetch of
// second 1's whole frame writes another frame, so the seek seeks afresh.
// Opened without a hook, nothing plays before a seek: after any failure
// the seek lands (and its frame plays) or answers -1 and nothing plays.
struct OverlappingFrames {
    kt::TempDir directory;
    std::string path = directory.path("overlapping.flac");
    OverlappingFrames() {
        auto bytes = fixtures::readFile(std::string(KESTREL_FUZZ_INPUTS) + "/play/seek-refetch-1291f03a");
        bytes.resize(bytes.size() - 4);  // the play target's control bytes
        fixtures::writeFile(path, bytes);
    }
};
const OverlappingFrames& overlappingFrames() {
    static const OverlappingFrames instance;
    return instance;
}

void openWithoutHookSeekIntoOverlappingFramesClose(kt::Injection& injection) {
    kt::PluginHost& host = injection.host;
    kt::OpenOptions options;
    options.withHook = false;
    const uint32_t handle = host.openStream(overlappingFrames().path, options);
    if (handle == 0) return expectRefused(host, injection);
    const int32_t sought = host.client().seekStream(handle, 1);
    const uint32_t position = host.client().getAttribute(handle, host::AttrPosition);
    const kt::Playback played = host.playToEnd(handle);
    EXPECT_TRUE(played.ended) << "a DecodeStream answer outside 1..4096 and -1";
    EXPECT_FALSE(played.overran);
    if (sought == 1) {
        EXPECT_EQ(position, 1u);
        EXPECT_FALSE(played.pcm.empty()) << "a successful seek leaves the target frame to deliver";
    } else {
        EXPECT_EQ(sought, -1);
        EXPECT_TRUE(injection.hit()) << "the seek failed without a failure";
        EXPECT_TRUE(played.pcm.empty()) << "a failed seek played " << played.frames() << " frames";
    }
    host.client().closeStream(handle);
}

// Query buffers filled with a pattern, so what the plug-in wrote shows.
struct Queries {
    static constexpr uint8_t kFill = 0x5A;
    std::array<std::array<char, 128>, 8> buffers;
    host::TagList list;
    explicit Queries(abi::Hook* hook) {
        list.add(host::TagHook, hook);
        for (uint32_t i = 0; i < buffers.size(); ++i) {
            buffers[i].fill(static_cast<char>(kFill));
            list.add(host::QueryFileSize + i, buffers[i].data());
        }
    }
    const char* text(uint32_t tag) const { return buffers.at(tag - host::QueryFileSize).data(); }
    uint32_t word(uint32_t tag) const { return abi::loadBig32(text(tag)); }
    bool untouched() const {
        return std::all_of(buffers.begin(), buffers.end(), [](const auto& b) {
            return std::all_of(b.begin(), b.end(), [](char c) { return static_cast<uint8_t>(c) == kFill; });
        });
    }
};

void examine(kt::Injection& injection) {
    kt::PluginHost& host = injection.host;
    Queries queries(host.hook());
    const uint32_t answer = host.client().examineFile(song().path.c_str(), queries.list.items());
    if (answer == 0) {
        expectRefused(host, injection);
        EXPECT_TRUE(queries.untouched()) << "a refused file answered queries";
        return;
    }
    ASSERT_EQ(answer, 1u);
    EXPECT_EQ(queries.word(host::QueryFileSize), song().size);
    EXPECT_EQ(queries.word(host::QueryLength), kSeconds);
    EXPECT_STREQ(queries.text(host::QueryFormat), "FLAC");
    EXPECT_STREQ(queries.text(host::QueryComment), kComment);
    expectTagOrLost(queries.text(host::QueryTitle), "Song", "sweep");
    expectTagOrLost(queries.text(host::QueryArtist), "Band", "");
    expectTagOrLost(queries.text(host::QueryAlbum), "Hits", "");
    expectTagOrLost(queries.text(host::QueryDate), "2008", "");
    if (!injection.hit()) {
        EXPECT_STREQ(queries.text(host::QueryTitle), "Song");
        EXPECT_STREQ(queries.text(host::QueryDate), "2008");
        EXPECT_EQ(host.messages().size(), 10u);
    }
}

void aboutPanelCreateDispose(kt::Injection& injection) {
    kt::PluginHost& host = injection.host;
    auto& mui = host.system().muimaster();
    const uint32_t record = host.client().aboutPanel(host::PanelCreate, 0);
    if (record == 0) {
        EXPECT_TRUE(injection.hit()) << "the panel failed without a failure";
        EXPECT_EQ(mui.liveObjects(), 0u) << "a failed panel left objects behind";
        return;
    }
    const uint32_t panel = abi::loadBig32(abi::pointerAt<const void>(record));
    const auto objects = mui.objects();
    const auto group = std::find_if(objects.begin(), objects.end(),
                                    [&](const sim::MuiObjectInfo& o) { return o.address == panel; });
    ASSERT_NE(group, objects.end()) << "the record holds no object of the panel";
    EXPECT_EQ(group->className, "Group.mui");
    EXPECT_EQ(group->children.size(), 3u);
    EXPECT_EQ(mui.liveObjects(), 4u);
    // The host disposes of the panel object and hands the record back.
    mui.dispose(panel);
    EXPECT_EQ(host.client().aboutPanel(host::PanelDispose, record), 0u);
}

// Library opening arms the failure before the plug-in is loaded.
void libraryOpenClose(kt::Injection& injection) {
    kt::PluginHost& host = injection.host;
    if (!host.openPlugin()) {
        EXPECT_TRUE(injection.hit()) << "the library did not open without a failure";
        return;
    }
    EXPECT_EQ(host.base()->lib_OpenCnt.get(), 1u);
    host.closePlugin();
}

// After a library run: the plug-in expunged, every library it opened closed
// as often, and exec's memory back to what the system itself holds.
void expectLibraryGone(kt::PluginHost& host, uint32_t bootAllocMem) {
    sim::System& system = host.system();
    host.closePlugin();
    if (abi::Library* loaded = system.findLibrary("kestrel")) {
        EXPECT_EQ(loaded->lib_OpenCnt.get(), 0u);
        EXPECT_NE(system.removeLibrary(loaded), 0u) << "an idle plug-in did not expunge";
    }
    EXPECT_EQ(system.findLibrary("kestrel"), nullptr);
    for (const char* name : {"dos.library", "intuition.library", "utility.library", "keymap.library",
                             "muimaster.library"}) {
        const sim::LibraryStats stats = system.stats(name);
        EXPECT_EQ(stats.opens, stats.closes) << name << " left open";
    }
    if (abi::Library* mui = system.findLibrary("muimaster.library")) system.removeLibrary(mui);
    EXPECT_EQ(system.memory().liveAllocMem(), bootAllocMem) << "exec memory left allocated";
    EXPECT_FALSE(system.forbidden());
    EXPECT_TRUE(host.nothingLeft());
}

// --- the table ---

struct Sequence {
    const char* name;
    void (*run)(kt::Injection&);
    bool dos;  // makes dos calls (else MUI creations)
    bool meets(kt::FailureKind kind) const {
        return kind == kt::FailureKind::Allocation || (kind == kt::FailureKind::DosCall) == dos;
    }
};
constexpr Sequence kSequences[] = {
    {"OpenPlayToTheEndClose", openPlayToTheEndClose, true},
    {"OpenSeekInTheMiddleClose", openSeekInTheMiddleClose, true},
    {"OpenSeekInTheMiddleOfADeepStreamClose", openSeekInTheMiddleOfADeepStreamClose, true},
    {"OpenWithoutHookSeekIntoOverlappingFramesClose", openWithoutHookSeekIntoOverlappingFramesClose, true},
    {"Examine", examine, true},
    {"AboutPanelCreateDispose", aboutPanelCreateDispose, false},
};

void PrintTo(const Sequence& sequence, std::ostream* out) { *out << sequence.name; }
void PrintTo(const FailureMode& mode, std::ostream* out) { *out << mode.name; }

using SweepCase = std::tuple<Sequence, FailureMode>;

std::string caseName(const testing::TestParamInfo<SweepCase>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

kt::SweepConfig configFor(const FailureMode& mode) {
    kt::SweepConfig config;
    config.kinds = {mode.kind};
    config.everyLater = mode.everyLater;
    return config;
}

class HostSequenceSweep : public testing::TestWithParam<SweepCase> {};

TEST_P(HostSequenceSweep, AnswersAsPromisedAndLeavesNothing) {
    const auto& [sequence, mode] = GetParam();
    song();
    deepSong();
    overlappingFrames();
    const kt::SweepResult result = kt::sweep(configFor(mode), sequence.run);
    // A sequence meets the failures it makes calls for; the others leave
    // its first run untouched.
    if (sequence.meets(mode.kind)) {
        EXPECT_GT(result.runs.at(mode.kind), 1u);
    } else {
        EXPECT_EQ(result.runs.at(mode.kind), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(All, HostSequenceSweep,
                         testing::Combine(testing::ValuesIn(kSequences), testing::ValuesIn(kModes)), caseName);

class LibrarySweep : public testing::TestWithParam<FailureMode> {};

TEST_P(LibrarySweep, OpenCloseAnswersAsPromisedAndLeavesNothing) {
    const FailureMode& mode = GetParam();
    uint32_t bootAllocMem = 0;
    kt::SweepConfig config = configFor(mode);
    config.armBeforeOpeningPlugin = true;
    config.check = [&](kt::PluginHost& host, const kt::Injection&) { expectLibraryGone(host, bootAllocMem); };
    const kt::SweepResult result = kt::sweep(config, [&](kt::Injection& injection) {
        bootAllocMem = injection.host.system().memory().liveAllocMem();
        libraryOpenClose(injection);
    });
    // Only the base's own allocation can fail here: the libraries it opens
    // are the system's, and it neither calls dos nor creates objects.
    EXPECT_EQ(result.runs.at(mode.kind), mode.kind == kt::FailureKind::Allocation ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(All, LibrarySweep, testing::ValuesIn(kModes),
                         [](const testing::TestParamInfo<FailureMode>& info) { return info.param.name; });

}  // namespace
