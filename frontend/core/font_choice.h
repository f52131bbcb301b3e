// The Fonts dialog's rules: which families it offers for the normal and
// the fixed font, the sizes of a family, and the choice stored as the
// font_spec value ("font_norm" or "font_fixed") that start-up reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/core/workstation_settings.h"

namespace quo {

// One size of a family: height and width (0: the font's own width) in the
// font description's units, and the pitch-and-family byte of the font.
struct font_size_entry {
    int height = 0;
    int width = 0;
    uint8_t pitch = 0;
    bool operator==(const font_size_entry& o) const { return height == o.height && width == o.width; }
};

// Pitch-and-family bytes: fixed pitch is 1 in the low two bits.
inline constexpr uint8_t fixed_pitch_family = 0x31;     // fixed, modern
inline constexpr uint8_t variable_pitch_family = 0x22;  // variable, swiss
inline bool is_fixed_pitch(uint8_t pitch) { return (pitch & 3) == 1; }

// The families of a font description: the normal font takes no
// fixed-pitch family, the fixed font every family.
bool family_offered(bool for_fixed_font, bool family_fixed_pitch);
// A scalable family's sizes: heights 8 to 26 at width 0, the current
// size, then 16x5, 16x8, 18x6 and 18x10; each once, heights outside 6 to
// 30 left out.
std::vector<font_size_entry> scalable_font_sizes(const font_desc& current, uint8_t pitch);
// A raster font of a family adds its own size, after the current size
// when the face is the current one and the sizes differ.
void add_raster_font_size(std::vector<font_size_entry>& sizes, int height, int width, uint8_t pitch,
                          const font_desc& current, bool current_face);
// "15", or "8x16" (width x height) for a size with a width.
std::string font_size_text(const font_size_entry& size);
// The index of the current size in the list, else 0.
int current_size_index(const std::vector<font_size_entry>& sizes, const font_desc& current);

// The choice becomes the description (height and width only when not 0,
// character set 1, the weight 400 or 700) and is stored as its font_spec
// value; false when the Settings key cannot be written.
bool store_font_choice(font_desc& font, bool fixed, const std::string& face, int height, int width, int weight,
                       uint8_t pitch);

}  // namespace quo
