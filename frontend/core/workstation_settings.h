// The workstation's settings as start-up reads them from the registry: the
// machine's environment variables (Software\QUOLAN\Environment of the local
// machine) and the user's front-end settings (Software\QUOLAN\Settings of
// the current user): the two font descriptions, the calculator's
// precision, the flags, the keyboard macros; then the colour schemes.
// Values are read whole, however long.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "frontend/core/colour_scheme.h"

namespace quo {

// A font as the settings describe it (the font_spec value and the Fonts
// dialog): face, height (negative: the character height, as stored),
// weight, character set, pitch and family (bit 0x1 variable pitch clear:
// fixed pitch), width.
struct font_desc {
    std::string face;
    int32_t height = 0;
    int32_t width = 0;
    int32_t weight = 400;
    uint8_t charset = 0;
    uint8_t pitch_and_family = 0;
    bool italic = false;
    bool underline = false;
};

// One keyboard macro: the function key (a virtual key) with its modifier
// (0 none, 1 Shift, 2 Ctrl, 3 Ctrl+Shift) and the key codes it plays.
struct key_macro {
    int vk = 0;
    int modifier = 0;
    std::vector<int16_t> keys;
};

struct workstation_settings {
    font_desc normal_font;
    font_desc fixed_font;
    int16_t calc_prec = 6;  // the calculator's decimals
    int quolan_vscroll = 0;
    int copy_progs = 1;
    // Newest first: the first entry for a key is the one played.
    std::deque<key_macro> macros;
};
workstation_settings& settings_of_workstation();
void reset_workstation_settings();

// The application's two schemes: the data area's (company's) and the
// workstation default, and whether the default is in force because the
// data area has none of its own.
struct app_schemes {
    CColourScheme data_area;
    CColourScheme default_scheme;
    int default_in_force = 1;
};
app_schemes& schemes();

// The default fonts: Arial 15 and Courier New 16 x 8; on a screen 640
// pixels wide or less, 12 and 15.
void set_default_fonts(int screen_width);

// (The machine's environment is read by load_registry_env, base/settings.h.)
void load_registry_settings();
// One value of the Settings key by name (case-blind).
void apply_setting(const std::string& name, const std::string& text);
// font_spec: "face,height,weight,charset,pitch,width" over the description;
// a field without digits leaves its member, an empty face keeps the face.
void parse_font_spec(const std::string& text, font_desc& font);
// "%s,%ld,%ld,%ld,%ld,%ld" of the description.
std::string font_spec_text(const font_desc& font);
// "true"/"yes" 1, "false"/"no" 0, else the leading number is not 0.
int parse_flag(const std::string& text);
// A comma list of key codes (empty items skipped, at most 200) becomes the
// newest macro of the key.
void add_key_macro(int vk, int modifier, const std::string& text);

}  // namespace quo
