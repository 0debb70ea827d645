#include "player/player_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "player/player_cli.h"
#include "player/player_input_spool.h"
#include "player/player_interrupt.h"
#include "player/player_refusal.h"
#include "sim/dos/local_charset.h"

namespace player {

namespace {

bool isFifo(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// A FIFO's copy is called as the FIFO is ("63" for <(...)).
std::string copyName(const std::string& fifo) {
    const std::string name = std::filesystem::path(fifo).filename().string();
    return name.empty() || name == "." || name == ".." ? "fifo" : name;
}

// The files of one run that can be read only once, each copied when its
// turn comes. Standard input is read once, however often "-" is named.
class OnceReadable {
public:
    // The path to hand the plug-in for `name`, or nothing with `why`.
    std::optional<std::string> pathOf(const std::string& name, std::string& why) {
        if (name == "-") return standardInput(why);
        if (!isFifo(name)) return name;
        // Opened without waiting for a writer: the copy waits for one, as
        // it waits for bytes, where it looks for an interruption. (A
        // blocking open would miss a signal that came just before it.)
        const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const int flags = fd < 0 ? -1 : ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            why = "cannot open it: " + std::string(std::strerror(errno));
            if (fd >= 0) ::close(fd);
            return std::nullopt;
        }
        auto copy = spool_.spool(fd, copyName(name), why);
        ::close(fd);
        if (copy) fifoCopy_ = *copy;
        return copy;
    }
    // The stream of `name` is done with: a FIFO's copy goes at once.
    void release() {
        if (!fifoCopy_.empty()) spool_.release(fifoCopy_);
        fifoCopy_.clear();
    }

private:
    std::optional<std::string> standardInput(std::string& why) {
        if (!standardInputRead_) {
            standardInputRead_ = true;
            standardInput_ = spool_.spool(STDIN_FILENO, "standard-input.flac", why);
            if (!standardInput_) standardInputWhy_ = why;
        }
        why = standardInputWhy_;
        return standardInput_;
    }

    InputSpool spool_;
    bool standardInputRead_ = false;
    std::optional<std::string> standardInput_;
    std::string standardInputWhy_;
    std::string fifoCopy_;
};

}  // namespace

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
    OnceReadable onceReadable;
    for (const auto& name : paths) {
        if (interrupted()) break;
        std::string reason;
        const auto path = onceReadable.pathOf(name, reason);
        std::optional<std::string> why;
        if (path) {
            if (*path != name) showPathAs(*path, name);
            why = unreadableReason(*path);
            if (!why && !sim::localTextOf(*path))
                why = "the name cannot be written in the system's character set (ISO-8859-1)";
        } else {
            why = reason;
        }
        if (interrupted()) {
            reportFileError(name, interruptionText());
            noteInterruptionReported();
            break;
        }
        if (why) {
            reportFileError(name, *why);
            if (refused) refused(name, *why);
            status = kExitFailure;
        } else {
            status = std::max(status, action(*session, *path));
        }
        onceReadable.release();
    }
    return status;
}

}  // namespace player
