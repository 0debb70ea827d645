// One run of the player: a freshly booted simulated system with the
// plug-in opened by name through exec, as a host player opens it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "player/plugin_client.h"
#include "sim/system.h"

namespace player {

class PluginSession {
public:
    // Boots the system and opens "kestrel"; on failure says why on
    // standard error and answers nothing.
    static std::unique_ptr<PluginSession> open();
    ~PluginSession();
    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;

    const host::PluginClient& client() const { return client_; }
    sim::System& system() { return *system_; }
    // The library's identification text, as the plug-in states it.
    std::string idString() const;

private:
    PluginSession(std::unique_ptr<sim::System> system, abi::Library* base);
    std::unique_ptr<sim::System> system_;
    host::PluginClient client_;
};

// Opens a session and hands it each file in turn; a file that is missing
// or not a regular file is reported and passed over, and a bad file does
// not stop the others; "-" is standard input. A name the system's
// character set cannot hold is refused too. Answers the worst exit status.
// `refused` hears of each file passed over, after its line was printed.
using FileAction = std::function<int(PluginSession& session, const std::string& path)>;
using RefusedAction = std::function<void(const std::string& path, const std::string& why)>;
int forEachFile(const std::vector<std::string>& paths, const FileAction& action, const RefusedAction& refused = {});

}  // namespace player
