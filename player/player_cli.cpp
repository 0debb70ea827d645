/*
 * Splits a command's arguments into options and operands, and prints the player's errors on
 * standard error. Paths pass through an alias table before display, so a temporary copy appears
 * under the name the user gave. Both reports stay silent once SIGPIPE has been recorded.
 */
#include "player/player_cli.h"

#include <csignal>
#include <cstdio>
#include <map>

#include "player/player_interrupt.h"
#include "player/player_text.h"

namespace player {

namespace {
// A reader that closed the pipe hears nothing more.
bool silenced() { return interruptingSignal() == SIGPIPE; }
}  // namespace

void reportFileError(const std::string& path, const std::string& why) {
    if (silenced()) return;
    std::fprintf(stderr, "%s: %s: %s\n", kProgramName, displayPath(path).c_str(), why.c_str());
}

void reportError(const std::string& why) {
    if (silenced()) return;
    std::fprintf(stderr, "%s: %s\n", kProgramName, why.c_str());
}

namespace {
std::map<std::string, std::string> aliases;  // a spooled copy's path: the name the user gave
}  // namespace

void showPathAs(const std::string& path, const std::string& shown) { aliases[path] = shown; }

std::string shownPath(const std::string& path) {
    const auto alias = aliases.find(path);
    return alias != aliases.end() ? alias->second : path;
}

std::string displayPath(const std::string& path) { return terminalSafe(validUtf8(shownPath(path))); }

bool ArgumentScanner::next() {
    // A value still attached here was never fetched by value(), so the previous option takes none:
    // --name=1 is returned as --name, and the following call throws.
    if (attached_) throw UsageError("option " + displayPath(current_) + " takes no value");
    if (at_ >= args_.size()) return false;
    current_ = args_[at_++];
    if (!optionsEnded_ && current_ == "--") {
        optionsEnded_ = true;
        return next();
    }
    // A lone "-" is an operand, since an option needs a second character.
    isOption_ = !optionsEnded_ && current_.size() > 1 && current_[0] == '-';
    if (const size_t equals = current_.find('='); isOption_ && current_.starts_with("--") && equals != std::string::npos) {
        attached_ = current_.substr(equals + 1);
        current_.resize(equals);
    }
    return true;
}

std::string ArgumentScanner::value() {
    // Emptying attached_ marks the value as used; otherwise the following next() would throw.
    if (attached_) {
        std::string attached = std::move(*attached_);
        attached_.reset();
        return attached;
    }
    if (at_ >= args_.size()) throw UsageError("option " + current_ + " needs a value");
    return args_[at_++];
}

void ArgumentScanner::unknownOption() const { throw UsageError("unknown option " + displayPath(current_)); }

}  // namespace player
