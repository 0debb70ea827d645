// Draws an about panel's object tree in the terminal: the outline of its
// objects, then the panel itself with the text's alignment and bold
// escapes applied.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/system.h"

namespace player {

struct PanelStyle {
    bool terminalEscapes = false;  // bold and the like as terminal escape sequences
};

// The outline and the drawing of the object at `root`, from the toolkit's
// record of every object.
std::string drawPanel(uint32_t root, const std::vector<sim::MuiObjectInfo>& objects, PanelStyle style);

// One line of text in the toolkit's escapes, laid out `width` columns wide.
std::string layoutTextLine(const std::string& local, size_t width, PanelStyle style);

}  // namespace player
