// The user directory of lib/quouser, the printers and report directories
// the start-up finds, the operator's defaults, the address text, and the
// printer commands' argument vectors.
#include "pm_fixture.h"
#include "printmgr/housekeeping.h"
#include "printmgr/user_directory.h"

namespace quo::testing {
namespace {

using UsersAndPrinters = PrintManagerTest;

TEST_F(UsersAndPrinters, TheUserDirectory)
{
    // The test owns this directory and frees it on its last line; entries got from user_at are not
    // used after that.
    user_directory* d = new_user_directory(0);
    read_user_lines(d,
                    "\n"
                    "zoe:5:E:Zoe:pager:::beeper:\n"
                    "bob:5:E:Bob:Robert:::@example.org:\n"
                    "ann:5:E:Ann:Anne:::mail.example.org:\n"
                    "cy:5:E:Cy:Cyril:::plain\n"
                    "dee:5:E:Dee:Deirdre:::dee@else.org:\n");
    ASSERT_EQ(user_count(d), 5) << "the empty first line is skipped";
    // Entries keep the order of the lines, not of the names: zoe stays at 0, and the indexes that
    // find_user returns below count the same way.
    const user_entry* zoe = user_at(d, 0);
    EXPECT_EQ(zoe->name, "zoe");
    // The word "pager" in the fifth field sets the flag and is kept as the description too.
    EXPECT_EQ(zoe->pager, 1);
    EXPECT_EQ(zoe->description, "pager");
    EXPECT_EQ(zoe->host, "beeper");
    EXPECT_EQ(address_text(*zoe), "zoe") << "a plain host name: the login name";
    // A host that begins with '@' is joined to the login name, while the next one, without '@', is
    // the whole address by itself.
    EXPECT_EQ(address_text(*user_at(d, 1)), "bob@example.org");
    EXPECT_EQ(address_text(*user_at(d, 2)), "mail.example.org");
    EXPECT_EQ(user_at(d, 3)->host, "") << "no colon after the eighth field: no host";
    EXPECT_EQ(find_user(d, "bob@example.org"), 1);
    EXPECT_EQ(find_user(d, "ann@mail.example.org"), 2) << "name, '@' and host";
    EXPECT_EQ(find_user(d, "dee@else.org"), 4);
    EXPECT_EQ(find_user(d, "cy"), 3);
    EXPECT_EQ(find_user(d, "nobody"), -1);
    select_user(d, user_at(d, 1), 1);
    select_user(d, user_at(d, 3), 1);
    EXPECT_EQ(count_selected_users(d), 2);
    clear_user_selection(d);
    EXPECT_EQ(count_selected_users(d), 0);
    free_user_directory(d);
}

TEST_F(UsersAndPrinters, TheAddressTextOfTheChooser)
{
    pm().users = new_user_directory(0);
    read_user_lines(pm().users, "al:1:::::::\nbea:1:::::::\n" + std::string(40, 'c') + ":1:::::::\ndi:1:::::::\n");
    // Selects all four, so what is missing from the text below was left out by build_address_text
    // and not by the selection.
    for (int i = 0; i < 4; ++i)
        select_user(pm().users, user_at(pm().users, i), 1);
    // The "..." already in the text is not kept as an address, though it has dots; one new "..."
    // ends the result. After the name of 40 letters does not fit, "di" is not tried, short as it
    // is.
    EXPECT_EQ(build_address_text("x@y.org plain w.org ..."), "x@y.org w.org al bea ...")
        << "addresses stay, plain words go; the first name that does not fit becomes \"...\"";
}

TEST_F(UsersAndPrinters, PrintersFromTheTableOrQuoprinters)
{
    write("lib/printers", "# printers\nLaser|main printer,dev=/dev/null,\nlp,dev=/dev/null,\n"
                          "sixteen_chars_xx,dev=/dev/null,\n-not a printer\n");
    load_printers_list();
    // The comment line and the line that begins with '-' give no printer. "Laser|main printer"
    // counts once, under the part before the bar, in lower case.
    ASSERT_EQ(printer_count(), 3) << "batch mode takes the long name";
    EXPECT_STREQ(printer_at(0), "laser");
    EXPECT_STREQ(printer_at(2), "sixteen_chars_xx");
    pm().batch = false;
    load_printers_list();
    // Each load replaces the list: the count falls from 3 to 2 instead of growing.
    EXPECT_EQ(printer_count(), 2) << "outside batch mode a name of 16 characters is refused";
    // Colons and commas both separate names, the empty entry between two commas is skipped,
    // "LASER" finds "laser", and a name that is not in the table is dropped.
    platform::set_env("QUOPRINTERS", "LASER:lp,,missing");
    load_printers_list();
    // Unset before the checks, since a failing ASSERT leaves the test at once and the variable
    // would stay set for later tests.
    platform::unset_env("QUOPRINTERS");
    ASSERT_EQ(printer_count(), 2);
    EXPECT_STREQ(printer_at(0), "laser");
    EXPECT_STREQ(printer_at(1), "lp");
}

TEST_F(UsersAndPrinters, ReportDirectories)
{
    // Must run before the reports directory is created below, as only its absence gives the base
    // directory.
    load_report_directories();
    EXPECT_STREQ(text_at(pm().report_dirs, 0), root_.c_str()) << "no reports directory: the base directory";
    fs::create_directories(root_ / "reports");
    platform::set_env("ALTREPORTDIRS", "a;b,c  d");
    load_report_directories();
    platform::unset_env("ALTREPORTDIRS");
    // The reports directory comes first, then a, b, c and d. Semicolons, commas and blanks
    // separate them, and the two blanks before d make no empty entry.
    ASSERT_EQ(pm().report_dirs->count, 5);
    EXPECT_EQ(std::string(text_at(pm().report_dirs, 0)), (root_ / "reports").string());
    EXPECT_STREQ(text_at(pm().report_dirs, 4), "d");
    platform::set_env("SPOOLDIR", "/spool");
    load_report_directories();
    EXPECT_STREQ(text_at(pm().report_dirs, 0), "/spool") << "as the runtime's report directory";
    // SPOOLDIR is still set, so this shows that REPORTDIR goes before it.
    platform::set_env("REPORTDIR", "/rep");
    load_report_directories();
    EXPECT_STREQ(text_at(pm().report_dirs, 0), "/rep");
    // A remote directory goes before both variables, which are still set, and is then the only
    // entry.
    pm().remote_dir = "host:/far";
    load_report_directories();
    ASSERT_EQ(pm().report_dirs->count, 1);
    EXPECT_STREQ(text_at(pm().report_dirs, 0), "host:/far");
    platform::unset_env("SPOOLDIR");
    platform::unset_env("REPORTDIR");
}

TEST_F(UsersAndPrinters, TheOperatorsDefaults)
{
    // The printers are loaded first because the default printer is taken from their list.
    load_printers_list();
    platform::set_env("QUOPRINT_CONFIRM_REPRINT", "Yes");
    read_operator_defaults();
    EXPECT_STREQ(pm().defaults.confirm_reprint, "Yes");
    EXPECT_STREQ(pm().defaults.printer, "laser") << "the first printer";
    EXPECT_STREQ(pm().defaults.list_sort, "U");
    EXPECT_STREQ(pm().request.form, "<none>");
    // "x" is not accepted and gives "N"; the "Yes" of the first reading does not remain.
    platform::set_env("QUOPRINT_CONFIRM_REPRINT", "x");
    read_operator_defaults();
    platform::unset_env("QUOPRINT_CONFIRM_REPRINT");
    EXPECT_STREQ(pm().defaults.confirm_reprint, "N");
}

TEST_F(UsersAndPrinters, PrinterCommandsAsArgumentVectors)
{
    struct command_case {
        const char* command;
        std::vector<std::string> argv;
    };
    // "$0" is the printer's name, also inside a word, "$$" is a single '$', and "$1" is replaced
    // by nothing: "$$1" gives "$1" and "$1x" gives "x". Runs of blanks make no empty arguments,
    // and an empty command gives an empty vector.
    const command_case cases[] = {
        {"lpstat -p$0", {"lpstat", "-plaser1"}},
        {"  cancel $$1 $1x  -d", {"cancel", "$1", "x", "-d"}},
        {"a\tb\nc", {"a", "b", "c"}},
        {"", {}},
    };
    for (const command_case& c : cases)
        EXPECT_EQ(build_command_args(c.command, "laser1"), c.argv) << c.command;
    std::string many;
    for (int i = 0; i < 25; ++i)
        many += "w" + std::to_string(i) + " ";
    // Of the 25 words the first 19 at most are kept; the vector does not grow with the command.
    EXPECT_EQ(build_command_args(many, "").size(), 19u);
}

}  // namespace
}  // namespace quo::testing
