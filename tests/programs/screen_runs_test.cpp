// A FORM-ENTRY maintenance screen over a table of the embedded SQLite
// database, run by quospl_scripted: Entry adds a row, Correct changes one,
// Remove deletes one. The rows are then read back by a batch program and by
// the sqlite3 tool.
#include "program_runs.h"

#include "data/access/odbc.h"

#include <cstdlib>

namespace quo::testing {
namespace {

const std::string regions = "object regions type indexed file 'regions'\n"
                            "    record code pic 9(4) type zoned region pic x(12) end-record\n"
                            "    key code unique\n";

class TableScreen : public ProgramRuns {
protected:
    void SetUp() override
    {
        ProgramRuns::SetUp();
        if (find_sqlite_driver().empty()) GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
        fs::create_directories(root_ / "data");
    }
};

TEST_F(TableScreen, ChangesMadeOnTheScreenAreInTheTable)
{
    compile("fill", regions + "procedure main\nopen regions create truncate\nset code = 10\nset region = 'North'\n"
                              "insert regions\nset code = 20\nset region = 'South'\ninsert regions\nend\n");
    compile("maint", regions + "procedure main\nset code = 0\ndo regions_screen\nend\n"
                               "screen regions_screen primary regions form-entry\n"
                               "accept code @2,10\naccept region @3,10\nend\n");
    compile("readback", regions + "define n pic 9(2)\n"
                                  "procedure main returning codes pic 9(4) occurs 3 names pic x(12) occurs 3\n"
                                  "select code, region from regions\ndetail\nset n = n + 1\n"
                                  "set codes[n] = code\nset names[n] = region\nend-select\nend\n");
    ASSERT_EQ(run_main("fill"), 0) << out;
    // Entry of 15 Middle; Down to 20 and its name corrected; Up to 15,
    // which is removed; 10 and 20 stay.
    write("steps", "type e\nline 15\nline Middle\nkey Esc\nkey Down\ntype c\nkey Enter\nline Southern\n"
                   "key Up\nsnap before-remove\ntype r\nkey Esc\n");
    ASSERT_EQ(run_program("quospl_scripted", {"--steps", "steps", "--transcript", "shown.txt", "--", "maint"}, out), 0)
        << out;
    const std::string shown = read_all(root_ / "shown.txt");
    EXPECT_NE(shown.find("15\n         Middle"), std::string::npos) << shown;
    ASSERT_EQ(run_main("readback"), 0) << out;
    EXPECT_EQ(values, (lines{"10", "20", "0", "North", "Southern", ""})) << out;
    // The table as the sqlite3 tool reads it.
    std::string table = root_.filename().string() + "_regions";
    for (char& c : table) c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::string query = "sqlite3 " + (root_ / "data" / "quolan.db").string() + " 'select * from \"" + table +
                              "\" order by 1' > " + (root_ / "rows.txt").string() + " 2>&1";
    if (std::system("command -v sqlite3 > /dev/null") != 0) GTEST_SKIP() << "no sqlite3 tool";
    ASSERT_EQ(std::system(query.c_str()), 0) << read_all(root_ / "rows.txt");
    const std::string rows = read_all(root_ / "rows.txt");
    EXPECT_NE(rows.find("North"), std::string::npos) << rows;
    EXPECT_NE(rows.find("Southern"), std::string::npos) << rows;
    EXPECT_EQ(rows.find("Middle"), std::string::npos) << rows;
}

}  // namespace
}  // namespace quo::testing
