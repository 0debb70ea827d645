/*
 * Locates files relative to the running executable, read from the /proc/self/exe link, falling
 * back to the current directory.
 */
#include "player/player_paths.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace player {

std::string programDirectory() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    // readlink adds no terminating zero, so the returned length has to bound the string.
    const std::string program(path, static_cast<size_t>(length));
    const size_t slash = program.rfind('/');
    return slash == std::string::npos ? "." : program.substr(0, slash);
}

std::string demoFilePath() {
    const std::string path = programDirectory() + "/../share/kestrel/demo.flac";
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

}  // namespace player
