/*
 * Turns a tree of recorded objects, linked by address, into text: an indented outline first, then
 * a bordered box. drawPanel indexes the records in a PanelDrawing, prints the outline, measures
 * the widest text and only then collects the rows, since each is padded to that width. Text stays
 * Latin-1 while it is split and measured, one byte per column, and becomes UTF-8 only on output,
 * so padding comes from column counts and not from string lengths. The tree walks share a depth
 * limit, which also stops them following a cycle of children for ever.
 */
#include "player/player_panel_view.h"

#include <algorithm>
#include <map>
#include <set>

#include "player/player_text.h"

namespace player {

namespace {

constexpr char kEscape = 27;
constexpr size_t kMinimumWidth = 44;
constexpr int kDeepestNesting = 32;

using ObjectMap = std::map<uint32_t, const sim::MuiObjectInfo*>;

enum class Align { Left, Centre, Right };

struct Styled {
    std::string text;     // UTF-8, terminal-safe
    size_t columns = 0;   // one column per local character
};

// Applies the escapes of one line: ESC c/l/r align, ESC b/i/u set a style,
// ESC n returns to normal; any other escape and its letter are dropped.
Styled styleLine(const std::string& local, PanelStyle style, Align& align) {
    Styled out;
    bool styled = false;
    for (size_t i = 0; i < local.size(); ++i) {
        const char c = local[i];
        if (c != kEscape) {
            out.text += terminalSafe(latin1ToUtf8(std::string(1, c)));
            ++out.columns;
            continue;
        }
        // An escape at the very end has no letter to read and is dropped.
        if (++i >= local.size()) break;
        const char code = local[i];
        const char* sequence = nullptr;
        switch (code) {
            case 'c': align = Align::Centre; break;
            case 'l': align = Align::Left; break;
            case 'r': align = Align::Right; break;
            case 'b': sequence = "\033[1m"; break;
            case 'i': sequence = "\033[3m"; break;
            case 'u': sequence = "\033[4m"; break;
            case 'n': sequence = "\033[0m"; break;
            default: break;
        }
        // With terminal escapes off, the style letter has still been consumed, so the columns come
        // out the same either way.
        if (sequence != nullptr && style.terminalEscapes) {
            out.text += sequence;
            styled = code != 'n';
        }
    }
    // Closes a style left open, which would otherwise run on into the padding and the border.
    if (styled) out.text += "\033[0m";
    return out;
}

// Gives one line more than there are newlines: empty text yields one empty line, and "a\n" yields
// "a" and "".
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// Has to skip what styleLine skips, or the measured width would not fit the drawn line: ESC, b, H,
// i counts as 2.
size_t visibleColumns(const std::string& local) {
    size_t columns = 0;
    for (size_t i = 0; i < local.size(); ++i) {
        if (local[i] == kEscape) ++i;
        else ++columns;
    }
    return columns;
}

class PanelDrawing {
public:
    PanelDrawing(const std::vector<sim::MuiObjectInfo>& objects, PanelStyle style) : style_(style) {
        // Stores pointers into the caller's vector, which must outlive this object unchanged. If
        // an address occurs twice, the later record wins.
        for (const auto& object : objects) byAddress_[object.address] = &object;
    }

    void outline(uint32_t address, const std::string& indent, bool last, int depth, std::string& out) const {
        out += indent + (depth == 0 ? "" : (last ? "`-- " : "|-- "));
        const auto* object = find(address);
        if (object == nullptr) {
            out += address == 0 ? "(no object)\n" : "(unknown object)\n";
            return;
        }
        out += object->className;
        if (!object->text.empty()) out += " " + jsonString(latin1ToUtf8(object->text));
        if (object->disposed) out += " (disposed)";
        out += "\n";
        // An object at the limit is still named here, without its children; widthOf and rows leave
        // it out altogether.
        if (depth >= kDeepestNesting) return;
        const std::string inner = depth == 0 ? "" : indent + (last ? "    " : "|   ");
        for (size_t i = 0; i < object->children.size(); ++i)
            outline(object->children[i], inner, i + 1 == object->children.size(), depth + 1, out);
    }

    size_t widthOf(uint32_t address, int depth) const {
        const auto* object = find(address);
        if (object == nullptr || depth >= kDeepestNesting) return 0;
        size_t width = 0;
        // The 4 spare columns become margins: on the widest line, left alignment puts 1 before and
        // 3 after, centring 2 and 2.
        for (const auto& line : splitLines(object->text)) width = std::max(width, visibleColumns(line) + 4);
        for (uint32_t child : object->children) width = std::max(width, widthOf(child, depth + 1));
        return width;
    }

    // A vertical group stacks its children; a rectangle is empty space.
    void rows(uint32_t address, size_t width, int depth, std::vector<std::string>& out) const {
        const auto* object = find(address);
        if (object == nullptr || depth >= kDeepestNesting) return;
        if (object->className == "Rectangle.mui") {
            out.push_back(std::string(width, ' '));
        } else if (object->className == "Text.mui") {
            for (const auto& line : splitLines(object->text)) out.push_back(layoutTextLine(line, width, style_));
        } else if (!object->children.empty()) {
            // Children get the full width, so nesting does not indent anything inside the box.
            for (uint32_t child : object->children) rows(child, width, depth + 1, out);
        } else {
            out.push_back(layoutTextLine("[" + object->className + "]", width, style_));
        }
    }

private:
    const sim::MuiObjectInfo* find(uint32_t address) const {
        const auto it = byAddress_.find(address);
        return it == byAddress_.end() ? nullptr : it->second;
    }
    ObjectMap byAddress_;
    PanelStyle style_;
};

}  // namespace

std::string layoutTextLine(const std::string& local, size_t width, PanelStyle style) {
    Align align = Align::Left;
    const Styled line = styleLine(local, style, align);
    // Text wider than the line is neither cut nor padded. The test also keeps the unsigned
    // subtraction from wrapping.
    const size_t room = width > line.columns ? width - line.columns : 0;
    size_t left = 1;
    if (align == Align::Centre) left = room / 2;
    // Leaves one column free at the right: width 44 with 10 columns of text gives room 34, so 33
    // before and 1 after.
    if (align == Align::Right) left = room > 1 ? room - 1 : 0;
    // The default margin of 1 must shrink when there is no room, or room - left below would wrap
    // to a huge count.
    left = std::min(left, room);
    return std::string(left, ' ') + line.text + std::string(room - left, ' ');
}

std::string drawPanel(uint32_t root, const std::vector<sim::MuiObjectInfo>& objects, PanelStyle style) {
    PanelDrawing drawing(objects, style);
    std::string out;
    drawing.outline(root, "", true, 0, out);
    const size_t width = std::max(kMinimumWidth, drawing.widthOf(root, 0));
    std::vector<std::string> rows;
    drawing.rows(root, width, 0, rows);
    const std::string border = "+" + std::string(width, '-') + "+\n";
    out += "\n" + border;
    for (const auto& row : rows) out += "|" + row + "|\n";
    out += border;
    return out;
}

}  // namespace player
