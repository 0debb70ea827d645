// One stream opened through the plug-in's vectors, closed when it goes
// out of scope, and the loop that pulls its PCM.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/plugin_client.h"
#include "protocol/stream_handle.h"

namespace player {

class PlayerStream {
public:
    // OpenStream with a notification hook in the open tag list (a silent
    // one when `hook` is null): the plug-in decodes the first frame only
    // for a host that passed a hook, and without that frame DecodeStream
    // has nothing to give until a seek. `path` is the host's (UTF-8) name;
    // the system is given it in its own character set. Null when the
    // plug-in refuses or the name cannot be written in that set.
    static std::unique_ptr<PlayerStream> open(const host::PluginClient& client, const std::string& path,
                                              host::NotificationHook* hook);
    ~PlayerStream();
    PlayerStream(const PlayerStream&) = delete;
    PlayerStream& operator=(const PlayerStream&) = delete;

    uint32_t handle() const { return handle_; }
    // The handle's header, read in place.
    const StreamHandle& record() const { return *abi::pointerAt<const StreamHandle>(handle_); }
    const InfoBlock& info() const { return record().info; }
    uint32_t sampleRate() const { return info().sampleRate; }
    uint32_t channels() const { return info().channels; }
    uint32_t durationSeconds() const { return info().duration; }
    uint64_t totalFrames() const { return record().totalSamples; }
    bool decodingError() const { return record().errorFlag != 0; }

    int32_t seek(int32_t seconds) const { return client_.seekStream(handle_, seconds); }
    uint32_t positionSeconds() const { return client_.getAttribute(handle_, host::AttrPosition); }

    // Calls DecodeStream until it answers -1, handing every block of
    // big-endian 16-bit stereo to `sink`; a sink answering false stops
    // the loop. Answers the frames delivered.
    struct Result {
        uint64_t frames = 0;
        bool complete = false;  // ended with -1, not stopped by the sink or a fault
        // What the plug-in did against DecodeStream's rule, in the player's
        // words ("the plug-in stalled: ..."); empty when it kept to it.
        std::string fault;
    };
    using Sink = std::function<bool(const unsigned char* pcm, uint32_t frames)>;
    Result decodeAll(const Sink& sink) const;

private:
    explicit PlayerStream(const host::PluginClient& client) : client_(client) {}
    const host::PluginClient& client_;
    uint32_t handle_ = 0;
    host::NotificationHook silentHook_{nullptr};
};

}  // namespace player
