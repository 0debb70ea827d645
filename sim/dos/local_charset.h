// The system's character set is ISO-8859-1; the host's file names and
// comments are UTF-8. dos translates between the two at its boundary.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sim {

// Local text (one byte per character) as UTF-8.
std::string hostTextOf(std::string_view local);

// UTF-8 as local text; nothing when a character is outside ISO-8859-1 or
// the bytes are not UTF-8.
std::optional<std::string> localTextOf(std::string_view utf8);

// UTF-8 as local text, with '?' for what the set cannot hold.
std::string localTextOrSubstitute(std::string_view utf8);

}  // namespace sim
