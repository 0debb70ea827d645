/*
 * Copies standard input into a file in a fresh temporary directory, so that it can be opened by
 * name, and removes both on destruction. spool records the directory and the file as soon as each
 * exists, so the destructor also cleans up after a copy that failed midway.
 */
#include "player/player_standard_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "player/player_cli.h"

namespace player {

SpooledInput::~SpooledInput() {
    // The file goes first, because rmdir removes only an empty directory.
    if (!path_.empty()) std::remove(path_.c_str());
    if (!directory_.empty()) ::rmdir(directory_.c_str());
}

std::optional<std::string> SpooledInput::spool() {
    if (!path_.empty()) return path_;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kestrel-player.XXXXXX";
    // mkdtemp fills in the X's in place, so it needs a writable, zero-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        reportError("cannot make a temporary directory for standard input: " + std::string(std::strerror(errno)));
        return std::nullopt;
    }
    directory_ = name.data();
    const std::string path = directory_ + "/standard-input.flac";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        reportError("cannot store standard input: " + std::string(std::strerror(errno)));
        return std::nullopt;
    }
    path_ = path;
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), stdin)) > 0;)
        ok = ok && std::fwrite(buffer.data(), 1, got, out) == got;
    ok = !std::ferror(stdin) && ok;
    // fclose writes out what is still buffered, so a full disk may show only here.
    if (std::fclose(out) != 0 || !ok) {
        reportError("cannot store standard input: " + std::string(std::strerror(errno)));
        return std::nullopt;
    }
    return path_;
}

}  // namespace player
