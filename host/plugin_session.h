// One host's session with the plug-in: a simulated system (booted for the
// session, or one that outlives it), the library "kestrel" opened by name at
// the version this host was written for, and the accounts that tell, at any
// point and at the end, whether the plug-in gave back all it took and
// misused nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/plugin_client.h"
#include "sim/system.h"

namespace host {

inline constexpr const char* kPluginName = "kestrel";
inline constexpr uint32_t kPluginVersion = 4;

// What the system's accounts hold against the plug-in, one line each.
using Problems = std::vector<std::string>;

class PluginSession {
public:
    // Boots a system of its own.
    explicit PluginSession(sim::BootConfig config = {});
    // Works on `system`, booted from the default library directory, which
    // outlives the session.
    explicit PluginSession(sim::System& system);
    // Closes the plug-in if it is open.
    ~PluginSession();
    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;

    sim::System& system() { return system_; }

    // Opens the plug-in unless it is open; answers whether it is.
    bool openPlugin();
    // Closes it if open (any number of times).
    void closePlugin();
    bool pluginOpen() const { return client_.has_value(); }
    abi::Library* base() const { return client_ ? client_->base() : nullptr; }
    // Requires the plug-in to be open.
    const PluginClient& client() const;

    // Why the plug-in does not open, as one sentence: its name, version and
    // directory, and why when the system shows it: the loader's refusal, an
    // initialisation that declined, or a version below the one asked for.
    std::string openFailure() const;
    // The library's identification text, without its line end, each byte
    // outside printable ASCII shown as \xNN.
    std::string idString() const;

    // Now: task-pooled memory of the calling task alive, files open, misuse
    // of memory, dos handles, semaphores, calls or MUI objects.
    Problems leftBehind() const;
    // Closes the plug-in, then leftBehind() and what only the end shows: an
    // opening of the plug-in or of muimaster.library not closed, MUI objects
    // alive, Forbid still held.
    Problems closeAndAccount();

private:
    std::string openFailureReason() const;

    std::unique_ptr<sim::System> owned_;
    sim::System& system_;
    std::string libraryDir_;
    std::optional<PluginClient> client_;
};

}  // namespace host
