// The rules of the settings dialogs: the machine's environment, the
// General values, the fonts offered and stored, the colour schemes.
#include <sys/stat.h>

#include "base/textwin/workstation.h"
#include "core_fixture.h"
#include "frontend/core/colour_choice.h"
#include "frontend/core/environment_list.h"
#include "frontend/core/font_choice.h"

using namespace quo;
using platform::reg_root;

namespace {
class SettingsDialogs : public test::core_test {};

// Reads in binary mode so that two states of a file can be compared byte for byte; a file that
// cannot be opened gives an empty text.
std::string file_text(const std::string& name)
{
    std::string text;
    if (FILE* f = std::fopen(name.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}
}  // namespace

TEST_F(SettingsDialogs, EnvironmentLinesAreSetByNameWhateverItsCase)
{
    put(reg_root::local_machine, environment_key, "QUOPATH", "/apps");
    put(reg_root::local_machine, environment_key, "PATH", "/bin");
    std::vector<std::string> lines;
    ASSERT_TRUE(load_environment_lines(lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"PATH=/bin", "QUOPATH=/apps"}));
    set_environment_line(lines, "path", "/usr/bin");
    set_environment_line(lines, "DATADIR", "/data");
    // The new spelling of the name replaces the old one along with the value. The list is sorted
    // without regard to case; by character code, "path" would come after "QUOPATH".
    EXPECT_EQ(lines, (std::vector<std::string>{"DATADIR=/data", "path=/usr/bin", "QUOPATH=/apps"}));
    remove_environment_line(lines, "quopath");
    // An empty text means success, otherwise the result is the message to show. The store replaces
    // the whole key, so the removed QUOPATH disappears from the registry too.
    EXPECT_EQ(store_environment_lines(lines), "");
    std::vector<platform::reg_value> values;
    ASSERT_EQ(platform::list_registry_values(reg_root::local_machine, environment_key, values), 0);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].name, "DATADIR");
    EXPECT_EQ(values[1].name, "path");
    EXPECT_EQ(values[1].text, "/usr/bin");
    // An empty list leaves an empty key.
    EXPECT_EQ(store_environment_lines({}), "");
    EXPECT_TRUE(platform::registry_key_exists(reg_root::local_machine, environment_key));
    ASSERT_EQ(platform::list_registry_values(reg_root::local_machine, environment_key, values), 0);
    EXPECT_TRUE(values.empty());
    std::vector<std::string> none;
    // Deleting the branch above takes the environment key with it. Loading then fails, unlike with
    // a key that exists but is empty.
    ASSERT_TRUE(platform::delete_registry_key(reg_root::local_machine, "SOFTWARE") == 0);
    EXPECT_FALSE(load_environment_lines(none));
}

TEST_F(SettingsDialogs, AStoreTheUserMayNotWriteIsLeftWhole)
{
    put(reg_root::local_machine, environment_key, "PATH", "/bin");
    const std::string file = platform::registry_file(reg_root::local_machine);
    const std::string before = file_text(file);
    // Write permission is taken from the registry file itself, so the store has to fail before it
    // changes anything.
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    EXPECT_EQ(store_environment_lines({"PATH=/usr/bin"}), "Can't create QUOLAN Environment registry sub key");
    EXPECT_EQ(file_text(file), before);
    // Makes the file writable again for whatever uses the store next.
    chmod(file.c_str(), 0644);
}

TEST_F(SettingsDialogs, GeneralValues)
{
    EXPECT_EQ(general_precision("7", 6), 7);
    // The second argument is the precision to keep when the text is out of range, as 150 and -1
    // are.
    EXPECT_EQ(general_precision("150", 6), 6);
    EXPECT_EQ(general_precision("-1", 6), 6);
    EXPECT_EQ(general_precision("x", 6), 0);  // atoi of a text without digits
    ASSERT_TRUE(store_general_settings(false, true, 7));
    char buffer[20] = {};
    // Reads through the path form, in which the root, the key and the value name make up one
    // string; the checks below read the same key with the root left out.
    read_registry("/hkey_current_user/Software/QUOLAN/Settings/calc_prec", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "7");
    EXPECT_EQ(get("Software/QUOLAN/Settings", "copy_progs"), "false");
    EXPECT_EQ(get("Software/QUOLAN/Settings", "quolan_vscroll"), "true");
}

TEST_F(SettingsDialogs, FontFamiliesAndSizes)
{
    EXPECT_FALSE(family_offered(false, true));  // no typewriter face for the normal font
    EXPECT_TRUE(family_offered(true, true));
    EXPECT_TRUE(family_offered(true, false));
    font_desc current{"Arial", 15, 0, 400, 1, 2};
    std::vector<font_size_entry> sizes = scalable_font_sizes(current, variable_pitch_family);
    // The heights 8 to 26 make 19 entries.
    ASSERT_EQ(sizes.size(), 19u + 4u);  // 8 to 26 (15 among them), then the four widths
    EXPECT_EQ(font_size_text(sizes.back()), "10x18");
    // The list starts at 8, so height 15 stands at 15 - 8 = 7.
    EXPECT_EQ(current_size_index(sizes, current), 7);
    current.height = 28;
    current.width = 7;
    sizes = scalable_font_sizes(current, variable_pitch_family);
    // Height 28 is not among 8 to 26, so the current size gets an entry of its own at index 19,
    // between the heights and the four widths: 19 + 1 + 4 = 24.
    ASSERT_EQ(sizes.size(), 24u);
    EXPECT_EQ(font_size_text(sizes[19]), "7x28");
    std::vector<font_size_entry> raster;
    add_raster_font_size(raster, 13, 0, fixed_pitch_family, current, false);
    EXPECT_EQ(raster.size(), 1u);
    // The same raster size is offered again but is not listed twice. The last argument asks for
    // the current size to be added, and that is the second entry.
    add_raster_font_size(raster, 13, 0, fixed_pitch_family, current, true);
    EXPECT_EQ(raster.size(), 2u);
    EXPECT_EQ(font_size_text(raster[1]), "7x28");

    font_desc chosen;
    ASSERT_TRUE(store_font_choice(chosen, false, "Liberation Serif", 0, 0, 700, variable_pitch_family));
    EXPECT_EQ(get("Software/QUOLAN/Settings", "font_norm"), "Liberation Serif,0,700,1,34,0");
    // The settings in memory are cleared, so the face and weight checked below must have been read
    // from the stored text.
    reset_workstation_settings();
    load_registry_settings();
    EXPECT_EQ(settings_of_workstation().normal_font.face, "Liberation Serif");
    EXPECT_EQ(settings_of_workstation().normal_font.weight, 700);
}

TEST_F(SettingsDialogs, PredefinedColourSchemes)
{
    // The two forms hold red and blue in opposite order, so the conversion swaps the outer bytes
    // and leaves green in the middle.
    EXPECT_EQ(rgb_of_colorref(0x00563412), 0x123456u);
    EXPECT_EQ(colorref_of_rgb(0x123456), 0x00563412u);
    EXPECT_EQ(custom_colours()[1], 0xFFFF00u);
    for (const char* n : {"Default", "*Default Scheme", "*Scheme 1", "*Scheme 2"}) {
        EXPECT_TRUE(predefined_scheme(n)) << n;
        // A predefined scheme cannot be saved under its own name, so a neutral one is proposed.
        EXPECT_EQ(proposed_scheme_name(n), "Custom Scheme");
        EXPECT_FALSE(scheme_deletable(n, "Company1"));
    }
    // The scheme that bears the company's name is protected from deletion as well.
    EXPECT_FALSE(scheme_deletable("Company1", "Company1"));
    EXPECT_TRUE(scheme_deletable("Mine", "Company1"));
    // A name of blanks alone becomes empty, which leaves nothing to save under; otherwise only the
    // trailing blanks go.
    EXPECT_EQ(checked_scheme_name("   "), "");
    EXPECT_EQ(checked_scheme_name("Mine  "), "Mine");

    colour_attributes a;
    // Starts from false, so that the checks can tell a scheme that leaves the button theme alone
    // from one that switches it on, as "*Scheme 2" does below.
    a.button_theme = false;
    a.normal = {1, 2};
    ASSERT_TRUE(apply_fixed_scheme("*Default Scheme", a));
    EXPECT_EQ(a.normal.fg, 0x800000u);
    EXPECT_FALSE(a.button_theme);  // kept
    ASSERT_TRUE(apply_fixed_scheme("*Scheme 2", a));
    EXPECT_EQ(a.reverse.bg, 0x5F9685u);
    EXPECT_EQ(a.button.fg, 0x000000u);
    EXPECT_TRUE(a.button_theme);
    // A name outside the fixed schemes is reported with false.
    EXPECT_FALSE(apply_fixed_scheme("Mine", a));
}
