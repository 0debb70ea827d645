// Texts between the system and the terminal: the system's 8-bit set
// (ISO-8859-1 by default) to UTF-8, terminal-safe display, JSON strings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace player {

// The NUL-terminated text at `address`, at most `limit` bytes long.
std::string boundedText(const char* text, size_t limit);

// Each byte is one ISO-8859-1 character.
std::string latin1ToUtf8(std::string_view local);

// UTF-8 as it came, with every invalid byte replaced by U+FFFD.
std::string validUtf8(std::string_view bytes);

// UTF-8 with control characters shown as '?' so a tag cannot drive the terminal.
std::string terminalSafe(std::string_view utf8);

// A JSON string literal, quotes included, from UTF-8 text.
std::string jsonString(std::string_view utf8);

}  // namespace player
