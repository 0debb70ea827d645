#include "player/player_input_spool.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "player/player_interrupt.h"

namespace player {

namespace {

constexpr char kStreamMarker[] = "fLaC";
constexpr size_t kMarkerSize = 4;
constexpr size_t kBufferSize = 1 << 16;

constexpr int kPollMilliseconds = 100;

// read(2) that carries on after a signal the player does not stop for, and
// looks at the interruption at least every tenth of a second while it
// waits, so that a signal just before a read cannot be missed.
ssize_t readSome(int fd, char* buffer, size_t size) {
    for (;;) {
        if (interrupted()) {
            errno = EINTR;
            return -1;
        }
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, kPollMilliseconds);
        if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

bool writeAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, size);
        if (put < 0 && errno == EINTR && !interrupted()) continue;
        if (put <= 0) return false;
        bytes += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

// A file descriptor, closed when it goes (or by close()).
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

std::string failure(const char* what) {
    return interrupted() ? interruptionText() : std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

namespace {
// A copy lives in a directory of its own, so that it keeps its stream's
// name (an untagged stream is titled by its file name).
std::string folderOf(const std::string& file) { return file.substr(0, file.rfind('/')); }
}  // namespace

InputSpool::~InputSpool() {
    for (const auto& file : files_) {
        ::unlink(file.c_str());
        ::rmdir(folderOf(file).c_str());
    }
    if (!directory_.empty()) ::rmdir(directory_.c_str());
}

bool InputSpool::makeDirectory(std::string& why) {
    if (!directory_.empty()) return true;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kestrel-player.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        why = failure("cannot make a temporary directory to read it from");
        return false;
    }
    directory_ = pattern;
    return true;
}

std::optional<std::string> InputSpool::spool(int fd, const std::string& name, std::string& why) {
    if (!makeDirectory(why)) return std::nullopt;
    const std::string folder = directory_ + "/" + std::to_string(++copies_);
    if (::mkdir(folder.c_str(), 0700) != 0) {
        why = failure("cannot store it in a temporary file");
        return std::nullopt;
    }
    const std::string path = folder + "/" + name;
    Descriptor out(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0) {
        why = failure("cannot store it in a temporary file");
        ::rmdir(folder.c_str());
        return std::nullopt;
    }
    files_.push_back(path);
    std::vector<char> buffer(kBufferSize);
    size_t head = 0;  // bytes read so far, up to the marker's size
    bool flac = true;
    for (;;) {
        const ssize_t got = readSome(fd, buffer.data(), buffer.size());
        if (got < 0) {
            why = failure("cannot read it");
            release(path);
            return std::nullopt;
        }
        if (got == 0) break;
        const size_t size = static_cast<size_t>(got);
        if (head < kMarkerSize) {
            const size_t compared = std::min(kMarkerSize - head, size);
            flac = flac && std::memcmp(buffer.data(), kStreamMarker + head, compared) == 0;
            head += compared;
        }
        if (!writeAll(out.get(), buffer.data(), size)) {
            why = failure("cannot store it in a temporary file");
            release(path);
            return std::nullopt;
        }
        // What is there already says why the stream is refused.
        if (!flac) break;
    }
    if (!out.close()) {
        why = failure("cannot store it in a temporary file");
        release(path);
        return std::nullopt;
    }
    return path;
}

void InputSpool::release(const std::string& path) {
    const auto at = std::find(files_.begin(), files_.end(), path);
    if (at == files_.end()) return;
    ::unlink(path.c_str());
    ::rmdir(folderOf(path).c_str());
    files_.erase(at);
}

}  // namespace player
