/*
 * Answers which scheme names are reserved and fills a colour_attributes record for the fixed ones.
 * The name checks compare exact text, case included. Nothing here touches the registry or the
 * painted colours: the caller passes the record and applies it. The one piece of state is the
 * custom colour array, handed out by reference, so edits last until the reset.
 */
#include "frontend/core/colour_choice.h"

namespace quo {

namespace {
// The start values, in the chooser's order (written as 0x00BBGGRR).
constexpr std::array<colorref, 16> start_custom = {
    0x000000, 0xFFFF00, 0xFF0000, 0xFF00FF, 0x008000, 0x808080, 0x00FF00, 0x000080,
    0x800000, 0x008080, 0x800080, 0x0000FF, 0xC0C0C0, 0x808000, 0x00FFFF, 0xFFFFFF,
};
std::array<colorref, 16> the_custom = start_custom;
}  // namespace

std::array<colorref, 16>& custom_colours() { return the_custom; }
void reset_custom_colours() { the_custom = start_custom; }

bool predefined_scheme(const std::string& n)
{
    return n == "Default" || n == default_scheme_name || n == scheme1_name || n == scheme2_name;
}

std::string proposed_scheme_name(const std::string& selected)
{
    return predefined_scheme(selected) ? std::string("Custom Scheme") : selected;
}

bool scheme_deletable(const std::string& name, const std::string& own)
{
    return !predefined_scheme(name) && name != own;
}

bool apply_fixed_scheme(const std::string& name, colour_attributes& a)
{
    if (name == default_scheme_name) {
        const bool theme = a.button_theme;
        // The fresh record turns button_theme on, so the caller's setting is saved before and put
        // back after.
        a = colour_attributes{};
        a.button_theme = theme;
        return true;
    }
    const bool first = name == scheme1_name;
    if (!first && name != scheme2_name)
        return false;
    a.normal = {0x800000, 0xE8F4F4};
    // Only dim's foreground is set; its background stays as the caller had it.
    a.dim = {0x000000, a.dim.bg};
    a.reverse = {0xFFFFFF, first ? 0xE55500u : 0x5F9685u};
    a.blink = {0xFFFFFF, 0x002FEA};
    a.datacurr = {0x800000, 0xFFFFFF};
    a.datanorm = {0x800000, 0xFFFFFF};
    a.datareview = {0x800000, first ? 0xEED2C1u : 0xCCDDD9u};
    a.dataaltrow = {0x000000, 0xFFFFFF};
    a.datastatic = {0x000000, first ? 0xEEEEEEu : 0xF0F4F3u};
    a.button = {first ? 0x800000u : 0x000000u, first ? 0xEED2C1u : 0xD2E3DFu};
    a.defbutton = {0xFFFFFF, first ? 0xE55500u : 0x5F9685u};
    a.button_theme = true;
    return true;
}

std::string checked_scheme_name(const std::string& typed)
{
    // The cut comes before the trim: 98 letters, a blank and more text are cut to 99 characters,
    // then trimmed to 98.
    std::string n = typed.substr(0, 99);
    while (!n.empty() && n.back() == ' ')
        n.pop_back();
    return n;
}

}  // namespace quo
