/*
 * Builds the list of sizes for a font family, finds the current size in it and stores a chosen
 * font as one registry text. Sizes enter the list through add_size, which limits the height and
 * drops duplicates, so the list keeps the order of the calls. The list belongs to the caller, who
 * can extend it font by font.
 */
#include "frontend/core/font_choice.h"

#include <algorithm>

#include "platform/registry_store.h"

namespace quo {

namespace {
void add_size(std::vector<font_size_entry>& sizes, const font_size_entry& e)
{
    if (e.height < 6 || e.height > 30)
        return;
    // Entries are equal by height and width alone; the pitch of the first one added stays.
    if (std::find(sizes.begin(), sizes.end(), e) == sizes.end())
        sizes.push_back(e);
}
}  // namespace

bool family_offered(bool for_fixed_font, bool family_fixed_pitch) { return for_fixed_font || !family_fixed_pitch; }

std::vector<font_size_entry> scalable_font_sizes(const font_desc& current, uint8_t pitch)
{
    std::vector<font_size_entry> sizes;
    for (int h = 8; h <= 26; ++h)
        add_size(sizes, {h, 0, pitch});
    // Height 12 at width 0 is already listed and adds nothing, 12 at width 7 becomes a new entry,
    // and height 32 is dropped.
    add_size(sizes, {current.height, current.width, pitch});
    for (const auto& [h, w] : {std::pair{16, 5}, std::pair{16, 8}, std::pair{18, 6}, std::pair{18, 10}})
        add_size(sizes, {h, w, pitch});
    return sizes;
}

void add_raster_font_size(std::vector<font_size_entry>& sizes, int height, int width, uint8_t pitch,
                          const font_desc& current, bool current_face)
{
    if (current_face && (current.height != height || current.width != width))
        add_size(sizes, {current.height, current.width, pitch});
    add_size(sizes, {height, width, pitch});
}

std::string font_size_text(const font_size_entry& s)
{
    if (s.width == 0)
        return std::to_string(s.height);
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

int current_size_index(const std::vector<font_size_entry>& sizes, const font_desc& current)
{
    for (size_t i = 0; i < sizes.size(); ++i)
        if (sizes[i].height == current.height && sizes[i].width == current.width)
            return static_cast<int>(i);
    // Also the result for an empty list or a current size that add_size dropped, so 0 is no proof
    // of a match.
    return 0;
}

bool store_font_choice(font_desc& font, bool fixed, const std::string& face, int height, int width, int weight,
                       uint8_t pitch)
{
    // Resets the fields not set below. face must not refer to font.face, which is reset here
    // before face is read.
    font = font_desc{};
    font.face = face.substr(0, 31);
    font.height = height;
    font.width = width;
    font.weight = weight;
    font.charset = 1;
    font.pitch_and_family = pitch;
    const platform::reg_value v{fixed ? "font_fixed" : "font_norm", platform::reg_type::string,
                                font_spec_text(font), 0};
    // font already holds the new choice when this write fails.
    return platform::write_registry_value(platform::reg_root::current_user, "Software/QUOLAN/Settings", v) == 0;
}

}  // namespace quo
