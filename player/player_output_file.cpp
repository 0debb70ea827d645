#include "player/player_output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "player/player_cli.h"
#include "player/player_standard_output.h"

namespace player {

namespace {

namespace fs = std::filesystem;

constexpr int kMostLinks = 40;  // as the kernel follows them

std::string reason() { return std::strerror(errno); }

// The name a chain of symbolic links ends at (`path` itself when it is not
// a link), whether or not a file is there; empty with `why` on a loop.
std::string finalTarget(const std::string& path, std::string& why) {
    fs::path at = path;
    for (int hops = 0; hops <= kMostLinks; ++hops) {
        struct stat status;
        if (::lstat(at.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return at.string();
        std::error_code error;
        const fs::path target = fs::read_symlink(at, error);
        if (error) {
            why = "cannot read the link " + displayPath(path) + ": " + error.message();
            return {};
        }
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    why = "cannot write " + displayPath(path) + ": too many levels of symbolic links";
    return {};
}

// A FIFO or a device: written as it is, never replaced nor removed.
bool writtenDirectly(mode_t mode) { return S_ISFIFO(mode) || S_ISCHR(mode) || S_ISBLK(mode); }

// Where the bytes already written to `fd` began, when they can be
// rewritten: a regular file not opened for appending.
off_t rewritableOffset(int fd) {
    struct stat status;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 || (flags & O_APPEND) != 0) return -1;
    return ::lseek(fd, 0, SEEK_CUR);
}

// "NAME.kestrel-XXXXXX.ext" beside `target`: the file ending stays, so a
// kept partial opens as what it is.
std::string replacementPattern(const std::string& target, size_t& endingSize) {
    const fs::path path = target;
    const std::string ending = path.extension().string();
    endingSize = ending.size();
    return (path.parent_path() / (path.stem().string() + ".kestrel-XXXXXX" + ending)).string();
}

// Gives a replacement the earlier file's owner and group (where the
// player may) and its permissions, in that order: a change of owner
// clears the set-id bits.
void copyOwnership(int fd, const struct stat& earlier) {
    if (::fchown(fd, earlier.st_uid, earlier.st_gid) != 0) (void)!::fchown(fd, static_cast<uid_t>(-1), earlier.st_gid);
    (void)!::fchmod(fd, earlier.st_mode & 07777);
}

// Whether a file of this run could be renamed over `earlier`: in a sticky
// directory only the owner of the file or of the directory (or root) may.
bool mayReplace(const std::string& directory, const struct stat& earlier) {
    struct stat status;
    const uid_t user = ::geteuid();
    return ::stat(directory.c_str(), &status) != 0 || (status.st_mode & S_ISVTX) == 0 || user == 0 ||
           earlier.st_uid == user || status.st_uid == user;
}

}  // namespace

std::unique_ptr<OutputFile> OutputFile::open(const std::string& destination, bool force, std::string& why) {
    std::unique_ptr<OutputFile> out(new OutputFile);
    out->shown_ = destination == "-" ? "standard output" : displayPath(destination);
    bool opened = false;
    struct stat followed;
    if (destination == "-") {
        opened = out->openStandardOutput(why);
    } else if (::stat(destination.c_str(), &followed) == 0 && writtenDirectly(followed.st_mode)) {
        // By the name given: a link through /dev/stdout or /proc/self/fd
        // names a pipe that only the kernel can follow.
        opened = out->openDirect(destination, why);
    } else if (const std::string target = finalTarget(destination, why); !target.empty()) {
        struct stat existing;
        if (::stat(target.c_str(), &existing) != 0) {
            opened = errno == ENOENT ? out->openNew(target, why) : out->refuse("cannot write " + out->shown_, why);
        } else if (writtenDirectly(existing.st_mode)) {
            opened = out->openDirect(target, why);
        } else if (S_ISDIR(existing.st_mode)) {
            why = out->shown_ + " is a directory";
        } else if (!S_ISREG(existing.st_mode)) {
            why = "cannot write " + out->shown_ + ": it is neither a file, a FIFO nor a device";
        } else if (!force) {
            why = out->shown_ + " exists; use -f or --force to overwrite it";
        } else {
            opened = out->openReplacement(target, existing, why);
        }
    }
    return opened ? std::move(out) : nullptr;
}

bool OutputFile::refuse(const std::string& what, std::string& why) const {
    why = what + ": " + reason();
    return false;
}

bool OutputFile::openStandardOutput(std::string& why) {
    const int mode = ::fcntl(STDOUT_FILENO, F_GETFL);
    if (standardOutputWasClosed() || mode < 0) why = "cannot write standard output: it is closed";
    else if ((mode & O_ACCMODE) == O_RDONLY) why = "cannot write standard output: it is open for reading only";
    if (!why.empty()) {
        noteStandardOutputFailureReported();
        return false;
    }
    std::fflush(stdout);
    fd_ = STDOUT_FILENO;
    standardOutput_ = true;
    rewritableFrom_ = rewritableOffset(STDOUT_FILENO);
    return true;
}

bool OutputFile::openNew(const std::string& target, std::string& why) {
    // O_EXCL: a file that appeared meanwhile is not overwritten.
    fd_ = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        if (errno != EEXIST) return refuse("cannot create " + shown_, why);
        why = shown_ + " exists; use -f or --force to overwrite it";
        return false;
    }
    path_ = target;
    created_ = true;
    rewritableFrom_ = 0;
    return true;
}

bool OutputFile::openDirect(const std::string& target, std::string& why) {
    fd_ = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return refuse("cannot write " + shown_, why);
    path_ = target;
    rewritableFrom_ = rewritableOffset(fd_);
    return true;
}

bool OutputFile::openReplacement(const std::string& target, const struct stat& earlier, std::string& why) {
    const std::string parent = fs::path(target).parent_path().string();
    const std::string directory = parent.empty() ? "." : parent;
    if (!mayReplace(directory, earlier)) {
        why = "cannot replace " + shown_ + ": only its owner may replace it in " + displayPath(directory) +
              ", a sticky directory; it is left as it was";
        return false;
    }
    size_t endingSize = 0;
    std::string path = replacementPattern(target, endingSize);
    fd_ = ::mkostemps(path.data(), static_cast<int>(endingSize), O_CLOEXEC);
    if (fd_ < 0) {
        why = "cannot replace " + shown_ + ": no file can be made beside it in " + displayPath(directory) + " (" +
              reason() + "); it is left as it was";
        return false;
    }
    copyOwnership(fd_, earlier);
    path_ = path;
    replaced_ = target;
    created_ = true;
    rewritableFrom_ = 0;
    return true;
}

OutputFile::~OutputFile() {
    close();
    if (removable()) ::unlink(path_.c_str());
}

void OutputFile::close() {
    if (fd_ >= 0 && !standardOutput_) ::close(fd_);
    fd_ = -1;
}

bool OutputFile::commit(std::string& error) {
    const int fd = fd_;
    fd_ = -1;
    if (!standardOutput_ && fd >= 0 && ::close(fd) != 0) {
        error = "cannot write " + shown_ + ": " + reason();
        return false;
    }
    if (!replaced_.empty() && std::rename(path_.c_str(), replaced_.c_str()) != 0) {
        error = "cannot replace " + shown_ + ": " + reason();  // the caller says the earlier file stays
        return false;
    }
    committed_ = true;
    return true;
}

void OutputFile::keep() {
    close();
    kept_ = created_;
}

std::string OutputFile::keptName() const { return replaced_.empty() ? shown_ : displayPath(path_); }

bool OutputFile::discard() {
    close();
    if (!removable()) return false;
    const bool removed = ::unlink(path_.c_str()) == 0;
    created_ = false;
    return removed;
}

}  // namespace player
