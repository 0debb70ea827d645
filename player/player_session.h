// One run of the player: a host session on a freshly booted simulated
// system with the plug-in opened by name through exec, as a host player
// opens it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/plugin_session.h"

namespace player {

// Boots the system and opens the plug-in; on failure says why on standard
// error and answers nothing.
std::unique_ptr<host::PluginSession> openSession();

// Opens a session and hands it each file in turn; a file that is missing
// or neither a regular file nor a FIFO is reported and passed over, and a
// bad file does not stop the others; "-" is standard input, which like a
// FIFO is copied to a temporary file first. A name the system's character
// set cannot hold is refused too. Answers the worst exit status. `refused`
// hears of each file passed over (by the name given), after its line was
// printed. An interruption ends the loop (see player_interrupt.h).
using FileAction = std::function<int(host::PluginSession& session, const std::string& path)>;
using RefusedAction = std::function<void(const std::string& path, const std::string& why)>;
int forEachFile(const std::vector<std::string>& paths, const FileAction& action, const RefusedAction& refused = {});

}  // namespace player
