// The host side of a test: a session on a freshly booted simulated system,
// a notification hook that keeps every message, and the session's end
// checks as assertions.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/plugin_client.h"
#include "host/plugin_session.h"

namespace kt {

// What playing a stream to its end gave.
struct Playback {
    std::vector<uint8_t> pcm;      // every frame delivered, in order
    std::vector<int32_t> results;  // every answer of frames, then the answer that ended the loop
    bool overran = false;          // some call wrote past the host's 4096-frame buffer
    bool ended = false;            // a call answered -1 (not stopped by the call limit or a fault)
    uint64_t frames() const { return pcm.size() / 4; }
};

struct OpenOptions {
    bool withHook = true;                // pass the collecting hook (tag 0x80080001)
    std::optional<uint32_t> hostValue = {};  // tag 0x80080003
};

class PluginHost : public host::PluginSession {
public:
    // Boots a system; with `openNow` also opens the plug-in and fails the
    // running test when it does not open.
    explicit PluginHost(sim::BootConfig config = {}, bool openNow = true);

    abi::Hook* hook() { return hook_.hook(); }
    const std::vector<host::ReceivedMessage>& messages() const { return messages_; }

    // OpenStream with a tag list built from `options`; the handle or 0.
    uint32_t openStream(const std::string& path, const OpenOptions& options = {});
    // DecodeStream through host::decodeLoop until it answers -1, breaks the
    // loop's rule or `maxCalls` calls were made.
    Playback playToEnd(uint32_t handle, uint32_t maxCalls = 100000);

    // Nothing the session's leftBehind() would name.
    ::testing::AssertionResult nothingLeft() const;
    // Closes the plug-in: nothing the session's closeAndAccount() would name.
    ::testing::AssertionResult closeAndCheck();

private:
    std::vector<host::ReceivedMessage> messages_;
    host::NotificationHook hook_;
};

}  // namespace kt
