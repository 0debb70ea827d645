/*
 * Prepares the process once, then gives each input its file, its opened plug-in and its checks.
 * initialise edits libFuzzer's arguments and loads the image. For each input a target makes a
 * ScratchFile and a Host, whose constructor opens the plug-in and whose destructor closes it and
 * has the accounts checked. CheckingHook counts and checks messages as they arrive, and the target
 * compares the count with the handle's texts afterwards. The simulated system is the state that
 * inputs share, and every failed check ends in require.
 */
#include "fuzz/fuzz_host.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "protocol/host_conventions.h"

namespace fuzz {

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

namespace {
// Booted once and never shut down: it outlives every input, and exit needs
// nothing of it.
sim::System& processSystem() {
    static sim::System* const system = new sim::System;
    return *system;
}
}  // namespace

// The static initialiser runs dlopen on the first call alone; later calls only test the handle
// again. Touching processSystem here boots the system now instead of inside the first Host.
void holdImageLoaded() {
    static void* image = [] {
        const std::string path = sim::defaultLibraryDir() + "/" + host::kPluginName;
        // RTLD_NODELETE keeps the image mapped even if a later dlclose drops the last reference.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (handle == nullptr) std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
        return handle;
    }();
    require(image != nullptr, "the image loads");
    processSystem();
}

// The flag's text up to and including '=' is its name, so "-entropic=1" on the command line keeps
// "-entropic=0" out. Otherwise {prog, corpus} becomes {prog, -entropic=0, corpus} with argc 3. The
// vector is static because *argv points into it after the return. argc must be at least 1, as the
// search starts behind the program name.
void addDefaultFlags(int* argc, char*** argv) {
    static const char* const defaults[] = {"-entropic=0"};
    static std::vector<char*> arguments;
    arguments.assign(*argv, *argv + *argc);
    for (const char* flag : defaults) {
        const std::string name(flag, std::strchr(flag, '=') + 1);
        const bool given = std::any_of(arguments.begin() + 1, arguments.end(),
                                       [&](const char* a) { return std::strncmp(a, name.c_str(), name.size()) == 0; });
        if (!given) arguments.insert(arguments.begin() + 1, const_cast<char*>(flag));
    }
    // argv ends with a null pointer that argc does not count.
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size() - 1);
    *argv = arguments.data();
}

void initialise(int* argc, char*** argv) {
    addDefaultFlags(argc, argv);
    holdImageLoaded();
}

// The process id keeps parallel workers in separate directories. path_ is built from directory_,
// so directory_ must stay declared first.
ScratchFile::ScratchFile(const char* name, const uint8_t* data, size_t size)
    : directory_((std::filesystem::temp_directory_path() / ("kestrel-fuzz-" + std::to_string(::getpid())))
                     .string()),
      path_(directory_ + "/" + name) {
    std::filesystem::create_directories(directory_);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    require(fd >= 0, "the scratch file opens");
    size_t written = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. An empty
    // input skips it and leaves an empty file.
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        require(n > 0, "the scratch file is written");
        written += static_cast<size_t>(n);
    }
    ::close(fd);
}

// Removes the whole directory, which all ScratchFiles of the process share, so one must be gone
// before the next is made. The error_code overload reports file-system errors there instead of
// throwing from a destructor.
ScratchFile::~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

namespace {
// Aborts at the first problem, with that problem's own text as the message.
void requireNone(const host::Problems& problems) {
    for (const auto& problem : problems) require(false, problem.c_str());
}
}  // namespace

// The library stays loaded between inputs: its last Close leaves it idle,
// with muimaster.library closed and the open count at 0, as a fresh load.
Host::Host() : host::PluginSession(processSystem()) {
    if (!openPlugin()) require(false, openFailure().c_str());
    // A count above 1 would mean that an earlier open was not balanced by its close.
    require(base()->lib_OpenCnt == 1, "the plug-in has this input as its only opener");
}

// The accounts are checked before the history is dropped, so a problem aborts with the records
// still in place.
Host::~Host() {
    requireNone(closeAndAccount());
    system().forgetHistory();
}

void Host::requireNothingLeft() const { requireNone(leftBehind()); }

namespace {
bool terminatedWithin(const char* field, size_t size) { return std::memchr(field, 0, size) != nullptr; }

// Seven messages come in any case, one more for each of artist and album that is not empty, and
// one more if either is there: 7 with neither, 9 with one, 10 with both.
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

// The callback holds this object's address, so the object must stay where it is while messages can
// arrive.
CheckingHook::CheckingHook() : notification_([this](const host::ReceivedMessage& m) { check(m); }) {}

void CheckingHook::check(const host::ReceivedMessage& message) {
    ++messages_;
    const auto* handle = abi::pointerAt<const StreamHandle>(message.object);
    require(handle != nullptr, "a message names its handle");
    requireTextsTerminated(*handle);
    const uint32_t begin = message.object;
    const uint32_t end = begin + sizeof(StreamHandle);
    // Inside the handle the search for the NUL stops at the handle's end, so the strlen below
    // cannot run past it. Elsewhere only "FLAC" is accepted, whose length must be 5.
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

// Counts from construction or the last reset, so a hook used for a second stream needs a reset
// before it.
void CheckingHook::requireSequenceFor(const StreamHandle& handle) const {
    require(messages_ == expectedMessages(handle), "the notification sequence fits the texts");
}

void CheckingHook::requireSilence() const { require(messages_ == 0, "no notification without a hook"); }

}  // namespace fuzz
