/*
 * Keeps the process's one workstation_settings object and its colour schemes, and fills the
 * settings from registry text. load_registry_settings lists the values of one key and hands each
 * string to apply_setting, which picks by name the parser that writes into the_settings. A font
 * text is laid over the font already there, so set_default_fonts, which replaces both fonts whole,
 * has to run before the registry is read.
 */
#include "frontend/core/workstation_settings.h"

#include <cctype>
#include <cstdlib>

#include "platform/registry_store.h"

namespace quo {

namespace {
workstation_settings the_settings;

constexpr const char* settings_key = "Software/QUOLAN/Settings";
constexpr size_t max_macro_keys = 200;
constexpr size_t max_face = 31;

// Only A to Z change; other bytes stay as they are, whatever the locale.
std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A numeric field of a font_spec: every digit in order, a '-' right at its
// start makes it negative; false when it holds no digit.
bool field_number(const std::string& field, long& out)
{
    long value = 0;
    bool any = false;
    for (char c : field)
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            any = true;
        }
    if (!any)
        return false;
    // Only the first character can make the value negative: "-13" gives -13, "a-5" gives 5 and
    // "1x2" gives 12.
    out = !field.empty() && field[0] == '-' ? -value : value;
    return true;
}

// The macro a value name stands for: "macro_f", "macro_sf", "macro_cf" or
// "macro_csf" and the function key's number 1 to 16, nothing after.
bool macro_name(const std::string& name, int& vk, int& modifier)
{
    const size_t digits = name.find_first_of("0123456789");
    if (digits == std::string::npos)
        return false;
    const std::string head = name.substr(0, digits);
    if (head == "macro_f")
        modifier = 0;
    else if (head == "macro_sf")
        modifier = 1;
    else if (head == "macro_cf")
        modifier = 2;
    else if (head == "macro_csf")
        modifier = 3;
    else
        return false;
    int n = 0;
    for (size_t i = digits; i < name.size(); ++i) {
        // The test of n against 100 ends a long run of digits before n can overflow: n never gets
        // past 1009.
        if (name[i] < '0' || name[i] > '9' || n > 100)
            return false;
        n = n * 10 + (name[i] - '0');
    }
    if (n < 1 || n > 16)
        return false;
    // Virtual key codes of function keys run on from 0x70 for F1, so "macro_cf12" gives modifier 2
    // and vk 0x6F + 12 = 0x7B.
    vk = 0x6F + n;
    return true;
}
}  // namespace

workstation_settings& settings_of_workstation() { return the_settings; }
// Assigned in place, so a reference got from settings_of_workstation stays valid; the macros are
// dropped and the font faces become empty until set_default_fonts runs.
void reset_workstation_settings() { the_settings = workstation_settings{}; }

app_schemes& schemes()
{
    static app_schemes the_schemes;
    return the_schemes;
}

void set_default_fonts(int screen_width)
{
    font_desc& n = the_settings.normal_font;
    // The members go in font_desc's order, with width before weight; a font_spec text has the
    // width last.
    n = font_desc{"Arial", 15, 0, 400, 1, 2};
    font_desc& f = the_settings.fixed_font;
    f = font_desc{"Courier New", 16, 8, 400, 1, 0x31};
    if (screen_width > 0 && screen_width <= 640) {
        n.height = 12;
        f.height = 15;
        f.width = 0;
    }
}

void load_registry_settings()
{
    using namespace platform;
    std::vector<reg_value> values;
    if (list_registry_values(reg_root::current_user, settings_key, values) != 0)
        return;
    for (const reg_value& v : values)
        if (v.type == reg_type::string)
            apply_setting(v.name, v.text);
    app_schemes& s = schemes();
    CColourScheme defaults;
    defaults.read_colour_scheme(nullptr);
    s.default_scheme.capture_colour_scheme();
    s.data_area.capture_colour_scheme();
    s.default_in_force = 1;
}

void apply_setting(const std::string& name_in, const std::string& text)
{
    const std::string name = lower(name_in);
    workstation_settings& s = the_settings;
    int vk = 0, modifier = 0;
    if (name == "font_norm") {
        parse_font_spec(text, s.normal_font);
    } else if (name == "font_fixed") {
        parse_font_spec(text, s.fixed_font);
    } else if (name == "calc_prec") {
        const int16_t p = static_cast<int16_t>(std::atoi(text.c_str()));
        // Out of range means 0, not the nearest limit: "99" stays 99, while "100", "-1" and a text
        // without a leading number all give 0.
        s.calc_prec = p < 0 || p >= 100 ? 0 : p;
    } else if (name == "quolan_vscroll") {
        s.quolan_vscroll = parse_flag(text);
    } else if (name == "copy_progs") {
        s.copy_progs = parse_flag(text);
    } else if (macro_name(name, vk, modifier)) {
        add_key_macro(vk, modifier, text);
    }
}

void parse_font_spec(const std::string& text, font_desc& font)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        fields.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // The split yields at least one field even for an empty text, so fields[0] exists.
    // "Arial,-13,,0,34" sets height -13, charset 0 and pitch_and_family 34, and leaves weight and
    // width alone.
    if (!fields[0].empty())
        font.face = fields[0].substr(0, max_face);
    long n = 0;
    if (fields.size() > 1 && field_number(fields[1], n))
        font.height = static_cast<int32_t>(n);
    if (fields.size() > 2 && field_number(fields[2], n))
        font.weight = static_cast<int32_t>(n);
    if (fields.size() > 3 && field_number(fields[3], n))
        font.charset = static_cast<uint8_t>(n);
    if (fields.size() > 4 && field_number(fields[4], n))
        font.pitch_and_family = static_cast<uint8_t>(n);
    if (fields.size() > 5 && field_number(fields[5], n))
        font.width = static_cast<int32_t>(n);
}

std::string font_spec_text(const font_desc& f)
{
    // The fields stand in the order parse_font_spec reads them, so the text can be read back;
    // italic and underline are not part of it. to_string widens the two uint8_t members to int, so
    // they come out as numbers, not characters.
    return f.face + "," + std::to_string(f.height) + "," + std::to_string(f.weight) + "," +
           std::to_string(f.charset) + "," + std::to_string(f.pitch_and_family) + "," + std::to_string(f.width);
}

int parse_flag(const std::string& text)
{
    const std::string t = lower(text);
    if (t == "true" || t == "yes")
        return 1;
    if (t == "false" || t == "no")
        return 0;
    // The first character must be a digit: "2" gives 1, but "-1" and " 1" give 0.
    return std::atoi(t.c_str()) != 0 && !t.empty() && t[0] >= '0' && t[0] <= '9' ? 1 : 0;
}

void add_key_macro(int vk, int modifier, const std::string& text)
{
    key_macro m;
    m.vk = vk;
    m.modifier = modifier;
    size_t start = 0;
    while (start <= text.size() && m.keys.size() < max_macro_keys) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        // An item counts when something other than blanks stands before its comma. In "13, ,27"
        // the second item starts at 3 and its comma is at 4; the first non-blank from 3 is that
        // comma, so the item is skipped and the keys are 13 and 27.
        if (text.find_first_not_of(" \t", start) < comma)
            m.keys.push_back(static_cast<int16_t>(std::atoi(text.substr(start, comma - start).c_str())));
        start = comma + 1;
    }
    // Added even when no key was found; older macros of the same key stay in the list behind it.
    the_settings.macros.push_front(std::move(m));
}

}  // namespace quo
