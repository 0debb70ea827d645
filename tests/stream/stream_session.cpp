/*
 * Boots a simulated system with the plug-in open and plays streams on it as a host would. Playing
 * to the end repeats the single decode step, which gathers PCM and answers in one Playback.
 * Streams must be closed before the leftover check, which counts live allocations and open files.
 */
#include "tests/stream/stream_session.h"

#include <unistd.h>

#include <filesystem>

namespace stream_test {

ScratchDirectory::ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-stream-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so it needs the string's own writable buffer.
    const char* made = ::mkdtemp(pattern.data());
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = made;
}

ScratchDirectory::~ScratchDirectory() {
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// client_ is built from system_, so system_ must stay declared first; the hook captures this,
// which ties it to this object's address.
Session::Session(sim::BootConfig config)
    : system_(std::move(config)),
      client_(system_.openLibrary("kestrel", 4)),
      hook_([this](const host::ReceivedMessage&) { ++messages_; }) {
    if (client_.base() == nullptr) throw std::runtime_error("the plug-in does not open");
}

Session::~Session() { system_.closeLibrary(client_.base()); }

uint32_t Session::openWithHook(const std::string& path) {
    host::TagList tags;
    tags.add(host::TagHook, hook_.hook());
    return client_.openStream(path.c_str(), tags.items());
}

uint32_t Session::openWithoutHook(const std::string& path) {
    host::TagList tags;
    return client_.openStream(path.c_str(), tags.items());
}

int32_t Session::decodeInto(uint32_t handle, Playback& playback) {
    std::vector<uint8_t> buffer(host::MaxFramesPerCall * host::BytesPerFrame);
    const int32_t n = client_.decodeStream(handle, buffer.data());
    playback.results.push_back(n);
    // A frame is 4 bytes, so an answer of 512 appends 2048; 0 or -1 appends nothing but is still
    // recorded.
    if (n > 0) playback.pcm.insert(playback.pcm.end(), buffer.begin(), buffer.begin() + n * 4);
    return n;
}

Playback Session::playToEnd(uint32_t handle, size_t maxCalls) {
    Playback playback;
    for (size_t i = 0; i < maxCalls; ++i) {
        const int32_t n = decodeInto(handle, playback);
        if (n < 0) break;
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 4096);
    }
    return playback;
}

void Session::expectNothingLeft() const {
    auto& system = const_cast<sim::System&>(system_);
    EXPECT_EQ(system.memory().currentTask().liveAllocations, 0u);
    EXPECT_EQ(system.dos().openFiles(), 0u);
    // The message is evaluated only on failure, so front() never meets an empty list.
    EXPECT_TRUE(system.memory().errors().empty()) << system.memory().errors().front();
}

std::vector<uint8_t> pcmFrom(const std::vector<uint8_t>& reference, uint64_t first) {
    const uint64_t offset = std::min<uint64_t>(first * host::BytesPerFrame, reference.size());
    return {reference.begin() + static_cast<std::ptrdiff_t>(offset), reference.end()};
}

}  // namespace stream_test
