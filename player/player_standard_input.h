// A stream read from standard input ("-" as a file name): the plug-in
// opens streams by name, so the bytes go to a file of their own first.
#pragma once

#include <optional>
#include <string>

namespace player {

class SpooledInput {
public:
    SpooledInput() = default;
    ~SpooledInput();
    SpooledInput(const SpooledInput&) = delete;
    SpooledInput& operator=(const SpooledInput&) = delete;

    // Copies standard input to a temporary file; its path, or nothing after
    // saying why on standard error.
    std::optional<std::string> spool();

private:
    std::string directory_;
    std::string path_;
};

}  // namespace player
