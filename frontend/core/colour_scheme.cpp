/*
 * Keeps the process-wide colour record and moves it to and from the current user's registry. A
 * CColourScheme holds its own copy, so edits to it reach the shared record only through
 * apply_colour_scheme, which a successful read calls itself. Colours travel as text, a table name
 * or a decimal number, and colour_text and parse_colour are each other's inverse. One table of
 * member pointers gives the writer its order and the reader its exact names.
 */
#include "frontend/core/colour_scheme.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "base/warning_box.h"
#include "platform/registry_store.h"

namespace quo {

namespace {
colour_attributes the_colours;

constexpr const char* colour_key = "Software/QUOLAN/Color";

struct named_colour {
    const char* name;
    colorref colour;
};
constexpr named_colour colour_names[] = {
    {"Aqua", 0xFFFF00},   {"Black", 0x000000}, {"Blue", 0xFF0000},   {"Fushia", 0xFF00FF},
    {"Green", 0x008000},  {"Grey", 0x808080},  {"Lime", 0x00FF00},   {"Maroon", 0x000080},
    {"Navy", 0x800000},   {"Olive", 0x008080}, {"Purple", 0x800080}, {"Red", 0x0000FF},
    {"Silver", 0xC0C0C0}, {"Teal", 0x808000},  {"White", 0xFFFFFF},  {"Yellow", 0x00FFFF},
};

// The attributes in the order they are written, with the value names.
struct attribute_slot {
    const char* name;
    // A member pointer, not an address, so the same table works on whichever record it is applied
    // to.
    colour_pair colour_attributes::*pair;
    bool foreground_only;
};
constexpr attribute_slot write_order[] = {
    {"normal", &colour_attributes::normal, false},       {"dim", &colour_attributes::dim, true},
    {"reverse", &colour_attributes::reverse, false},     {"blink", &colour_attributes::blink, false},
    {"button", &colour_attributes::button, false},       {"defbutton", &colour_attributes::defbutton, false},
    {"datacurr", &colour_attributes::datacurr, false},   {"datanorm", &colour_attributes::datanorm, false},
    {"datastatic", &colour_attributes::datastatic, false},
    {"datareview", &colour_attributes::datareview, false},
    {"dataaltrow", &colour_attributes::dataaltrow, false},
};

// The attribute a stored value name sets: the short forms of the first four
// ("rev...", "blink...", "dim...", "norm...") and the exact others.
colour_pair* attribute_named(colour_attributes& a, const std::string& name, bool& foreground_only)
{
    // Names must arrive in lower case. The prefix tests run first, so "norm" and "normal" both set
    // the normal pair. The loop passes over dim, which its prefix has already caught.
    foreground_only = false;
    if (name.compare(0, 3, "rev") == 0)
        return &a.reverse;
    if (name.compare(0, 5, "blink") == 0)
        return &a.blink;
    if (name.compare(0, 3, "dim") == 0) {
        foreground_only = true;
        return &a.dim;
    }
    if (name.compare(0, 4, "norm") == 0)
        return &a.normal;
    for (const attribute_slot& s : write_order)
        if (!s.foreground_only && name == s.name)
            return &(a.*s.pair);
    return nullptr;
}

// A stored pair over the old one: "fg/bg" or "fg\bg"; a background is taken
// only when present, non-empty and different from the foreground.
void read_pair(const std::string& text, colour_pair& pair, bool foreground_only)
{
    // Without a separator substr takes the whole text, so "Navy" alone sets the foreground and
    // leaves the old background.
    const size_t sep = text.find_first_of("/\\");
    pair.fg = parse_colour(text.substr(0, sep).c_str());
    if (sep == std::string::npos || foreground_only)
        return;
    size_t b = sep + 1;
    // Leading blanks must go, because names are compared whole: " Silver" would match none and be
    // read as the number 0, black.
    while (b < text.size() && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    if (b >= text.size())
        return;
    const colorref bg = parse_colour(text.c_str() + b);
    if (bg != pair.fg)
        pair.bg = bg;
}

std::string key_of(const char* name)
{
    // A null or empty name gives the parent key, where the default scheme lives. A scheme "A/B"
    // gets the sub-key "A_B", since a separator left in the name would open another level.
    std::string key = colour_key;
    if (name && *name)
        key += "/" + colour_scheme_key(name);
    return key;
}
}  // namespace

colorref color_from_555(uint16_t code)
{
    // Red is in the high five bits and blue in the low five. 31 is a special case because 31 x 8
    // is only 248. 0xC000 holds red 16, so it gives 128, the colorref 0x000080.
    auto channel = [](int v) { return v == 31 ? 255 : v * 8; };
    return rgb(channel((code >> 10) & 31), channel((code >> 5) & 31), channel(code & 31));
}

uint16_t color_to_555(colorref c)
{
    // The low three bits of each channel are lost: 128 becomes 16 and comes back as 128, but 130
    // also comes back as 128.
    return static_cast<uint16_t>((blue_of(c) >> 3) | (green_of(c) >> 3) << 5 | (red_of(c) >> 3) << 10 | 0x8000);
}

colour_attributes& colours() { return the_colours; }
void reset_colours() { the_colours = colour_attributes{}; }

colorref parse_colour(const char* text)
{
    if (!text)
        return 0;
    for (const named_colour& n : colour_names)
        if (strcasecmp(text, n.name) == 0)
            return n.colour;
    // atoi stops at the first character that is not a digit, so "255" is red while "0xFF" gives 0.
    return static_cast<colorref>(std::atoi(text));
}

std::string colour_text(colorref colour)
{
    for (const named_colour& n : colour_names)
        if (n.colour == colour)
            return n.name;
    // Written as a signed number because parse_colour reads it back with atoi.
    return std::to_string(static_cast<int>(colour));
}

std::string colour_scheme_key(const char* name)
{
    std::string key = name ? name : "";
    for (char& c : key)
        if (c == '/' || c == '\\' || c == '&')
            c = '_';
    return key;
}

void CColourScheme::capture_colour_scheme() { values = the_colours; }
void CColourScheme::apply_colour_scheme() const { the_colours = values; }

int CColourScheme::read_colour_scheme(const char* name)
{
    using namespace platform;
    std::vector<reg_value> stored;
    // Leaves before the record is touched, so a scheme that cannot be listed changes neither it
    // nor the shared colours.
    if (list_registry_values(reg_root::current_user, key_of(name), stored) != 0)
        return 0;
    // Set before the loop, so a scheme stored without this value has the theme on. Pairs that are
    // not stored keep what the record held.
    values.button_theme = true;
    bool has_altrow = false;
    for (const reg_value& v : stored) {
        if (v.type != reg_type::string)
            continue;
        std::string n = v.name;
        // attribute_named compares with lower-case names only.
        for (char& c : n)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (n == "button_theme") {
            // The first letter decides: "yes" and "Y" turn the theme on, an empty text turns it
            // off.
            values.button_theme = !v.text.empty() && (v.text[0] == 'y' || v.text[0] == 'Y');
            continue;
        }
        bool fg_only = false;
        if (colour_pair* p = attribute_named(values, n, fg_only)) {
            read_pair(v.text, *p, fg_only);
            has_altrow |= p == &values.dataaltrow;
        }
    }
    // Done after the loop, when datanorm has its final value whatever order the values came in. A
    // scheme stored without alternate rows paints them like the normal ones.
    if (!has_altrow)
        values.dataaltrow = values.datanorm;
    apply_colour_scheme();
    return 1;
}

int CColourScheme::write_colour_scheme(const char* name) const
{
    using namespace platform;
    // The keys are made one level at a time so that each failure has its
    // own message.
    const struct {
        const char* key;
        const char* message;
    } levels[] = {
        {"SOFTWARE", "Can't create SOFTWARE registry sub key"},
        {"SOFTWARE/QUOLAN", "Can't create QUOLAN registry sub key"},
        {colour_key, "Can't create QUOLAN registry sub key"},
    };
    for (const auto& l : levels)
        if (create_registry_key(reg_root::current_user, l.key) != 0) {
            show_warning_box("QUOLAN", l.message);
            return 0;
        }
    const std::string key = key_of(name);
    // The default scheme needs no further key: its values go straight into the last level made
    // above.
    if (name && *name && create_registry_key(reg_root::current_user, key) != 0) {
        show_warning_box("QUOLAN", "Can't create QUOLAN Color registry sub key");
        return 0;
    }
    for (const attribute_slot& s : write_order) {
        const colour_pair& p = values.*s.pair;
        std::string text = colour_text(p.fg);
        if (!s.foreground_only)
            text += "/" + colour_text(p.bg);
        write_registry_value(reg_root::current_user, key, reg_value{s.name, reg_type::string, text, 0});
    }
    write_registry_value(reg_root::current_user, key,
                         reg_value{"button_theme", reg_type::string, values.button_theme ? "yes" : "no", 0});
    return 1;
}

void CColourScheme::delete_colour_scheme(const char* name)
{
    // Without this test key_of would return the parent key, and the default scheme would be the
    // one deleted.
    if (!name || !*name)
        return;
    platform::delete_registry_key(platform::reg_root::current_user, key_of(name));
}

}  // namespace quo
