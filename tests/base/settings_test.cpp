#include "base/settings.h"

#include "base/locale.h"
#include "base/warning_box.h"
#include "platform/env.h"
#include "platform/filesys.h"
#include "platform/registry_store.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace quo;

namespace {

std::vector<std::string> warnings;

void record_warning(const char* title, const char* text) { warnings.push_back(std::string(title) + "|" + text); }

class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"QUOLAN", "NETQUOLAN", "QUODECPT", "QUOCURRENCY", "QUODATEFMT", "QUOYEAROFFSET",
                                 "QUOMONTHS", "QUOWEEKDAYS", "QUOTIMEOUT", "QUOENVTEST", "QUOENVTEST2"})
            env.unset(name);
        reset_install_roots();
        reset_national_settings();
        warnings.clear();
        set_warning_box(record_warning);
    }
    void TearDown() override
    {
        platform::set_fixed_program_file("");
        reset_install_roots();
        reset_national_settings();
        set_warning_box(nullptr);
    }
    test::scoped_env env;
    test::temp_dir dir;
};

}  // namespace

TEST_F(Settings, InstallRootFromQuolanOrTheProgramFile)
{
    struct row {
        const char* quolan;   // nullptr: unset
        const char* program;  // the program file's full name
        const char* root;
    };
    const row rows[] = {
        {"/opt/quo", "/x/bin/quospl", "/opt/quo/"},
        {"/opt/quo/", "/x/bin/quospl", "/opt/quo/"},
        {"C:\\quo\\", "/x/bin/quospl", "C:\\quo\\"},  // a root ending in '\' gets no '/'
        {nullptr, "/srv/app/bin/quospl", "/srv/app/"},
        {"", "/srv/app/bin/quospl", "/srv/app/"},      // empty counts as unset
        {nullptr, "/quospl", "/quolan/"},               // program in the top directory
        {nullptr, "quospl", "/quolan/"},                // no separator at all
        {nullptr, "/bin/quospl", "/"},
        {nullptr, "D:\\app\\bin\\quospl", "D:\\app/"},  // '\' counts as a separator
    };
    for (const row& r : rows) {
        if (r.quolan) env.set("QUOLAN", r.quolan);
        else env.unset("QUOLAN");
        platform::set_fixed_program_file(r.program);
        find_install_root();
        SCOPED_TRACE(r.program);
        EXPECT_EQ(roots().install_root, r.root);
        EXPECT_EQ(roots().install_bin, std::string(r.root) + "bin/");
        EXPECT_EQ(roots().install_lib, std::string(r.root) + "lib/");
        EXPECT_EQ(roots().shared_root, r.root);
        EXPECT_EQ(roots().shared_lib, std::string(r.root) + "lib/");
    }
}

TEST_F(Settings, InstallRootOfTheRunningProgram)
{
    // The tests run from build/bin, which the build lays out as an installation.
    const std::string build = std::filesystem::canonical(QUO_BINARY_DIR).string() + "/";
    find_install_root();
    EXPECT_EQ(roots().install_root, build);
    EXPECT_EQ(roots().install_bin, build + "bin/");
}

TEST_F(Settings, MachineRegistryLiesUnderTheInstallRoot)
{
    using platform::reg_root;
    EXPECT_EQ(platform::registry_file(reg_root::local_machine), "");
    env.set("QUOLAN", "/opt/quo");
    find_install_root();
    EXPECT_EQ(platform::registry_file(reg_root::local_machine), "/opt/quo/lib/registry");
    reset_install_roots();
    EXPECT_EQ(platform::registry_file(reg_root::local_machine), "");
}

TEST_F(Settings, RootsAreFoundOnFirstUse)
{
    env.set("QUOLAN", "/opt/quo");
    EXPECT_TRUE(roots().install_root.empty());
    EXPECT_EQ(found_roots().shared_lib, "/opt/quo/lib/");
}

TEST_F(Settings, NetquolanThatDoesNotExistIsEmptied)
{
    env.set("QUOLAN", "/opt/quo");
    env.set("NETQUOLAN", dir.path() + "no-such-dir");
    find_install_root();
    EXPECT_EQ(roots().shared_root, "/opt/quo/");
    EXPECT_EQ(roots().shared_lib, "/opt/quo/lib/");
    ASSERT_NE(platform::get_env("NETQUOLAN"), nullptr);
    EXPECT_STREQ(platform::get_env("NETQUOLAN"), "");
    EXPECT_TRUE(warnings.empty());
}

TEST_F(Settings, NetquolanShareNameIsAcceptedWithoutAsking)
{
    // "//" + an absolute path names the same directory here, so this share
    // name exists; its file system is never asked about.
    env.set("QUOLAN", "/opt/quo");
    const std::string share = "/" + dir.path();
    env.set("NETQUOLAN", share.substr(0, share.size() - 1));
    find_install_root();
    EXPECT_EQ(roots().shared_root, share);
    EXPECT_EQ(roots().shared_lib, share + "lib/");
    EXPECT_STREQ(platform::get_env("NETQUOLAN"), share.substr(0, share.size() - 1).c_str());
    EXPECT_TRUE(warnings.empty());
}

TEST_F(Settings, NetquolanOnALocalDiskWarnsAndFallsBack)
{
    if (platform::is_network_location(dir.path())) GTEST_SKIP() << "the temporary directory is on a network";
    env.set("QUOLAN", "/opt/quo");
    env.set("NETQUOLAN", dir.path());
    find_install_root();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "QUOLAN|The NETQUOLAN environment does not point to a\nnetwork directory.  This setting will be ignored!");
    EXPECT_EQ(roots().shared_root, "/opt/quo/");
    EXPECT_EQ(roots().shared_lib, "/opt/quo/lib/");
    EXPECT_STREQ(platform::get_env("NETQUOLAN"), "");

    // A second call builds the same roots from the environment again; the
    // emptied NETQUOLAN no longer warns.
    find_install_root();
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(roots().shared_root, "/opt/quo/");
}

TEST_F(Settings, EnvironsLines)
{
    env.set("QUOLAN", dir.path());
    env.set("QUOENVTEST2", "");  // set, though empty: the file leaves it alone
    struct row {
        const char* line;
        const char* name;
        const char* value;  // nullptr: stays unset
    };
    const row rows[] = {
        {"SET   QUODATEFMT   =   2", "QUODATEFMT", "2"},
        {"QUODATEFMT 2", "QUODATEFMT", nullptr},
        {"set QUODATEFMT 2", "QUODATEFMT", nullptr},
        {"QUODATEFMT=", "QUODATEFMT", nullptr},
        {"QUODATEFMT =   \t", "QUODATEFMT", nullptr},
        {"# QUODATEFMT=2", "QUODATEFMT", nullptr},
        {"   #QUODATEFMT=2", "QUODATEFMT", nullptr},
        {"QUOENVTEST=a \"b\" c  \r", "QUOENVTEST", "a \"b\" c"},
        {"  \tQUOENVTEST = x y", "QUOENVTEST", "x y"},
        {"sEt QUOENVTEST=v", "QUOENVTEST", "v"},
        {"setx QUOENVTEST=v", "QUOENVTEST", nullptr},
        {"set", "set", nullptr},
        {"QUOENVTEST2=from-file", "QUOENVTEST2", ""},
    };
    for (const row& r : rows) {
        env.unset(r.name);
        if (std::string(r.name) == "QUOENVTEST2") env.set(r.name, "");
        dir.write("lib/environs", std::string("\n   \n") + r.line + "\n");
        reset_install_roots();
        read_environs();
        const char* got = platform::get_env(r.name);
        SCOPED_TRACE(r.line);
        if (r.value) {
            ASSERT_NE(got, nullptr);
            EXPECT_STREQ(got, r.value);
        } else {
            EXPECT_EQ(got, nullptr);
        }
    }
}

TEST_F(Settings, EnvironsNeverOverridesTheEnvironment)
{
    env.set("QUOLAN", dir.path());
    env.set("QUODATEFMT", "3");
    dir.write("lib/environs", "QUODATEFMT=2\nQUOENVTEST=1\nQUOENVTEST=2\n");
    read_environs();
    EXPECT_STREQ(platform::get_env("QUODATEFMT"), "3");
    EXPECT_STREQ(platform::get_env("QUOENVTEST"), "1");  // the first line of a name wins too
}

TEST_F(Settings, EnvironsLongLineIsReadInPieces)
{
    env.set("QUOLAN", dir.path());
    // 510 characters of the first piece, then the rest read as a line of its own.
    const std::string first = "QUOENVTEST=" + std::string(510 - 11, 'v');
    dir.write("lib/environs", first + "QUOENVTEST2=tail\n");
    read_environs();
    ASSERT_NE(platform::get_env("QUOENVTEST"), nullptr);
    EXPECT_EQ(std::string(platform::get_env("QUOENVTEST")), std::string(510 - 11, 'v'));
    ASSERT_NE(platform::get_env("QUOENVTEST2"), nullptr);
    EXPECT_STREQ(platform::get_env("QUOENVTEST2"), "tail");
}

TEST_F(Settings, NoEnvironsFileChangesNothing)
{
    env.set("QUOLAN", dir.path() + "missing");
    read_environs();
    init_locale();
    EXPECT_EQ(locale().decimal_point, '.');
    EXPECT_EQ(platform::get_env("QUOENVTEST"), nullptr);
}

TEST_F(Settings, NationalSettingsFromTheEnvironment)
{
    env.set("QUOLAN", dir.path() + "missing");
    struct row {
        const char* name;
        const char* value;
        char decimal, grouping, currency, date_format;
        int year_offset, timeout;
    };
    const row rows[] = {
        {"QUODECPT", ",", ',', '.', '$', '1', 0, 0},
        {"QUODECPT", ".x", '.', ',', '$', '1', 0, 0},
        {"QUODECPT", "x", '.', ',', '$', '1', 0, 0},
        {"QUOCURRENCY", "R$", '.', ',', 'R', '1', 0, 0},
        {"QUODATEFMT", "2", '.', ',', '$', '2', 0, 0},
        {"QUODATEFMT", "3x", '.', ',', '$', '3', 0, 0},
        {"QUODATEFMT", "4", '.', ',', '$', '1', 0, 0},
        {"QUOYEAROFFSET", "  -5x", '.', ',', '$', '1', -5, 0},
        {"QUOYEAROFFSET", "abc", '.', ',', '$', '1', 0, 0},
        {"QUOYEAROFFSET", "99999", '.', ',', '$', '1', 32767, 0},
        {"QUOTIMEOUT", "15", '.', ',', '$', '1', 0, 15},
        {"QUOTIMEOUT", "0", '.', ',', '$', '1', 0, 0},
        {"QUOTIMEOUT", "-3", '.', ',', '$', '1', 0, 0},
    };
    for (const row& r : rows) {
        reset_national_settings();
        env.set(r.name, r.value);
        init_locale();
        env.unset(r.name);
        SCOPED_TRACE(std::string(r.name) + "=" + r.value);
        EXPECT_EQ(locale().decimal_point, r.decimal);
        EXPECT_EQ(locale().grouping_separator, r.grouping);
        EXPECT_EQ(locale().currency_sign, r.currency);
        EXPECT_EQ(locale().date_format, r.date_format);
        EXPECT_EQ(national().year_offset, r.year_offset);
        EXPECT_EQ(national().input_timeout, r.timeout);
    }
}

TEST_F(Settings, MonthAndWeekdayNames)
{
    env.set("QUOLAN", dir.path() + "missing");
    env.set("QUOMONTHS", "  Jan ,\tFeb  ");
    env.set("QUOWEEKDAYS", "So,Mo,Di,Mi,Do,Fr,Sa,Extra");
    init_locale();
    EXPECT_TRUE(national().custom_month_names);
    EXPECT_EQ(national().month_names[0], "Jan");
    EXPECT_EQ(national().month_names[1], "Feb");
    for (size_t i = 2; i < 12; ++i) EXPECT_EQ(national().month_names[i], "") << i;
    EXPECT_EQ(national().weekday_names[0], "So");
    EXPECT_EQ(national().weekday_names[6], "Sa");

    env.unset("QUOMONTHS");
    env.unset("QUOWEEKDAYS");
    init_locale();
    EXPECT_FALSE(national().custom_month_names);
    EXPECT_EQ(national().month_names[0], "January");
    EXPECT_EQ(national().weekday_names[0], "So");  // weekday names stay as they were
}

TEST_F(Settings, InitSettingsTakesTheLocaleFromTheEnvironsFile)
{
    env.set("QUOLAN", dir.path());
    dir.write("lib/environs", "# site settings\nset QUODECPT = ,\nQUODATEFMT=2\n");
    init_settings();
    EXPECT_EQ(roots().install_root, dir.path());
    EXPECT_EQ(locale().decimal_point, ',');
    EXPECT_EQ(locale().grouping_separator, '.');
    EXPECT_EQ(locale().date_format, '2');
}

TEST_F(Settings, MachineRegistryEnvironmentComesBeforeTheEnvironsFile)
{
    using platform::reg_root;
    using platform::reg_type;
    env.set("QUOLAN", dir.path());
    env.set("QUODATEFMT", "3");
    find_install_root();
    auto put = [](const char* name, reg_type type, const char* text) {
        platform::reg_value v;
        v.name = name;
        v.type = type;
        v.text = text;
        ASSERT_EQ(platform::write_registry_value(reg_root::local_machine, "Software/QUOLAN/Environment", v), 0);
    };
    put("QUOENVTEST", reg_type::string, "from-registry");
    put("QUODATEFMT", reg_type::string, "2");          // set already: the process wins
    put("QUOENVTEST2", reg_type::expand_string, "x");  // only plain strings count
    dir.write("lib/environs", "QUOENVTEST=from-file\n");
    init_settings();
    EXPECT_STREQ(platform::get_env("QUOENVTEST"), "from-registry");
    EXPECT_STREQ(platform::get_env("QUODATEFMT"), "3");
    EXPECT_EQ(platform::get_env("QUOENVTEST2"), nullptr);
    EXPECT_EQ(locale().date_format, '3');
}
