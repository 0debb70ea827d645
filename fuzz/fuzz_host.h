// What every fuzz target shares: one simulated system per process, booted
// before the first input, with the plug-in opened for each input and closed
// after it; the input written to a file on disk; and the checks that end the
// run with an abort when the plug-in breaks a promise. Each input leaves the
// system as it found it, so an input that fails in a long run fails alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/plugin_client.h"
#include "host/plugin_session.h"
#include "protocol/stream_handle.h"

namespace fuzz {

// Ends the run (a crash to libFuzzer) when `condition` is false.
void require(bool condition, const char* what);

// Loads the image once for the whole process and keeps it loaded, so its
// coverage counters stay registered with libFuzzer from before the first
// input and are never unmapped, and boots the process's system. Call it
// from LLVMFuzzerInitialize.
void holdImageLoaded();

// LLVMFuzzerInitialize's arguments with this project's defaults added for
// what the command line does not set: -entropic=0. libFuzzer's entropic
// scheduling keeps a frequency for every coverage feature of every run, and
// over an image with libFLAC inside it that bookkeeping cost more than the
// runs themselves (100 against 299 runs a second, and fewer new inputs
// found per minute).
void addDefaultFlags(int* argc, char*** argv);

// Both of the above, for every target's LLVMFuzzerInitialize.
void initialise(int* argc, char*** argv);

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

// The plug-in opened on the process's system for one input, and closed
// again, with the system's per-input records cleared, when it goes; closing
// requires everything the session accounts for to be in order.
class Host : public host::PluginSession {
public:
    Host();
    ~Host();

    // After the plug-in has released everything of a call sequence: nothing
    // the session's leftBehind() would name.
    void requireNothingLeft() const;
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
