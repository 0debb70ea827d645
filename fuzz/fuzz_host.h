// What every fuzz target shares: a freshly booted simulated system per input
// with the plug-in open, the input written to a file on disk, and the checks
// that end the run with an abort when the plug-in breaks a promise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "player/plugin_client.h"
#include "sim/system.h"
#include "stream/stream_handle.h"

namespace fuzz {

// Ends the run (a crash to libFuzzer) when `condition` is false.
void require(bool condition, const char* what);

// Loads the image once for the whole process and keeps it loaded, so its
// coverage counters stay registered with libFuzzer from before the first
// input and are never unmapped when a System unloads it. Call it from
// LLVMFuzzerInitialize.
void holdImageLoaded();

// The bytes as a file in a scratch directory of this process (fuzzing
// workers are processes), removed with the directory afterwards.
class ScratchFile {
public:
    ScratchFile(const char* name, const uint8_t* data, size_t size);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string directory_;
    std::string path_;
};

class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    sim::System& system() { return system_; }
    const host::PluginClient& client() const { return client_; }

    // After the plug-in has released everything of a call sequence: no
    // task-pooled memory of this task, no open file, no misuse of memory.
    void requireNothingLeft();

private:
    sim::System system_;
    host::PluginClient client_;
};

// Every text field of the handle ends with a NUL inside the field.
void requireTextsTerminated(const StreamHandle& handle);

// A hook that checks each message as it comes: texts it points to are
// inside the handle (or the library's format name) and their lengths count
// the text and its terminator.
class CheckingHook {
public:
    CheckingHook();
    abi::Hook* hook() { return notification_.hook(); }
    void reset() { messages_ = 0; }
    // The sequence sent for `handle` had the length its texts call for.
    void requireSequenceFor(const StreamHandle& handle) const;
    // Nothing was sent since the last reset.
    void requireSilence() const;

private:
    void check(const host::ReceivedMessage& message);
    host::NotificationHook notification_;
    uint32_t messages_ = 0;
};

}  // namespace fuzz
