// Streams that can be read only once, from the start: standard input ("-"
// as a file name), FIFOs and process substitution. The plug-in opens
// streams by name, so their bytes go to files of their own in a temporary
// directory first. A stream that does not begin with the FLAC marker is
// not copied past its first bytes: they are enough to say what it is.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace player {

class InputSpool {
public:
    InputSpool() = default;
    ~InputSpool();  // removes every file it made, and its directory
    InputSpool(const InputSpool&) = delete;
    InputSpool& operator=(const InputSpool&) = delete;

    // Copies what can be read from `fd` to a new file called `name`; its
    // path, or nothing with `why` (an interruption stops the copy too).
    std::optional<std::string> spool(int fd, const std::string& name, std::string& why);
    // Removes one copy once its stream is done with.
    void release(const std::string& path);

private:
    bool makeDirectory(std::string& why);
    std::string directory_;
    std::vector<std::string> files_;
    unsigned copies_ = 0;
};

}  // namespace player
