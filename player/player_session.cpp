#include "player/player_session.h"

#include <algorithm>

#include "player/player_cli.h"
#include "player/player_refusal.h"
#include "player/player_standard_input.h"
#include "sim/dos/local_charset.h"

namespace player {

std::unique_ptr<host::PluginSession> openSession() {
    auto session = std::make_unique<host::PluginSession>();
    if (session->openPlugin()) return session;
    reportError(session->openFailure());
    return nullptr;
}

int forEachFile(const std::vector<std::string>& paths, const FileAction& action, const RefusedAction& refused) {
    auto session = openSession();
    if (!session) return kExitFailure;
    int status = kExitSuccess;
    SpooledInput standardInput;
    for (const auto& name : paths) {
        std::string path = name;
        if (name == "-") {
            const auto spooled = standardInput.spool();
            if (!spooled) {
                status = kExitFailure;
                continue;
            }
            path = *spooled;
            showPathAs(path, name);
        }
        auto why = unreadableReason(path);
        if (!why && !sim::localTextOf(path)) why = "the name cannot be written in the system's character set (ISO-8859-1)";
        if (why) {
            reportFileError(path, *why);
            if (refused) refused(path, *why);
            status = kExitFailure;
            continue;
        }
        status = std::max(status, action(*session, path));
    }
    return status;
}

}  // namespace player
