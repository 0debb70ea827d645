// Why a file cannot be played, in plain words, as far as the player can
// tell by looking at the file itself.
#pragma once

#include <optional>
#include <string>

namespace player {

// A reason when the file must not be handed to the plug-in at all:
// missing, unreadable, or not a regular file (a pipe or device could block
// the read forever).
std::optional<std::string> unreadableReason(const std::string& path);

// Why the plug-in refused a readable file: not a FLAC stream, more than
// two channels, damaged metadata, ...
std::string refusalReason(const std::string& path);

}  // namespace player
