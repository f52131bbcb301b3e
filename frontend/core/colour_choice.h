// The colour dialogs' rules: the predefined schemes, which names may be
// saved over or deleted, the chooser's custom colours, and the two colour
// layouts. Everything stored is 0x00BBGGRR (colorref); the front end's
// choose_color speaks 0xRRGGBB, as the runtime's pick_colour does, and the
// dialogs convert at every call.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "frontend/core/colour_scheme.h"

namespace quo {

constexpr uint32_t rgb_of_colorref(colorref c)
{
    return static_cast<uint32_t>(red_of(c)) << 16 | static_cast<uint32_t>(green_of(c)) << 8 |
           static_cast<uint32_t>(blue_of(c));
}
constexpr colorref colorref_of_rgb(uint32_t rgb_value)
{
    return rgb(static_cast<int>(rgb_value >> 16 & 255), static_cast<int>(rgb_value >> 8 & 255),
               static_cast<int>(rgb_value & 255));
}

// The chooser's 16 custom colours (colorref), in order; they start as the
// 16 named colours and keep what the user makes of them.
std::array<colorref, 16>& custom_colours();
void reset_custom_colours();

// The names of the schemes that are not stored: "*Default Scheme",
// "*Current Windows Scheme", "*Scheme 1", "*Scheme 2".
inline constexpr const char* default_scheme_name = "*Default Scheme";
inline constexpr const char* windows_scheme_name = "*Current Windows Scheme";
inline constexpr const char* scheme1_name = "*Scheme 1";
inline constexpr const char* scheme2_name = "*Scheme 2";
// "Default", "*Default Scheme", "*Scheme 1" and "*Scheme 2" cannot be
// saved over.
bool predefined_scheme(const std::string& name);
// Save As proposes the selected name, or "Custom Scheme" for those four.
std::string proposed_scheme_name(const std::string& selected);
// Delete is offered for a scheme that is neither predefined nor the
// dialog's own.
bool scheme_deletable(const std::string& name, const std::string& own);
// The attributes of "*Default Scheme" (the button theme kept), "*Scheme 1"
// or "*Scheme 2" (button theme on); false for another name.
bool apply_fixed_scheme(const std::string& name, colour_attributes& a);
// The name dialog's check: the name without trailing blanks (at most 99
// characters); empty when it is not valid.
std::string checked_scheme_name(const std::string& typed);

}  // namespace quo
