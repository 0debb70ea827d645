/*
 * Opens the plug-in at most once at a time, explains a failed opening from what the system still
 * shows, and collects the system's accounts as lines of text. An empty list of problems means that
 * nothing was found. The final account closes the plug-in before it reads anything, because an
 * open library would itself count as unreturned.
 */
#include "host/plugin_session.h"

#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "abi/offsets.h"
#include "sim/loader/printable_text.h"

namespace host {

namespace {

void addEach(Problems& problems, const char* kind, const std::vector<std::string>& errors) {
    for (const auto& error : errors) problems.push_back(std::string(kind) + " misuse: " + error);
}

void addUnless(Problems& problems, bool condition, std::string what) {
    if (!condition) problems.push_back(std::move(what));
}

constexpr std::string_view kLoaderLine = "simulated loader: ";

// Without a line end, find gives npos and the whole text is returned.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

// system_ refers to the object that owned_ holds, so owned_ must stay declared before it. The
// configuration is passed on without a move because its directory is read again afterwards.
PluginSession::PluginSession(sim::BootConfig config)
    : owned_(std::make_unique<sim::System>(config)),
      system_(*owned_),
      libraryDir_(config.libraryDir.empty() ? sim::defaultLibraryDir() : config.libraryDir) {}

PluginSession::PluginSession(sim::System& system) : system_(system), libraryDir_(sim::defaultLibraryDir()) {}

// Runs before the members are destroyed, so a system owned by the session still exists when the
// library is closed.
PluginSession::~PluginSession() { closePlugin(); }

bool PluginSession::openPlugin() {
    if (!client_) {
        // A null base leaves client_ empty, so a later call tries again.
        if (abi::Library* base = system_.openLibrary(kPluginName, kPluginVersion)) client_.emplace(base);
    }
    return pluginOpen();
}

void PluginSession::closePlugin() {
    if (!client_) return;
    system_.closeLibrary(client_->base());
    // Emptying client_ makes a second close do nothing, which keeps the counts of opens and closes
    // equal.
    client_.reset();
}

const PluginClient& PluginSession::client() const {
    if (!client_) throw std::logic_error("the plug-in is not open");
    return *client_;
}

// Meant for use after openPlugin has answered false; it reads the state left behind and does not
// try again.
std::string PluginSession::openFailure() const {
    std::string why = "cannot open the " + std::string(kPluginName) + " plug-in (version " +
                      std::to_string(kPluginVersion) + ") from " + libraryDir_;
    const std::string reason = openFailureReason();
    return reason.empty() ? why : why + ": " + reason;
}

// What the system shows of the failure: the library listed (it loaded) at
// a version too low, or declining its Open; the loader's refusal; or an
// image that loaded and is not listed, whose initialisation declined. A
// line of the library's own output goes with it; every text is shown
// escaped, since it may be the image's.
std::string PluginSession::openFailureReason() const {
    // A library listed at version 3 gives "its version 3 is below the 4 asked for"; at 4 or above,
    // the version cannot be the reason.
    if (const abi::Library* listed = system_.findLibrary(kPluginName)) {
        const uint32_t version = listed->lib_Version.get();
        if (version < kPluginVersion) {
            return "its version " + std::to_string(version) + " is below the " + std::to_string(kPluginVersion) +
                   " asked for";
        }
        return "its Open declined";
    }
    // Cut before escaping, since an escaped line end would no longer be found.
    const std::string line = sim::loader::printableText(firstLine(system_.debug().text()));
    // rfind from position 0 matches only at the start of the line.
    if (line.rfind(kLoaderLine, 0) == 0) return line;
    std::error_code unknown;
    // The error code keeps exists from throwing; a path that cannot be checked counts as absent.
    // The line may then be empty, and openFailure leaves the reason out.
    if (!std::filesystem::exists(libraryDir_ + "/" + kPluginName, unknown)) return line;
    return line.empty() ? "its initialisation declined" : "its initialisation declined: " + line;
}

std::string PluginSession::idString() const {
    const char* text = client().base()->lib_IdString.get();
    // A missing text becomes an empty string. Line ends come off before the escaping, which would
    // turn them into visible characters.
    std::string id = text != nullptr ? text : "";
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
    return sim::loader::printableText(id);
}

// Changes nothing, so it can be called in mid-session, but a stream that is still open may then
// rightly show up. Memory is counted for the calling task only.
Problems PluginSession::leftBehind() const {
    Problems problems;
    const sim::TaskAccount task = system_.memory().currentTask();
    addUnless(problems, task.liveAllocations == 0,
              std::to_string(task.liveAllocations) + " task-pooled allocations (" + std::to_string(task.liveBytes) +
                  " bytes) alive");
    const uint32_t files = system_.dos().openFiles();
    addUnless(problems, files == 0, std::to_string(files) + " files open");
    addEach(problems, "memory", system_.memory().errors());
    addEach(problems, "dos", system_.dos().errors());
    addEach(problems, "semaphore", system_.semaphoreErrors());
    addEach(problems, "call", system_.callErrors());
    addEach(problems, "MUI", system_.muimaster().errors());
    return problems;
}

Problems PluginSession::closeAndAccount() {
    closePlugin();
    Problems problems = leftBehind();
    for (const char* library : {kPluginName, abi::muimaster::Name}) {
        const sim::LibraryStats stats = system_.stats(library);
        // Compared only after the close: until then the session's own opening leaves opens one
        // ahead of closes.
        addUnless(problems, stats.opens == stats.closes,
                  std::string(library) + " opened " + std::to_string(stats.opens) + " times, closed " +
                      std::to_string(stats.closes));
    }
    const uint32_t objects = system_.muimaster().liveObjects();
    addUnless(problems, objects == 0, std::to_string(objects) + " MUI objects alive");
    addUnless(problems, !system_.forbidden(), "Forbid still held");
    return problems;
}

}  // namespace host
