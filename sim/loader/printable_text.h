// Text taken from an image (its section and symbol names, its library name
// and identification string) made safe to show on a terminal: every byte
// outside printable ASCII becomes \xNN, so that no control sequence of the
// image's reaches whoever reads the line.
#pragma once

#include <string>
#include <string_view>

namespace sim::loader {

std::string printableText(std::string_view text);

}  // namespace sim::loader
