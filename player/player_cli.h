// What every command shares: exit statuses, usage errors, the one-line
// reports on standard error, and the option scanner.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace player {

constexpr const char* kProgramName = "kestrel-player";
constexpr const char* kPlayerVersion = "1.1";

enum ExitStatus : int { kExitSuccess = 0, kExitFailure = 1, kExitUsage = 2 };

// Thrown while reading the command line; main prints it and exits 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "kestrel-player: FILE: why" on standard error.
void reportFileError(const std::string& path, const std::string& why);
// "kestrel-player: why" on standard error.
void reportError(const std::string& why);

// A path as the terminal may show it.
std::string displayPath(const std::string& path);
// The path as the user named it, unfiltered: "-" for standard input's
// temporary copy, the FIFO's name for a FIFO's.
std::string shownPath(const std::string& path);
// From now on `path` is shown as `shown`.
void showPathAs(const std::string& path, const std::string& shown);

// Scans a command's arguments: options (with or without a value) in any
// position, the rest as operands; "--" ends the options. A long option's
// value may follow it as the next argument or after '=' (--from=10).
class ArgumentScanner {
public:
    explicit ArgumentScanner(std::vector<std::string> args) : args_(std::move(args)) {}
    // The next option or operand; false at the end.
    bool next();
    bool isOption(const char* name) const { return isOption_ && current_ == name; }
    bool atOption() const { return isOption_; }
    const std::string& current() const { return current_; }
    // The value after the current option; a usage error when missing.
    std::string value();
    [[noreturn]] void unknownOption() const;

private:
    std::vector<std::string> args_;
    size_t at_ = 0;
    bool optionsEnded_ = false;
    bool isOption_ = false;
    std::string current_;
    std::optional<std::string> attached_;  // the text after '=' in --name=value
};

}  // namespace player
