// The menu tree's rules that need no toolkit: a node's icons by the kind
// its option gives, the text of an item, the root's name, and the go-to
// that sends the program back up to a menu by Esc keys, one per wait,
// until the menu is reached, ten seconds pass or fifty Esc keys were put.
#pragma once

#include <string>

namespace quo {

// The icons of a node by its kind (the option's picture index, 0 when the
// option names no icon): the kind itself is the icon shown closed;
// open_icon while open; menu_mark when it can open a menu (it shows an
// expand button). Kind 0 shows kind 1's icon without the mark.
struct tree_node_icons {
    int kind = 1;
    int open_icon = 0;
    bool menu_mark = true;
};
tree_node_icons tree_icons_of_kind(int kind);
// The icon resources of the image list, by index (0 to 83).
int tree_icon_resource(int index);
inline constexpr int tree_icon_count = 84;

// An option's text as its item shows it: at most 299 characters, each
// '&' dropped (the character after it kept, so "&&" shows one), a final
// '&' ending the text, trailing blanks cut.
std::string tree_item_text(const std::string& text);
// The root's text: the menu's name, "QUOLAN-Vy" for the development
// menu (zaqmenu), at most 59 characters.
std::string tree_root_name(const char* name);

// The pending go-to of the process: its node (opaque here), deadline and
// the Esc keys put for it; and the collapse guard, which the first collapse
// of a tree item clears (that first collapse, of the root, is refused).
struct tree_goto_state {
    void* node = nullptr;
    void* queued = nullptr;
    long long deadline = 0;
    int escapes = 0;
    bool collapse_guard = true;
};
tree_goto_state& tree_goto();
void reset_tree_goto();
inline constexpr long long tree_goto_ms = 10000;
inline constexpr int tree_goto_max_escapes = 50;
// A go-to to node starts, unless one is pending; true when it started.
bool begin_tree_goto(void* node);
// One wait's step of a pending go-to: true with an Esc to put (counted);
// false when the go-to must end (deadline passed or 50 Esc put) or none is
// pending.
bool tree_goto_wants_escape();
// The go-to ends (its node forgotten; the queued node only when
// keep_queue is false).
void end_tree_goto(bool keep_queue);

}  // namespace quo
