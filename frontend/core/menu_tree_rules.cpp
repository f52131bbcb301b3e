/*
 * Turns a menu option's kind and text into the icons and label of its tree node, and keeps the
 * state of the one go-to that may be pending. begin_tree_goto sets its node and limits,
 * tree_goto_wants_escape is asked once per wait, and end_tree_goto must be called to make room for
 * the next.
 */
#include "frontend/core/menu_tree_rules.h"

#include <algorithm>
#include <vector>

#include "base/textwin/workstation.h"

namespace quo {

namespace {
tree_goto_state the_goto;

const std::vector<int>& icon_resources()
{
    // The order is the icon index, so an entry put in the middle shifts all later icons. The parts
    // add up to 23 + 31 + 6 + 4 + 20 = 84, which tree_icon_count must match.
    static const std::vector<int> list = [] {
        std::vector<int> l = {138, 137, 140, 135, 136, 139, 141, 142, 144, 143, 145,
                              146, 147, 137, 137, 210, 209, 208, 216, 215, 214, 213, 241};
        for (int id = 243; id <= 273; ++id)
            l.push_back(id);
        for (int id = 275; id <= 280; ++id)
            l.push_back(id);
        for (int id : {284, 286, 288, 289})
            l.push_back(id);
        for (int id = 290; id <= 309; ++id)
            l.push_back(id);
        return l;
    }();
    return list;
}
}  // namespace

tree_node_icons tree_icons_of_kind(int kind)
{
    // An option without an icon is a leaf until a menu opens under it (its
    // first child item gives it the mark): no expand button, and a click
    // chooses it.
    if (kind == 0)
        return {1, 0, false};
    if (kind < 1 || kind > 83)
        return {1, 0, true};
    switch (kind) {
    case 1:
    case 2:
    case 3:
    case 11:
    case 12:
    case 18: return {kind, 0, true};
    case 15: return {kind, 19, true};
    case 16: return {kind, 20, true};
    case 17: return {kind, 21, true};
    default:
        // These ten kinds have their open icons ten places on: 64 opens as 74, 73 as 83, the last
        // index.
        if (kind >= 64 && kind <= 73)
            return {kind, kind + 10, true};
        return {kind, kind, false};
    }
}

int tree_icon_resource(int index)
{
    const std::vector<int>& l = icon_resources();
    return index >= 0 && index < static_cast<int>(l.size()) ? l[static_cast<size_t>(index)] : 0;
}

std::string tree_item_text(const std::string& text)
{
    std::string out;
    // The limit counts characters of the source, dropped '&' included. "Save && E&xit " becomes
    // "Save & Exit".
    const size_t n = std::min<size_t>(text.size(), 299);
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == '&') {
            if (++i >= n)
                break;  // a final '&' ends the text
        }
        out += text[i];
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

std::string tree_root_name(const char* name)
{
    const std::string n = name ? name : "";
    if (n == "zaqmenu" || n == "ZAQMENU")
        return "QUOLAN-Vy";
    return n.substr(0, 59);
}

tree_goto_state& tree_goto() { return the_goto; }
void reset_tree_goto() { the_goto = tree_goto_state{}; }

bool begin_tree_goto(void* node)
{
    if (the_goto.node)
        return false;
    the_goto.node = node;
    the_goto.deadline = timer_now_ms() + tree_goto_ms;
    the_goto.escapes = 0;
    return true;
}

bool tree_goto_wants_escape()
{
    // Answering false changes nothing: the go-to stays pending until end_tree_goto clears it.
    if (!the_goto.node || timer_now_ms() >= the_goto.deadline || the_goto.escapes >= tree_goto_max_escapes)
        return false;
    ++the_goto.escapes;
    return true;
}

void end_tree_goto(bool keep_queue)
{
    // The collapse guard is left as it is; reset_tree_goto is what sets it again.
    if (!keep_queue)
        the_goto.queued = nullptr;
    the_goto.node = nullptr;
    the_goto.deadline = 0;
    the_goto.escapes = 0;
}

}  // namespace quo
