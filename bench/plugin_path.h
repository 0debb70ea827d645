// The plug-in as a host player drives it: a booted simulated system, the
// library opened by name, and its vectors called through the jump table.
#pragma once

#include <cstdint>
#include <memory>

#include "player/plugin_client.h"
#include "sim/system.h"

namespace bench {

// Allocations the simulated system counted while one stream played.
struct PlaybackAllocations {
    uint64_t steady = 0;    // after the first call, while every frame has the full block size
    uint64_t playback = 0;  // from OpenStream to the last DecodeStream
    uint32_t liveAfterClose = 0;  // task-pooled blocks left behind by the stream
};

class PluginPath {
public:
    PluginPath();
    ~PluginPath();
    PluginPath(const PluginPath&) = delete;
    PluginPath& operator=(const PluginPath&) = delete;

    bool ready() const { return base_ != nullptr; }
    sim::System& system() { return system_; }

    // OpenStream with a notification hook, as a player opens a file to play it.
    bool open(const char* path);
    // DecodeStream until it answers -1.
    void decodeToEnd();
    bool seekTo(int32_t seconds);  // SeekStream
    void close();                  // CloseStream

    // The same, counting the simulated system's allocations along the way.
    PlaybackAllocations playCountingAllocations(const char* path, uint64_t totalSamples, uint32_t blockSize);
    // ExamineFile with every query tag.
    bool examine(const char* path);

    uint64_t framesDelivered() const { return frames_; }
    uint32_t messagesReceived() const { return messages_; }

private:
    int32_t decodeOnce();

    sim::System system_;
    abi::Library* base_ = nullptr;
    host::PluginClient client_{nullptr};
    host::NotificationHook hook_;
    uint32_t handle_ = 0;
    uint64_t frames_ = 0;
    uint32_t messages_ = 0;
    std::unique_ptr<uint32_t[]> buffer_;
};

}  // namespace bench
