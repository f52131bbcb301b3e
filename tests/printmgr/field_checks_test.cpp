// The checks of the print manager's fields: each text given, what the
// check answers, what it leaves in the field and the message it gives.
#include "pm_fixture.h"
#include "printmgr/field_checks.h"
#include "printmgr/user_directory.h"

namespace quo::testing {
namespace {

class FieldChecks : public PrintManagerTest {
protected:
    // The base leaves quiet on and the working directory in rep. The messages are compared here,
    // so quiet goes off, and the file checks get names relative to root_, where write() puts its
    // files.
    void SetUp() override
    {
        PrintManagerTest::SetUp();
        fs::current_path(root_);
        load_printers_list();
        pm().quiet = false;
    }
    struct result {
        int answer;
        std::string field, message;
    };
    result run(int (*check)(char*), const std::string& text)
    {
        char buffer[64] = {};
        copy_text(buffer, text);
        ::testing::internal::CaptureStderr();
        const int answer = check(buffer);
        std::string message = ::testing::internal::GetCapturedStderr();
        if (!message.empty() && message.back() == '\n')
            message.pop_back();
        return {answer, buffer, message};
    }
};

TEST_F(FieldChecks, AnswersFieldsAndMessages)
{
    write("existing", "x");
    fs::create_directories(root_ / "dir");
    struct check_case {
        int (*check)(char*);
        std::string text;
        int answer;
        std::string field, message;
    };
    const std::string in_range = "Must be in range from 0 to 20 inclusive";
    // A refused value does not always stay in the field: "1x" does, "inkjet" gives way to "laser",
    // and "dir" is emptied. Letters are put in upper case even when refused, so "q" comes back as
    // "Q" from the yes or no check, whereas the normal or wide check falls back to "N".
    const check_case cases[] = {
        {check_days, "12", 0, "12", ""},
        {check_days, "1x", -1, "1x", "Invalid number of days"},
        {check_form_type_name, "   ", 0, "<none>", ""},
        {check_printer_name, "LASER", 0, "laser", ""},
        {check_printer_name, "", -1, "laser", "Printer name is mandatory"},
        {check_printer_name, "inkjet", -1, "laser", "Printer 'inkjet' is not defined or invalid in the printers file"},
        {check_default_printer, "  ", 0, "", ""},
        {check_copies, "0", -1, "0", "Number of copies must be between 1 and 999"},
        {check_copies, "999", 0, "999", ""},
        {check_skip, "-3", 0, "-3", ""},
        {check_skip, "3a", -1, "3a", "Page to skip must be numeric"},
        {check_hold, "21", -1, "21", in_range},
        {check_hold, "x", -1, "x", "Invalid starting line number"},
        {check_to_page, "0", -1, "0", "To page must be greater than zero"},
        {check_to_page, "a", -1, "a", "To page must be numeric"},
        {check_y_or_n, "y", 0, "Y", ""},
        {check_y_or_n, "q", -1, "Q", "Enter a 'Y' or 'N' only"},
        {check_sort_by, "d", 0, "D", ""},
        {check_sort_by, "x", -1, "X", "Enter a 'U'ser or 'D'ate only"},
        {check_pc_format, "h", 0, "H", ""},
        {check_pc_format, "z", -1, "Z", "X - XML, H - HTML, T - Text"},
        {check_normal_wide, "q", -1, "N", "Enter a 'N'ormal or 'W'ide only"},
        {check_scale, "49", -1, "49", "Scale factor must be between 50 and 100"},
        {check_scale, "9x", -1, "9x", "scale factor must be numeric"},
        {check_page_length, "0", -1, "0", "Length must be big than 0"},
        {check_page_length, "x", -1, "x", "Page length must be numeric"},
        {check_pc_file, "a b", -1, "a b", "Spaces are not allowed in the PC file name"},
        {check_pc_file, "c:\\pc\\a", 0, "c:/pc/a", ""},
        {check_preprinted_form, "nowhere", -1, "nowhere", "Pre-Printed form 'nowhere' does not exist"},
        {check_preprinted_form, "existing", 0, "existing", ""},
        {check_new_file, " ", -1, " ", "File name is mandatory"},
        {check_new_file, "fresh", 0, "fresh", ""},
        {check_pcl_file, "dir", -1, "", "'dir' is a directory"},
        {check_pcl_file, "missing.prn", -1, "missing.prn", "HP PCL file 'missing.prn' does not exist"},
        {check_system_form_name, "<NONE>", -1, "", "Form name is mandatory"},
    };
    for (const check_case& c : cases) {
        const result r = run(c.check, c.text);
        EXPECT_EQ(r.answer, c.answer) << c.text;
        EXPECT_EQ(r.field, c.field) << c.text;
        EXPECT_EQ(r.message, c.message) << c.text;
    }
}

TEST_F(FieldChecks, PageRangesFollowTheReport)
{
    spool("#P1", 'B', "Five pages", "x\n");
    // Replaces the file just spooled. The third header line says 5 pages though a single one
    // follows, so the limit of 5 below comes from the header and not from counting pages.
    write("rep/#P1", "BFive\n20,80\n5\n\n" + std::string(80, ' ') + "\n\fx\n");
    ASSERT_GE(open_report("rep/#P1", false, false), 0);
    result r = run(check_from_page, "7");
    EXPECT_EQ(r.answer, -1);
    EXPECT_EQ(r.field, "5");
    EXPECT_EQ(r.message, "Must be in range from 0 to 5 inclusive");
    // run() works on its own buffer and leaves the request alone, so the FROM page that the next
    // check compares with is set by hand: 3 is below 4.
    copy_text(pm().request.from_page, "4");
    r = run(check_to_page, "3");
    EXPECT_EQ(r.message, "TO page must be greater than or equal to the FROM page");
}

TEST_F(FieldChecks, ExistingFilesNeedLevelEight)
{
    write("existing", "x");
    // The level is read from lib/quouser during a reset, so the new line must be written before
    // reset_all. That call turns quiet on again, hence the line after it.
    register_as(7);
    reset_all();
    pm().quiet = false;
    fs::current_path(root_);
    const result r = run(check_new_file, "existing");
    EXPECT_EQ(r.answer, -1);
    EXPECT_EQ(r.message, "Sorry, file 'existing' exists, Overwriting not allowed");
}

TEST_F(FieldChecks, ThePclFileProposesItsFormFile)
{
    write("a.prn", "pcl");
    const result r = run(check_pcl_file, "a.prn");
    EXPECT_EQ(r.answer, 0);
    EXPECT_STREQ(pm().convert.form_file, "a.frm");
    // The check above proposed the form file name but was given a buffer, not this field, so the
    // name to collide with is filled in here.
    copy_text(pm().convert.pcl_file, "a.prn");
    const result same = run(check_form_file, "a.prn");
    EXPECT_EQ(same.answer, -1);
    EXPECT_EQ(same.field, "");
    EXPECT_EQ(same.message, "HP PCL file and QUOLAN file names may not be identical");
}

TEST_F(FieldChecks, UserNamesSelectTheDirectorysUsers)
{
    pm().users = new_user_directory(0);
    // The operator is one of the directory's users, so that the access check further down has its
    // own name to leave out.
    read_user_lines(pm().users, "ann:1:::::::\nbob:1:::::::\n" + login().login_name + ":1:::::::\n");
    // Runs of spaces shrink to one. The address stays in the field but is no user of the
    // directory, so the count is 2, for ann and bob.
    result r = run(check_mail_users, "  ann   x@y.org  bob ");
    EXPECT_EQ(r.answer, 0);
    EXPECT_EQ(r.field, "ann x@y.org bob");
    EXPECT_EQ(count_selected_users(pm().users), 2);
    // The dots mark a shortened list: bob stays selected although the field names ann alone.
    r = run(check_mail_users, "ann ...");
    EXPECT_EQ(count_selected_users(pm().users), 2) << "a shortened list is taken as it is";
    r = run(check_mail_users, "");
    EXPECT_EQ(r.message, "User name field is mandatory");
    // This selection replaces the earlier one, so ann remains and bob is no longer counted.
    r = run(check_access_users, "ann " + login().login_name);
    EXPECT_EQ(count_selected_users(pm().users), 1) << "the operator is not granted to itself";
    // Filled beforehand so that the clearing by the empty list can be seen.
    copy_text(pm().mail.subject, "subject");
    r = run(check_access_users, "");
    EXPECT_EQ(r.answer, 2) << "an empty list finishes the dialog";
    EXPECT_STREQ(pm().mail.subject, "");
}

}  // namespace
}  // namespace quo::testing
