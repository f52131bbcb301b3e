/*
 * Checks how settings reach the workstation's shared state, first one name and text at a time,
 * then from the registry as at start-up. Most tests call apply_setting and read the result back
 * through settings_of_workstation, so what a test sees depends on the order of its calls. The last
 * one covers environment variables taken from the registry.
 */
#include "frontend/core/workstation_settings.h"

#include "core_fixture.h"

using namespace quo;
using platform::reg_root;

namespace {
class Settings : public test::core_test {};
}  // namespace

TEST_F(Settings, ValuesOfTheSettingsKey)
{
    workstation_settings& s = settings_of_workstation();
    struct row {
        const char* name;
        const char* text;
        int calc_prec, vscroll;
    };
    // The scroll rows show that calc_prec is 6 after a reset. A precision of 150 or -3 therefore
    // doesn't keep the default but gives 0. For the scroll setting a number other than zero counts
    // as 1, and "on" isn't a yes.
    const row table[] = {
        {"Calc_Prec", "150", 0, 0},  {"calc_prec", "7", 7, 0},    {"calc_prec", "-3", 0, 0},
        {"quolan_vscroll", "Yes", 6, 1}, {"quolan_vscroll", "0", 6, 0}, {"QUOLAN_VSCROLL", "12", 6, 1},
        {"quolan_vscroll", "on", 6, 0},  {"quolan_vscroll", "TRUE", 6, 1},
    };
    for (const row& r : table) {
        // Without the reset, the 0 or 7 of an earlier row would still stand where the scroll rows
        // expect 6.
        reset_workstation_settings();
        apply_setting(r.name, r.text);
        EXPECT_EQ(s.calc_prec, r.calc_prec) << r.name << "=" << r.text;
        EXPECT_EQ(s.quolan_vscroll, r.vscroll) << r.name << "=" << r.text;
    }
}

TEST_F(Settings, FontSpecsChangeOnlyTheFieldsGiven)
{
    set_default_fonts(1024);
    // A reference into the shared settings, so each later call shows through it.
    font_desc& fixed = settings_of_workstation().fixed_font;
    EXPECT_EQ(fixed.width, 8);
    // The fields are face, height, weight, character set, pitch and family, then width. Only five
    // are given here, so the width stays 8.
    apply_setting("font_fixed", "Courier New,-13,400,0,49");
    EXPECT_EQ(fixed.face, "Courier New");
    EXPECT_EQ(fixed.height, -13);
    EXPECT_EQ(fixed.weight, 400);
    EXPECT_EQ(fixed.charset, 0);
    EXPECT_EQ(fixed.pitch_and_family, 49);
    EXPECT_EQ(fixed.width, 8);
    // The empty fields and the x, which has no digits, change nothing; "7 00" is read as 700 and
    // 12 becomes the width.
    parse_font_spec(",x,7 00,,,12,99", fixed);  // digits anywhere in a field; past the sixth ignored
    EXPECT_EQ(fixed.face, "Courier New");
    EXPECT_EQ(fixed.height, -13);
    EXPECT_EQ(fixed.weight, 700);
    EXPECT_EQ(fixed.width, 12);
    EXPECT_EQ(font_spec_text(fixed), "Courier New,-13,700,0,49,12");
    // A small screen has smaller default fonts.
    set_default_fonts(640);
    EXPECT_EQ(settings_of_workstation().normal_font.height, 12);
    EXPECT_EQ(fixed.height, 15);
    EXPECT_EQ(fixed.width, 0);
}

TEST_F(Settings, MacroNamesAndKeyLists)
{
    // The letters before the f are modifiers, c and s together giving 3. The empty item between
    // the commas is skipped, not stored as 0. The next three names are no function key's and add
    // nothing.
    apply_setting("macro_csf3", "97,98,,0");
    apply_setting("macro_f17", "1,2");
    apply_setting("macro_xf2", "1,2");
    apply_setting("macro_f2x", "1,2");
    std::string long_list;
    // 250 keys are offered, of which 200 are kept.
    for (int i = 0; i < 250; ++i)
        long_list += "65,";
    apply_setting("MACRO_F1", long_list);
    apply_setting("macro_f1", "66");
    const auto& macros = settings_of_workstation().macros;
    ASSERT_EQ(macros.size(), 3u);
    EXPECT_EQ(macros[0].vk, 0x70);  // the newest entry of F1 is found first
    // A second list for a key doesn't replace the first: both stay, and the order of the vector
    // decides which one is found.
    EXPECT_EQ(macros[0].keys, std::vector<int16_t>{66});
    EXPECT_EQ(macros[1].keys.size(), 200u);
    EXPECT_EQ(macros[2].vk, 0x72);
    EXPECT_EQ(macros[2].modifier, 3);
    EXPECT_EQ(macros[2].keys, (std::vector<int16_t>{97, 98, 0}));
}

TEST_F(Settings, StartUpReadsTheKeyWholeThenTheDefaultScheme)
{
    std::string macro;
    for (int i = 0; i < 200; ++i)
        macro += "32767,";  // about 1,400 characters: read whole
    put(reg_root::current_user, "Software/QUOLAN/Settings", "macro_sf5", macro);
    put(reg_root::current_user, "Software/QUOLAN/Settings", "copy_progs", "no");
    put(reg_root::current_user, "Software/QUOLAN/Color", "normal", "Black/White");
    // Cleared first, so that the 1 checked at the end can only come from the load.
    schemes().default_in_force = 0;
    load_registry_settings();
    const workstation_settings& s = settings_of_workstation();
    ASSERT_EQ(s.macros.size(), 1u);
    EXPECT_EQ(s.macros[0].keys.size(), 200u);
    EXPECT_EQ(s.copy_progs, 0);
    // The colour after the slash is the background; the data area's scheme must get it too.
    EXPECT_EQ(colours().normal.bg, 0xFFFFFFu);
    EXPECT_EQ(schemes().data_area.values.normal.bg, 0xFFFFFFu);
    EXPECT_EQ(schemes().default_in_force, 1);
}

TEST_F(Settings, TheMachineEnvironmentFillsOnlyUnsetNames)
{
    test::scoped_env env;
    env.set("QUO_TEST_SET", "mine");
    // Unset beforehand, so that the value found later must be the registry's.
    env.unset("QUO_TEST_UNSET");
    const std::string long_value(600, 'v');
    put(reg_root::local_machine, "Software/QUOLAN/Environment", "QUO_TEST_SET", "registry");
    put(reg_root::local_machine, "Software/QUOLAN/Environment", "QUO_TEST_UNSET", long_value);
    load_registry_env();
    EXPECT_STREQ(platform::get_env("QUO_TEST_SET"), "mine");
    EXPECT_EQ(platform::env_or_empty("QUO_TEST_UNSET"), long_value);
}
