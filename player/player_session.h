// One run of the player: a freshly booted simulated system with the
// plug-in opened by name through exec, as a host player opens it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "player/plugin_client.h"
#include "sim/system.h"

namespace player {

class PluginSession {
public:
    // Boots the system and opens "kestrel"; on failure answers nothing and
    // sets `why` to a line for the user.
    static std::unique_ptr<PluginSession> open(std::string& why);
    ~PluginSession();
    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;

    const host::PluginClient& client() const { return client_; }
    sim::System& system() { return *system_; }

private:
    PluginSession(std::unique_ptr<sim::System> system, abi::Library* base);
    std::unique_ptr<sim::System> system_;
    host::PluginClient client_;
};

}  // namespace player
