/*
 * Checks how colours convert to and from 15-bit codes and text, and how a colour scheme travels
 * between the registry and the global colours. The scheme tests fill one side, let a CColourScheme
 * carry the values across and then look at the other side. Colour values hold red in the lowest
 * byte, so 0x0000FF is red and 0x800000 is navy.
 */
#include "frontend/core/colour_scheme.h"

#include "core_fixture.h"

using namespace quo;
using platform::reg_root;

namespace {
class ColourScheme : public test::core_test {};
constexpr const char* color_key = "Software/QUOLAN/Color";
}  // namespace

TEST(Colours, FifteenBitCodesAndColorrefs)
{
    EXPECT_EQ(color_from_555(0x7C00), rgb(255, 0, 0));
    EXPECT_EQ(color_from_555(0x4210), rgb(128, 128, 128));
    EXPECT_EQ(color_from_555(0x001F), 0xFF0000u);  // blue lives in the third byte
    EXPECT_EQ(color_to_555(rgb(255, 0, 0)), 0x8000 | 0x7C00);
    // Each channel is divided by 8, so 8, 16 and 24 become 1, 2 and 3; the codes made here carry
    // the top bit, which the codes read above do not need.
    EXPECT_EQ(color_to_555(rgb(8, 16, 24)), 0x8000 | (1 << 10) | (2 << 5) | 3);
    EXPECT_EQ(parse_colour("fushia"), 0xFF00FFu);
    EXPECT_EQ(parse_colour("1193046"), 0x123456u);
    // Text that is neither a known name nor a number gives 0, the same value as black.
    EXPECT_EQ(parse_colour("not a colour"), 0u);
    EXPECT_EQ(colour_text(0x123456), "1193046");
    EXPECT_EQ(colour_text(0xC0C0C0), "Silver");
}

TEST_F(ColourScheme, ReadsPairsByNameAndKeepsWhatIsMissing)
{
    put(reg_root::current_user, color_key, "normal", "navy/SILVER");
    put(reg_root::current_user, color_key, "Blinking", "White/  Red");  // "blink..." is read
    put(reg_root::current_user, color_key, "datanorm", "White/White");   // equal: background kept
    put(reg_root::current_user, color_key, "dimmer", "Red");
    put(reg_root::current_user, color_key, "button_theme", "no");
    put(reg_root::current_user, color_key, "unknown", "Red/Red");
    // An unusual background is set beforehand, so that a kept value can be told from a default or
    // from the White in the registry.
    colours().datanorm.bg = 0x112233;
    CColourScheme s;
    EXPECT_EQ(s.read_colour_scheme(nullptr), 1);
    const colour_attributes& a = colours();
    EXPECT_EQ(a.normal.fg, 0x800000u);
    EXPECT_EQ(a.normal.bg, 0xC0C0C0u);
    EXPECT_EQ(a.blink.fg, 0xFFFFFFu);
    EXPECT_EQ(a.blink.bg, 0x0000FFu);
    EXPECT_EQ(a.datanorm.fg, 0xFFFFFFu);
    EXPECT_EQ(a.datanorm.bg, 0x112233u);
    // A single colour without a slash sets the foreground, and "dimmer" is accepted for dim by the
    // start of its name.
    EXPECT_EQ(a.dim.fg, 0x0000FFu);
    EXPECT_FALSE(a.button_theme);
    // Without "dataaltrow" the alternate rows take datanorm's colours.
    EXPECT_EQ(a.dataaltrow.fg, a.datanorm.fg);
    // The copy includes the background that datanorm kept, 0x112233, not the one stored for it.
    EXPECT_EQ(a.dataaltrow.bg, a.datanorm.bg);
    // A scheme that is not stored changes nothing.
    EXPECT_EQ(s.read_colour_scheme("Company1"), 0);
}

TEST_F(ColourScheme, WritesNamesOrNumbersUnderTheDataAreaKey)
{
    colours().normal = {0x123456, 0xC0C0C0};
    CColourScheme s;
    EXPECT_EQ(s.write_colour_scheme("A&B/C"), 1);
    // The ampersand and the slash of the name both become underscores; a slash left in would add
    // another level to the key.
    const std::string key = std::string(color_key) + "/A_B_C";
    EXPECT_EQ(get(key, "normal"), "1193046/Silver");
    EXPECT_EQ(get(key, "dim"), "Black");
    EXPECT_EQ(get(key, "button_theme"), "yes");
    std::vector<platform::reg_value> values;
    platform::list_registry_values(reg_root::current_user, key, values);
    std::vector<std::string> names;
    for (const auto& v : values)
        names.push_back(v.name);
    // The comparison includes the order, so a colour added to the writer or moved in it has to be
    // changed here too.
    EXPECT_EQ(names, (std::vector<std::string>{"normal", "dim", "reverse", "blink", "button", "defbutton",
                                                "datacurr", "datanorm", "datastatic", "datareview",
                                                "dataaltrow", "button_theme"}));
    // Read back over changed colours, it puts them back.
    reset_colours();
    // With the colours reset and a new object, 0x123456 can only have come from the registry.
    CColourScheme back;
    EXPECT_EQ(back.read_colour_scheme("A&B/C"), 1);
    EXPECT_EQ(colours().normal.fg, 0x123456u);
    CColourScheme::delete_colour_scheme("A&B/C");
    EXPECT_FALSE(platform::registry_key_exists(reg_root::current_user, key));
}
