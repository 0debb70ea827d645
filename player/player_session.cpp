#include "player/player_session.h"

#include <algorithm>

#include "player/player_cli.h"
#include "player/player_refusal.h"
#include "player/player_standard_input.h"
#include "sim/dos/local_charset.h"

namespace player {

namespace {
constexpr const char* kPluginName = "kestrel";
constexpr uint32_t kPluginVersion = 4;
}  // namespace

std::unique_ptr<PluginSession> PluginSession::open() {
    auto system = std::make_unique<sim::System>(sim::BootConfig{});
    abi::Library* base = system->openLibrary(kPluginName, kPluginVersion);
    if (base == nullptr) {
        std::string why = "cannot open the " + std::string(kPluginName) + " plug-in (version " +
              std::to_string(kPluginVersion) + ") from " + sim::defaultLibraryDir();
        const std::string log = system->debug().text();
        if (!log.empty()) why += ": " + log.substr(0, log.find('\n'));
        reportError(why);
        return nullptr;
    }
    return std::unique_ptr<PluginSession>(new PluginSession(std::move(system), base));
}

PluginSession::PluginSession(std::unique_ptr<sim::System> system, abi::Library* base)
    : system_(std::move(system)), client_(base) {}

std::string PluginSession::idString() const {
    const char* text = client_.base()->lib_IdString.get();
    std::string id = text != nullptr ? text : "";
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
    return id;
}

PluginSession::~PluginSession() { system_->closeLibrary(client_.base()); }

int forEachFile(const std::vector<std::string>& paths, const FileAction& action, const RefusedAction& refused) {
    auto session = PluginSession::open();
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
