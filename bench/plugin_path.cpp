/*
 * Plays, seeks and examines files through the plug-in's client on one session, counting the frames
 * and messages that come back. One stream is held at a time: open stores its handle, the decode
 * and seek calls work on it, and close clears it. playAccounted wraps that same sequence and reads
 * the memory counters around and within the decode loop.
 */
#include "bench/plugin_path.h"

#include "bench/process_memory.h"
#include "host/decode_loop.h"
#include "protocol/host_conventions.h"

namespace bench {

// The hook's callback holds this, so the object has to stay at one address while the hook is in
// use.
PluginPath::PluginPath()
    : hook_([this](const host::ReceivedMessage&) { ++messages_; }),
      buffer_(new uint32_t[host::MaxFramesPerCall]) {
    if (session_.openPlugin()) client_ = session_.client();
}

PluginPath::~PluginPath() { close(); }

bool PluginPath::open(const char* path) {
    host::TagList tags;
    tags.add(host::TagHook, hook_.hook());
    frames_ = 0;
    handle_ = client_.openStream(path, tags.items());
    return handle_ != 0;
}

void PluginPath::decodeToEnd() {
    host::decodeLoop(client_, handle_, buffer_.get(), [this](const unsigned char*, uint32_t frames) {
        frames_ += frames;
        return true;
    });
}

bool PluginPath::seekTo(int32_t seconds) { return client_.seekStream(handle_, seconds) >= 0; }

void PluginPath::close() {
    // A handle of 0 means no stream, so the destructor can close again after an explicit close.
    if (handle_) client_.closeStream(handle_);
    handle_ = 0;
}

PlaybackAccount PluginPath::playAccounted(const char* path, uint64_t totalSamples, uint32_t blockSize) {
    sim::Memory& memory = system().memory();
    PlaybackAccount result;
    const uint32_t liveBefore = memory.allTasks().liveAllocations;
    const uint64_t beforeOpen = memory.allocationCount();
    if (!open(path)) return result;
    uint64_t steadyStart = 0, steadyEnd = 0;
    uint32_t call = 0;
    host::decodeLoop(client_, handle_, buffer_.get(), [&](const unsigned char*, uint32_t frames) {
        frames_ += frames;
        const uint64_t now = memory.allocationCount();
        if (call++ == 0) steadyStart = now;
        // The frame now held was decoded in this call; while it and every
        // earlier one are full blocks, nothing needs a new FrameBuffer.
        if (frames_ + blockSize <= totalSamples) steadyEnd = now;
        // For 60 minutes at 44100 Hz this is reached at 2646000 frames, one minute in; the test
        // for 0 keeps the first reading.
        if (result.residentEarlyKib == 0 && frames_ >= totalSamples / 60) result.residentEarlyKib = residentKib();
        return true;
    });
    result.residentAtEndKib = residentKib();
    result.playbackAllocations = memory.allocationCount() - beforeOpen;
    // The counts are unsigned, so the comparison stops a wrap when steadyEnd was not set, as in a
    // stream of a single block.
    result.steadyAllocations = steadyEnd > steadyStart ? steadyEnd - steadyStart : 0;
    close();
    const uint32_t liveAfter = memory.allTasks().liveAllocations;
    result.liveAfterClose = liveAfter > liveBefore ? liveAfter - liveBefore : 0;
    return result;
}

bool PluginPath::examine(const char* path) {
    uint8_t size[4] = {}, length[4] = {}, format[5] = {};
    char artist[128] = {}, title[128] = {}, album[128] = {}, date[128] = {}, comment[80] = {};
    host::TagList tags;
    tags.add(host::QueryFileSize, size)
        .add(host::QueryLength, length)
        .add(host::QueryFormat, format)
        .add(host::QueryArtist, artist)
        .add(host::QueryTitle, title)
        .add(host::QueryAlbum, album)
        .add(host::QueryDate, date)
        .add(host::QueryComment, comment);
    return client_.examineFile(path, tags.items()) == 1;
}

}  // namespace bench
