// The plug-in as a host player drives it: a session on a booted simulated
// system, and its vectors called through the jump table.
#pragma once

#include <cstdint>
#include <memory>

#include "host/plugin_client.h"
#include "host/plugin_session.h"

namespace bench {

// What one stream's playback cost in memory: the simulated system's
// allocation accounts, and this process's resident memory.
struct PlaybackAccount {
    uint64_t steadyAllocations = 0;    // after the first call, while every frame has the full block size
    uint64_t playbackAllocations = 0;  // from OpenStream to the last DecodeStream
    uint32_t liveAfterClose = 0;       // task-pooled blocks left behind by the stream
    double residentEarlyKib = 0;       // once the first 1/60 of the stream has been delivered
    double residentAtEndKib = 0;       // after the last DecodeStream, before CloseStream
};

class PluginPath {
public:
    PluginPath();
    ~PluginPath();

    bool ready() const { return session_.pluginOpen(); }
    sim::System& system() { return session_.system(); }

    // OpenStream with a notification hook, as a player opens a file to play it.
    bool open(const char* path);
    // DecodeStream through host::decodeLoop until it answers -1.
    void decodeToEnd();
    bool seekTo(int32_t seconds);  // SeekStream
    void close();                  // CloseStream

    // Open, play to the end and close, keeping the accounts above.
    PlaybackAccount playAccounted(const char* path, uint64_t totalSamples, uint32_t blockSize);
    // ExamineFile with every query tag.
    bool examine(const char* path);
    // No stream open, and nothing the session's leftBehind() would name.
    bool clean() const { return handle_ == 0 && session_.leftBehind().empty(); }

    uint64_t framesDelivered() const { return frames_; }
    uint32_t messagesReceived() const { return messages_; }

private:
    host::PluginSession session_;
    host::PluginClient client_{nullptr};  // the session's, copied once: the measured calls go straight to it
    host::NotificationHook hook_;
    uint32_t handle_ = 0;
    uint64_t frames_ = 0;
    uint32_t messages_ = 0;
    std::unique_ptr<uint32_t[]> buffer_;
};

}  // namespace bench
