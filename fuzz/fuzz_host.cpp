#include "fuzz/fuzz_host.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "library/host_conventions.h"

namespace fuzz {

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

void holdImageLoaded() {
    static void* image = [] {
        const std::string path = sim::defaultLibraryDir() + "/kestrel";
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (handle == nullptr) std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
        return handle;
    }();
    require(image != nullptr, "the image loads");
}

ScratchFile::ScratchFile(const char* name, const uint8_t* data, size_t size)
    : directory_((std::filesystem::temp_directory_path() / ("kestrel-fuzz-" + std::to_string(::getpid())))
                     .string()),
      path_(directory_ + "/" + name) {
    std::filesystem::create_directories(directory_);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    require(fd >= 0, "the scratch file opens");
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        require(n > 0, "the scratch file is written");
        written += static_cast<size_t>(n);
    }
    ::close(fd);
}

ScratchFile::~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

Host::Host() : client_(system_.openLibrary("kestrel", 4)) {
    require(client_.base() != nullptr, "the plug-in opens");
}

Host::~Host() {
    system_.closeLibrary(client_.base());
    require(system_.stats("kestrel").opens == system_.stats("kestrel").closes, "the library is closed");
}

void Host::requireNothingLeft() {
    require(system_.memory().currentTask().liveAllocations == 0, "no task-pooled memory left");
    require(system_.dos().openFiles() == 0, "no file left open");
    const auto errors = system_.memory().errors();
    if (!errors.empty()) std::fprintf(stderr, "memory misuse: %s\n", errors.front().c_str());
    require(errors.empty(), "no misuse of memory");
    const auto callErrors = system_.callErrors();
    if (!callErrors.empty()) std::fprintf(stderr, "call misuse: %s\n", callErrors.front().c_str());
    require(callErrors.empty(), "no misuse of calls");
}

namespace {
bool terminatedWithin(const char* field, size_t size) { return std::memchr(field, 0, size) != nullptr; }

uint32_t expectedMessages(const StreamHandle& handle) {
    const bool artist = handle.artist[0] != '\0';
    const bool album = handle.album[0] != '\0';
    return 7 + (artist ? 1 : 0) + (album ? 1 : 0) + (artist || album ? 1 : 0);
}
}  // namespace

void requireTextsTerminated(const StreamHandle& handle) {
    require(terminatedWithin(handle.title, sizeof handle.title), "title is terminated in its field");
    require(terminatedWithin(handle.artist, sizeof handle.artist), "artist is terminated in its field");
    require(terminatedWithin(handle.album, sizeof handle.album), "album is terminated in its field");
    require(terminatedWithin(handle.date, sizeof handle.date), "date is terminated in its field");
    require(terminatedWithin(handle.displayLine, sizeof handle.displayLine),
            "the display line is terminated in its field");
}

CheckingHook::CheckingHook() : notification_([this](const host::ReceivedMessage& m) { check(m); }) {}

void CheckingHook::check(const host::ReceivedMessage& message) {
    ++messages_;
    const auto* handle = abi::pointerAt<const StreamHandle>(message.object);
    require(handle != nullptr, "a message names its handle");
    requireTextsTerminated(*handle);
    const uint32_t begin = message.object;
    const uint32_t end = begin + sizeof(StreamHandle);
    auto requireText = [&](uint32_t address, uint32_t length) {
        const char* text = abi::pointerAt<const char>(address);
        if (address >= begin && address < end) {
            require(std::memchr(text, 0, end - address) != nullptr, "a text message stays inside the handle");
        } else {
            require(std::strcmp(text, "FLAC") == 0, "a text outside the handle is the format name");
        }
        require(length == std::strlen(text) + 1, "a text's length counts its terminator");
    };
    switch (message.command) {
        case host::CommandFormat: requireText(message.identifier, message.length); break;
        case host::CommandMark: break;
        case host::CommandNotify:
            if (message.identifier == host::NotifyInfoBlock) {
                require(message.value == begin + offsetof(StreamHandle, info), "the InfoBlock is the handle's");
            } else if (message.identifier != host::NotifyHundred) {
                requireText(message.value, message.length);
            }
            break;
        default: require(false, "a known message command");
    }
}

void CheckingHook::requireSequenceFor(const StreamHandle& handle) const {
    require(messages_ == expectedMessages(handle), "the notification sequence fits the texts");
}

void CheckingHook::requireSilence() const { require(messages_ == 0, "no notification without a hook"); }

}  // namespace fuzz
