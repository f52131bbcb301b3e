// The data grid export: the XML file's cells and escapes, the export's
// name, what is started on the file (the spreadsheet export, the report
// program, a custom process), and the refusals.
#include "grid_fixture.h"

#include "base/login.h"
#include "base/programs.h"
#include "platform/clock.h"
#include "screens/grid_export.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace quo;
using namespace quo::testing;

namespace {

// Runs the grid export from single escaped texts up to a whole screen written to XML and passed to
// a program. Some tests call create_export_file(), write lines and cells themselves and end with
// finish_export(), which starts the program; others let export_data_grid() do all this from the
// screen's own statements. Shell scripts in the test directory take the place of the started
// program and leave files that show whether it ran and with what. The export state and the login
// flags are shared, so SetUp and TearDown reset or restore them.
class GridExport : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        reset_grid_export();
        // The login outlives the test, so its flags are kept and put back in TearDown; bit 0x0020
        // set means that exporting columns is refused.
        saved_flags = login().user_flags;
        login().user_flags &= uint16_t(~0x0020);  // may export
    }
    void TearDown() override
    {
        login().user_flags = saved_flags;
        reset_grid_export();
        GridTest::TearDown();
    }
    uint16_t saved_flags = 0;
    void script(const std::string& name, const std::string& body)
    {
        const std::filesystem::path p = dir / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
        ::chmod(p.c_str(), 0755);
    }
    // The screen started with a review area of 5 rows from row 3, shown
    // in the root window.
    void start_review_screen()
    {
        // The area is set before start_screen(), so the screen starts with it in place; rows 3 to
        // 7 then belong to it.
        set_u16(b.at(screen_unit), proc_header::review_rows, 5);
        set_u16(b.at(screen_unit), proc_header::review_first_row, 3);
        set_u16(b.at(screen_unit), proc_header::review_lines, 1);
        start_screen();
        act.window = screen().root;
    }
    // The file as written so far, with the lines still to be written.
    std::string file_text() { return read_all(grid_export().file_name) + grid_export().pending; }
};

TEST_F(GridExport, CellTextsAreEscapedAndBounded)
{
    // Byte 0xE9 becomes the reference for its number, 233; trailing blanks and control characters
    // go, but a tab stays; plain text is cut at 1023 characters.
    const struct {
        std::string in, out;
    } table[] = {
        {"a<b&\xE9", "a&lt;b&amp;&#233;"},
        {"say \"hi\" > x   ", "say &quot;hi&quot; &gt; x"},
        {"tab\there\x01\x1f", "tab\there"},
        {std::string(2000, 'x'), std::string(1023, 'x')},
    };
    for (const auto& r : table) EXPECT_EQ(xml_escape(r.in), r.out) << r.in.substr(0, 20);
    // A reference is never cut at the bound.
    const std::string amps = xml_escape(std::string(1023, '&'));
    // Written out whole, 1023 ampersands would take 5115 characters. The bound cuts that to at
    // most 1123, and a length divisible by 5 that ends in a full reference shows that the cut fell
    // between two references.
    EXPECT_LE(amps.size(), 1123u);
    EXPECT_EQ(amps.size() % 5, 0u);
    EXPECT_EQ(amps.substr(amps.size() - 5), "&amp;");
}

TEST_F(GridExport, TheExportNameIsTheLastTwoPathElementsAndTheUnit)
{
    EXPECT_EQ(export_name("/sites/acct/cust.op6", "cust-list"), "acct_cust_cust_list");
    EXPECT_EQ(export_name("cust.op6", "cust-list"), "cust_cust_list");
    // A backslash parts path elements too, and the dot in the directory c.d is not taken for the
    // start of a suffix.
    EXPECT_EQ(export_name("a\\b\\c.d\\prog", "x"), "c.d_prog_x");
}

TEST_F(GridExport, HeadingsOncePerColumnAndTheFirstValueOfARowWins)
{
    ASSERT_GE(create_export_file(), 0);
    struct stat st;
    ASSERT_EQ(::stat(grid_export().file_name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    write_export_line("<row>");
    // A type letter makes the cell a heading: N, D, J and T give a type attribute, A and S none.
    // The fourth argument asks for right justification, and the last gives the name attribute,
    // left out when null.
    write_grid_cell(3, "Name", 'A', false, "name");
    write_grid_cell(20, "Code", 'S', true, nullptr);
    write_grid_cell(30, "Credit", 'N', false, "credit");
    write_grid_cell(40, "Opened", 'D', false, nullptr);
    write_grid_cell(50, "At", 'J', false, nullptr);
    write_grid_cell(60, "Time", 'T', false, nullptr);
    write_grid_cell(3, "Again", 'A', false, "name");
    write_export_line("</row>");
    // A new row begins here, so column 3 can take a value again: Smith is written, Jones comes
    // second and is passed over. Type 0 marks a value, and column 99, which was not headed, gives
    // no cell.
    start_grid_row();
    write_export_line("<row>");
    write_grid_cell(3, "Smith", 0, false, nullptr);
    write_grid_cell(3, "Jones", 0, false, nullptr);
    write_grid_cell(99, "no heading", 0, false, nullptr);
    write_grid_cell(30, "  150.00", 0, false, nullptr);
    write_export_line("</row>");
    EXPECT_EQ(file_text(), "<row>\r\n"
                           "<col_3 name=\"name\">Name</col_3>\r\n"
                           "<col_20 justified=\"right\">Code</col_20>\r\n"
                           "<col_30 type=\"numeric\" name=\"credit\">Credit</col_30>\r\n"
                           "<col_40 type=\"date\">Opened</col_40>\r\n"
                           "<col_50 type=\"datetime\">At</col_50>\r\n"
                           "<col_60 type=\"time\">Time</col_60>\r\n"
                           "</row>\r\n"
                           "<row>\r\n"
                           "<col_3>Smith</col_3>\r\n"
                           "<col_30>  150.00</col_30>\r\n"
                           "</row>\r\n");
}

TEST_F(GridExport, ExportColumnsRunsTheSpreadsheetExportOnTheFile)
{
    fill_accounts(1);
    start_screen();
    std::filesystem::create_directories(dir / "lbin");
    // The export program is looked for under lbin in the test directory, so the built one is
    // linked there.
    std::filesystem::create_symlink(std::filesystem::path(QUO_BINARY_DIR) / "lbin" / "grenmar", dir / "lbin" / "grenmar");
    ASSERT_GE(create_export_file(), 0);
    for (const char* line : {"<datagrid>", "<row>", "<col_3 name=\"name\">Na, me</col_3>",
                             "<col_30 type=\"numeric\" name=\"credit\">Credit</col_30>", "</row>", "<row>",
                             "<col_3>O&quot;Hara &amp; &#233;</col_3>", "<col_30>   150.00</col_30>", "</row>", "<row>",
                             "<col_30>7.50</col_30>", "</row>", "</datagrid>"})
        write_export_line(line);
    const std::string file = grid_export().file_name;
    const std::string cwd = std::filesystem::current_path();
    // The CSV file is created in the current directory, hence the move; the old directory comes
    // back before the checks that follow.
    std::filesystem::current_path(dir);
    finish_export(true, grid_key::export_columns, nullptr);
    std::filesystem::current_path(cwd);
    const std::string csv = read_all(dir / (export_name(rs().current->path, "accounts") + ".csv"));
    // In the CSV the references are decoded, the accented letter comes out as UTF-8, a text with a
    // comma or a quote is quoted with its quotes doubled, and a number loses its leading blanks.
    // The last row has no col_3, so its line starts with an empty field.
    EXPECT_EQ(csv, "\"Na, me\",Credit\r\n\"O\"\"Hara & \xC3\xA9\",150.00\r\n,7.50\r\n");
    EXPECT_FALSE(std::filesystem::exists(file));
    // Without the export module.
    std::filesystem::remove(dir / "lbin" / "grenmar");
    ASSERT_GE(create_export_file(), 0);
    fe.statuses.clear();
    finish_export(true, grid_key::export_columns, nullptr);
    EXPECT_EQ(fe.all_statuses(), "Export module not found (" + dir.string() + "/lbin/grenmar)\n");
}

TEST_F(GridExport, AReportProgramGetsTheFileTheProgramTheUnitTitleAndView)
{
    fill_accounts(1);
    set_u24(b.at(screen_unit), proc_header::title, b.text_value("Accounts").first);
    start_screen();
    // The script notes its arguments and whether the third, the export file, is still there while
    // it runs.
    script("bin/quospl", "echo \"$@\" > " + (dir / "args").string() +
                             "\ntest -f \"$3\" && echo readable >> " + (dir / "args").string());
    ASSERT_GE(create_export_file(), 0);
    finish_export(true, grid_key::report, nullptr);
    std::string args = read_all(dir / "args");
    const std::string file_word = args.substr(args.find("-report ") + 8, args.find(' ', args.find("-report ") + 8) -
                                                                           args.find("-report ") - 8);
    // The blank before the first line end comes from an empty last argument, the view, as echo
    // puts a blank before each further word.
    EXPECT_EQ(args, "datagrid-rpt -report " + file_word + " " + rs().current->path + " accounts Accounts \nreadable\n");
    EXPECT_EQ(file_word.rfind(dir.string() + "/XPRT", 0), 0u) << file_word;
    // A custom process's own words take the place of the report program's.
    std::vector<std::string> words{"mine", "-x"};
    ASSERT_GE(create_export_file(), 0);
    finish_export(true, grid_key::custom_process, &words);
    args = read_all(dir / "args");
    EXPECT_EQ(args.rfind("mine -x " + dir.string() + "/XPRT", 0), 0u) << args;
}

TEST_F(GridExport, TheScreensOwnStatementsWriteTheHeadingsThenEveryRow)
{
    // Two ACCEPTs and a DISPLAY item in the review area, one ACCEPT above
    // it: the area's columns are headed once, by their titles, and each row
    // gives their values; the field outside the area gives nothing.
    fill_accounts(3);
    // Screen columns 3, 12 and 26 become col_2, col_11 and col_25, as the export counts them from
    // 0.
    accept(id, accept_block::entry_detail, "", 3, 3);
    accept(credit, accept_block::entry_detail, "Credit", 3, 12);
    display(region, 3, 26);
    accept(name, 0, "Name", 1, 40);
    start_review_screen();
    script("bin/quospl", "cp \"$3\" " + (dir / "copy").string());
    ASSERT_EQ(export_data_grid(grid_key::report, nullptr), 0) << fe.all_statuses();
    std::string want = "<datagrid>\r\n<row>\r\n"
                       "<col_2 type=\"numeric\" name=\"id\"></col_2>\r\n"
                       "<col_11 type=\"numeric\" name=\"credit\">Credit</col_11>\r\n"
                       "<col_25></col_25>\r\n"
                       "</row>\r\n";
    for (const char* row : {"<col_2>    1</col_2>\r\n<col_11>        37.00</col_11>\r\n<col_25>south</col_25>\r\n",
                            "<col_2>    2</col_2>\r\n<col_11>        74.00</col_11>\r\n<col_25>north</col_25>\r\n",
                            "<col_2>    3</col_2>\r\n<col_11>       111.00</col_11>\r\n<col_25>south</col_25>\r\n"})
        want += std::string("<row>\r\n") + row + "</row>\r\n";
    want += "</datagrid>\r\n";
    EXPECT_EQ(read_all(dir / "copy"), want);
}

TEST_F(GridExport, ALongExportShowsProgressAndItsCancelStartsNothing)
{
    fill_accounts(400);
    accept(id, accept_block::entry_detail, "", 3, 3);
    start_review_screen();
    script("bin/quospl", "touch " + (dir / "started").string());
    // A clock second at each pump of the messages: past 2 seconds the
    // progress window opens; then the user cancels.
    platform::set_fixed_time(1700000000);
    bool shown = false;
    // Each pump moves the clock, then looks for the window in the log, so the Cancel comes only
    // after the window has been opened.
    fe.on_pump = [&] {
        platform::set_fixed_time(platform::current_time() + 1);
        for (const std::string& l : fe.log()) shown = shown || l == "progress 2";
        if (shown) set_cancel_requested(true);
    };
    // A cancelled export also returns 0, so the absent started file and the emptied file name are
    // what show that it stopped.
    EXPECT_EQ(export_data_grid(grid_key::report, nullptr), 0);
    fe.on_pump = nullptr;
    platform::set_fixed_time(0);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(cancel_requested());
    EXPECT_FALSE(std::filesystem::exists(dir / "started"));
    EXPECT_TRUE(grid_export().file_name.empty());
}

TEST_F(GridExport, RefusalsAndAFailedWriteStartNothing)
{
    fill_accounts(3);
    start_screen();
    login().user_flags |= 0x0020;  // no export of columns
    fe.statuses.clear();
    EXPECT_EQ(export_data_grid(grid_key::export_columns, nullptr), -1);
    EXPECT_EQ(fe.all_statuses(), "Sorry, you do not have Export Columns privilege - see Administrator\n");
    // A custom process needs no export privilege; a screen without a
    // select (or without a data grid) is refused.
    fe.statuses.clear();
    act.select = nullptr;  // the screen has no select now
    // The refusing flag is still set here, yet the message is about the grid: the custom process
    // got past the privilege check.
    EXPECT_EQ(export_data_grid(grid_key::custom_process, nullptr), -1);
    EXPECT_EQ(fe.all_statuses(), "Sorry, this is not a Data Grid screen\n");

    // A write that fails removes the file and starts nothing.
    script("bin/quospl", "touch " + (dir / "started").string());
    ASSERT_GE(create_export_file(), 0);
    const std::string file = grid_export().file_name;
    ::close(grid_export().fd);
    // The descriptor is already closed, so the write fails with errno 9, a bad descriptor. The
    // failure is kept until finish_export(), which reports it instead of starting the script.
    write_export_line("<datagrid>");
    fe.statuses.clear();
    finish_export(true, grid_key::report, nullptr);
    EXPECT_EQ(fe.all_statuses(), "Could not write temporary XML file (errno=9)\n");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(dir / "started"));
}

}  // namespace
