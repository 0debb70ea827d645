// A booted simulated system with the plug-in open, a scratch directory for
// fixture files, and the host's side of playing a stream.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "player/plugin_client.h"
#include "sim/system.h"
#include "stream/stream_handle.h"

namespace stream_test {

class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// What a host collects by calling DecodeStream until it answers -1.
struct Playback {
    std::vector<uint8_t> pcm;
    std::vector<int32_t> results;  // every call's answer, the final -1 included
};

class Session {
public:
    explicit Session(sim::BootConfig config = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    sim::System& system() { return system_; }
    const host::PluginClient& client() const { return client_; }
    abi::Library* base() const { return client_.base(); }

    // OpenStream with a hook that counts its messages, or with no tags.
    uint32_t openWithHook(const std::string& path);
    uint32_t openWithoutHook(const std::string& path);
    uint32_t hookMessages() const { return messages_; }

    // One DecodeStream call, appending what it delivered.
    int32_t decodeInto(uint32_t handle, Playback& playback);
    // Calls DecodeStream until -1 (at most `maxCalls` times).
    Playback playToEnd(uint32_t handle, size_t maxCalls = 1u << 20);

    // Nothing of the task's memory or of dos's files is left over, and the
    // allocator saw no misuse.
    void expectNothingLeft() const;

private:
    sim::System system_;
    host::PluginClient client_;
    host::NotificationHook hook_;
    uint32_t messages_ = 0;
};

inline const StreamHandle& handleAt(uint32_t address) {
    return *abi::pointerAt<const StreamHandle>(address);
}

// The reference PCM from sample `first` on.
std::vector<uint8_t> pcmFrom(const std::vector<uint8_t>& reference, uint64_t first);

}  // namespace stream_test
