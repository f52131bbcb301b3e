// The data grid tools end to end: quospl_scripted runs a DATA-GRID screen
// over 10,000 accounts, in a memory file and in a table of the embedded
// SQLite database, and what the grid shows is held against what sqlite3
// gives for the same rows: paging to both ends, a column filter paged both
// ways, a sort and a Find on it, row marking, the customisation's filters,
// the aggregates window, the CSV of Export Columns; then the refusals, the
// report program's command line, F7's customisation tool and batch mode.
#include <cctype>
#include <cmath>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include "compiler/scratch_install.h"
#include "data/access/odbc.h"

namespace quo::testing {
namespace {

const char* grid_program = R"(// 10,000 accounts in a data grid.
object acct type KIND file "acct"
    record id pic 9(5) credit pic 9(5)v99 opened type date holder pic x(20) end-record
    key id unique
define i pic 9(5)
define region pic x(10)
procedure main
open acct create
begin work
set i = 0
while i < 10000
    set i = i + 1
    set id = i
    set credit = (i * 37) % 500 + (i % 4) / 4
    set opened = 1000 + i % 30
    set holder = concat('name ', str(i))
    if i = 7
        set holder = "a<b&@E9@"
    end-if
    insert acct
end-while
commit work
do accounts
end
screen accounts window @1,1 to @23,80 title 'Accounts' data-grid occurs 10 review-from-start primary acct
detail
accept id @ 2,2 title 'Id'
accept credit @ 2,10 title 'Credit'
accept opened @ 2,22 title 'Opened'
accept holder @ 2,35 title 'Name'
accept region @ 2,58 title 'Region'
end
)";

struct snap {
    std::string text;
    std::vector<int> ids;      // the grid's rows: their ids
    int current = 0;           // the id of the row marked current
    std::string status;
};

class GridTools : public ScratchInstall, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        ScratchInstall::SetUp();
        sqlite_kind = GetParam() == "sqlite";
        if (sqlite_kind && find_sqlite_driver().empty()) GTEST_SKIP() << "no SQLite ODBC driver";
        fs::create_directories(root_ / "data");
        fs::create_directories(root_ / "lbin");
        fs::create_symlink(fs::path(bin_).parent_path() / "lbin" / "grenmar", root_ / "lbin" / "grenmar");
        // The operator may export (user flag 0x0020, no export of columns, is clear).
        register_operator(4);
        std::string text = grid_program;
        text.replace(text.find("KIND"), 4, sqlite_kind ? "indexed" : "memory");
        text.replace(text.find("@E9@"), 4, "\xE9");  // an ISO-8859-1 character
        write("grid.spl", text);
        std::string out;
        ASSERT_EQ(run({"-ln", "grid.spl"}, out), 0) << out;
        make_reference();
    }

    // The same accounts for sqlite3: the embedded table itself, or a table
    // of a database of the test's own for the memory file.
    void make_reference()
    {
        if (sqlite_kind) return;
        sqlite("create table acct (id integer primary key, credit real, opened integer);"
               "with recursive n(i) as (select 1 union all select i + 1 from n where i < 10000) "
               "insert into acct select i, (i * 37) % 500 + (i % 4) / 4.0, 1000 + i % 30 from n;",
               (root_ / "reference.db").string());
    }
    std::string database() const { return (root_ / (sqlite_kind ? "data/quolan.db" : "reference.db")).string(); }
    std::string table() const
    {
        if (!sqlite_kind) return "(select id, credit, opened from acct)";
        std::string owner = root_.filename().string();
        for (char& c : owner) c = char(std::tolower(static_cast<unsigned char>(c)));
        return "(select f1 as id, f2 as credit, f3 as opened from \"" + owner + "_acct\")";
    }
    // sqlite3 -csv's output for a query.
    std::string sqlite(const std::string& sql, const std::string& db = "")
    {
        std::string out;
        const pid_t pid = start_program_path("/usr/bin/sqlite3", {"-csv", db.empty() ? database() : db, sql}, "sqlite.txt");
        wait_program(pid, "sqlite.txt", out);
        return out;
    }
    std::vector<int> reference_ids(const std::string& where_order)
    {
        std::vector<int> ids;
        std::istringstream in(sqlite("select id from " + table() + " " + where_order));
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) ids.push_back(std::stoi(line));
        return ids;
    }

    // The grid program with one text replaced, compiled as name.
    void compile_variant(const std::string& name, const std::string& from, const std::string& to)
    {
        std::string text = read_all(root_ / "grid.spl");
        text.replace(text.find(from), from.size(), to);
        write(name + ".spl", text);
        std::string out;
        ASSERT_EQ(run({"-ln", name + ".spl"}, out), 0) << out;
    }

    // The operator at level 9 with the registration's privilege flags.
    void register_operator(int flags)
    {
        std::ofstream(root_ / "lib" / "quouser")
            << platform::os_user_name().value_or("unknown") << ":9:E:tester::::::" << flags << ":\n";
    }

    // Runs the grid with the steps; its snaps.
    std::vector<snap> run_grid(const std::string& steps, int status = 0, const std::string& program = "grid")
    {
        write("run.steps", steps);
        fs::remove(root_ / "transcript.txt");  // the runner appends to it
        std::string out;
        EXPECT_EQ(run_program("quospl_scripted",
                              {"--steps", "run.steps", "--transcript", "transcript.txt", "--", program}, out),
                  status)
            << out;
        transcript = read_all(root_ / "transcript.txt");
        std::vector<snap> snaps;
        size_t at = 0;
        while ((at = transcript.find("--- snap ", at)) != std::string::npos) {
            const size_t end = transcript.find("--- ", transcript.find('\n', at));
            snap s;
            s.text = transcript.substr(at, end - at);
            std::istringstream lines(s.text);
            std::string line;
            std::getline(lines, line);
            bool grid = false;
            while (std::getline(lines, line)) {
                if (line.rfind(" Id ", 0) == 0) {
                    grid = true;
                    continue;
                }
                if (line.rfind("status: ", 0) == 0) s.status = line.substr(8);
                const bool marked = grid && !line.empty() && line[0] == '>';  // the current row's mark
                if (marked) line[0] = ' ';
                const size_t digit = line.find_first_not_of(' ');
                if (grid && digit != std::string::npos && digit < 8 && std::isdigit(static_cast<unsigned char>(line[digit]))) {
                    s.ids.push_back(std::stoi(line.substr(digit)));
                    if (marked) s.current = s.ids.back();
                }
                else if (grid)
                    grid = false;
            }
            snaps.push_back(s);
            at = end;
        }
        return snaps;
    }
    bool sqlite_kind = false;
    std::string transcript;
};

INSTANTIATE_TEST_SUITE_P(kinds, GridTools, ::testing::Values("memory", "sqlite"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The ids of pages in order, each id once.
std::vector<int> joined(const std::vector<snap>& snaps, size_t from, size_t to)
{
    std::vector<int> ids;
    for (size_t i = from; i < to && i < snaps.size(); ++i)
        for (int id : snaps[i].ids)
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    return ids;
}

TEST_P(GridTools, PagesFiltersSortsAndFindsTheRowsSqliteGives)
{
    const size_t pages = 202;  // 2,020 rows pass the filter
    std::string steps = "key page_down 999\nsnap last\nkey page_down\nsnap past the end\n"
                        "key page_up 999\nsnap first\nkey page_up\nsnap past the start\n"
                        "hand-over filter Credit between 100,200\nsnap filtered\n";
    for (size_t i = 0; i < pages; ++i) steps += "key page_down\nsnap forward\n";
    for (size_t i = 0; i < pages; ++i) steps += "key page_up\nsnap back\n";
    steps += "hand-over sort Credit desc\nsnap sorted\nkey page_down\nsnap sorted next\n"
             "type f\nline 150\nsnap found\nkey Esc\n";
    const std::vector<snap> s = run_grid(steps);
    ASSERT_EQ(s.size(), 8 + 2 * pages) << transcript.substr(0, 3000);
    const std::vector<int> filtered = reference_ids("where credit between 100 and 200 order by id");
    ASSERT_EQ(filtered.size(), 2020u);
    std::vector<int> last;
    for (int i = 9991; i <= 10000; ++i) last.push_back(i);
    EXPECT_EQ(s[0].ids, last);
    EXPECT_EQ(s[1].status, "At end");
    EXPECT_EQ(s[1].ids, last);
    EXPECT_EQ(s[2].ids, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(s[3].status, "At start");
    // Forwards page by page, then back: exactly the rows of the WHERE.
    EXPECT_EQ(joined(s, 4, 5 + pages), filtered);
    EXPECT_EQ(s[4 + pages].status, "At end");
    // Back from the last page, which the forward pass ended on.
    std::vector<int> back;
    for (size_t i = 5 + 2 * pages; i-- > 4 + pages;)
        for (int id : s[i].ids)
            if (std::find(back.begin(), back.end(), id) == back.end()) back.push_back(id);
    EXPECT_EQ(back, filtered);
    EXPECT_EQ(s[4 + 2 * pages].status, "At start");
    // Sorted by credit, highest first (ties in id order); Find on the sort
    // key lands on the first row at or below 150.
    const std::vector<int> sorted = reference_ids("where credit between 100 and 200 order by credit desc, id");
    EXPECT_EQ(s[5 + 2 * pages].ids, std::vector<int>(sorted.begin(), sorted.begin() + 10));
    EXPECT_EQ(s[6 + 2 * pages].ids, std::vector<int>(sorted.begin() + 10, sorted.begin() + 20));
    const std::vector<int> found = reference_ids("where credit between 100 and 150 order by credit desc, id");
    EXPECT_EQ(s.back().ids, std::vector<int>(found.begin(), found.begin() + 10));
}

TEST_P(GridTools, MarkingKeepsTheRowsAndTheCustomisationsFilterStillDrops)
{
    std::ofstream(root_ / "grid.pcs") << "screen accounts\n{\naccept\n{\nname = id\nfilter = <=,5000\n}\n}\n";
    ::chmod((root_ / "grid.pcs").c_str(), 0600);
    extra_env_.push_back("QUOPCSPATH=" + root_.string());
    const std::vector<snap> s = run_grid("hand-over filter Credit between 100,200\nhand-over marking 1\nsnap marked\n"
                                         "key go_end\nsnap end\nhand-over marking 2\nsnap failing\n"
                                         "hand-over marking 0\nkey go_end\nsnap dropped\n"
                                         "key go_start\nsnap start\nkey Esc\n");
    ASSERT_EQ(s.size(), 5u) << transcript;
    // Every row is shown, the ones that pass marked (rows of the page from 1).
    EXPECT_EQ(s[0].ids, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_NE(s[0].text.find("marked rows: 3 4 5\n"), std::string::npos) << s[0].text;
    // The customisation's filter still ends the list at 5000.
    EXPECT_EQ(s[1].ids.back(), 5000);
    EXPECT_EQ(s[1].ids.size(), 10u);
    EXPECT_EQ(s[1].current, 5000);
    // Marking the rows that fail.
    EXPECT_NE(s[2].text.find("marked rows: 1 2 6 7 8 9 10\n"), std::string::npos) << s[2].text;
    // Without marking the failing rows go again.
    const std::vector<int> kept = reference_ids("where credit between 100 and 200 and id <= 5000 order by id");
    EXPECT_EQ(s[3].ids, std::vector<int>(kept.end() - 10, kept.end()));
    EXPECT_EQ(s[3].text.find("marked rows"), std::string::npos);
    // Go to end stands on the last row, go to start on the first.
    EXPECT_EQ(s[3].current, kept.back());
    EXPECT_EQ(s[4].status, "At start");
    EXPECT_EQ(s[4].ids, std::vector<int>(kept.begin(), kept.begin() + 10));
    EXPECT_EQ(s[4].current, kept.front());
}

TEST_P(GridTools, ColumnsThatCannotBeFilteredAreRefused)
{
    const std::vector<snap> s = run_grid("hand-over filter Region equal x\nsnap region\nkey Enter\n"
                                         "hand-over filter Credit like 1%\nsnap like\nkey Enter\nkey Esc\n");
    ASSERT_EQ(s.size(), 2u) << transcript;
    EXPECT_NE(s[0].text.find("Cannot sort, filter or aggregate this field: region"), std::string::npos) << s[0].text;
    EXPECT_NE(s[1].text.find("LIKE only valid for alpha columns: credit"), std::string::npos) << s[1].text;
}

TEST_P(GridTools, TheAggregatesAreSqlitesFiguresOfTheFilteredRows)
{
    const std::vector<snap> s = run_grid("hand-over filter Credit between 100,200\nhand-over aggregate Credit\n"
                                         "snap credit\nkey Enter\nhand-over aggregate Opened\nsnap opened\nkey Enter\n"
                                         "key Esc\n");
    ASSERT_EQ(s.size(), 2u) << transcript;
    auto value = [](const std::string& text, const std::string& label) {
        const size_t at = text.find(label);
        if (at == std::string::npos) return std::string("missing");
        std::istringstream in(text.substr(at + label.size()));
        std::string v;
        std::getline(in, v);
        const size_t from = v.find_first_not_of(' ');
        return from == std::string::npos ? std::string() : v.substr(from, v.find_last_not_of(' ') - from + 1);
    };
    EXPECT_NE(s[0].text.find("windows: Accounts | Aggregates for: Credit"), std::string::npos) << s[0].text;
    std::istringstream figures(
        sqlite("select count(*), min(credit), max(credit), sum(credit), avg(credit) from " + table() +
               " where credit between 100 and 200"));
    std::string line;
    std::getline(figures, line);
    std::vector<double> want;
    std::stringstream csv(line);
    for (std::string f; std::getline(csv, f, ',');) want.push_back(std::stod(f));
    ASSERT_EQ(want.size(), 5u) << line;
    EXPECT_EQ(std::stod(value(s[0].text, "Rows:")), want[0]);
    EXPECT_DOUBLE_EQ(std::stod(value(s[0].text, "Minimum:")), want[1]);
    EXPECT_DOUBLE_EQ(std::stod(value(s[0].text, "Maximum:")), want[2]);
    EXPECT_DOUBLE_EQ(std::stod(value(s[0].text, "Total:")), want[3]);
    EXPECT_NEAR(std::stod(value(s[0].text, "Average:")), want[4], 0.005);
    // A date column: its first and last day, no total or average.
    EXPECT_EQ(value(s[1].text, "Minimum:"), "28-SEP-1902");
    EXPECT_EQ(value(s[1].text, "Maximum:"), "27-OCT-1902");
    EXPECT_EQ(value(s[1].text, "Total:"), "");
    EXPECT_EQ(value(s[1].text, "Average:"), "");
}

TEST_P(GridTools, ExportColumnsWritesTheFilteredRowsAsSqlite3CsvGivesThem)
{
    const std::vector<snap> s = run_grid("hand-over filter Credit between 100,200\nkey -38\nsnap exported\nkey Esc\n");
    ASSERT_EQ(s.size(), 1u) << transcript;
    EXPECT_EQ(s[0].status, "At start");
    // The program was found as grid.op6: the export's name is grid_accounts.
    const std::string csv = read_all(root_ / "grid_accounts.csv");
    std::istringstream lines(csv);
    std::string heading;
    std::getline(lines, heading);
    EXPECT_EQ(heading, "Id,Credit,Opened,Name,Region\r");
    std::istringstream want(sqlite("select id, credit from " + table() + " where credit between 100 and 200 order by id"));
    int rows = 0;
    for (std::string got, expected; std::getline(want, expected); ++rows) {
        ASSERT_TRUE(std::getline(lines, got)) << rows;
        std::stringstream g(got), e(expected);
        std::string gid, gcredit, eid, ecredit;
        std::getline(g, gid, ',');
        std::getline(g, gcredit, ',');
        std::getline(e, eid, ',');
        std::getline(e, ecredit, ',');
        EXPECT_EQ(std::stoi(gid), std::stoi(eid)) << got;
        EXPECT_DOUBLE_EQ(std::stod(gcredit), std::stod(ecredit)) << got;
        EXPECT_NE(got.find(",name " + eid + ",\r"), std::string::npos) << got;
    }
    EXPECT_EQ(rows, 2020);
    std::string extra;
    EXPECT_FALSE(std::getline(lines, extra)) << extra;
}

class GridToolsOnce : public GridTools {};
INSTANTIATE_TEST_SUITE_P(memory, GridToolsOnce, ::testing::Values("memory"));

TEST_P(GridToolsOnce, TheReportProgramAndACustomProcessGetTheFileAndTheGrid)
{
    // bin/quospl of the installation: a stand-in that keeps its arguments
    // and the export file.
    std::ofstream(root_ / "bin" / "quospl") << "#!/bin/sh\necho \"$@\" >> " << (root_ / "args.txt").string()
                                            << "\ncp \"$3\" " << (root_ / "export.xml").string() << "\n";
    ::chmod((root_ / "bin" / "quospl").c_str(), 0755);
    const std::vector<snap> s = run_grid("key -47\nsnap report\nkey Esc\n");
    ASSERT_EQ(s.size(), 1u) << transcript;
    std::string args = read_all(root_ / "args.txt");
    std::istringstream words(args);
    std::string file;
    for (int i = 0; i < 3; ++i) words >> file;
    EXPECT_EQ(args, "datagrid-rpt -report " + file + " grid.op6 accounts Accounts \n");
    EXPECT_EQ(file.rfind(root_.string() + "/XPRT", 0), 0u) << file;
    EXPECT_FALSE(fs::exists(file));  // removed after the run
    const std::string xml = read_all(root_ / "export.xml");
    EXPECT_EQ(xml.rfind("<datagrid>\r\n<row>\r\n<col_1 type=\"numeric\" name=\"id\">Id</col_1>\r\n", 0), 0u)
        << xml.substr(0, 300);
    EXPECT_NE(xml.find("<col_34>a&lt;b&amp;&#233;</col_34>\r\n"), std::string::npos) << xml.substr(0, 2000);
    EXPECT_EQ(xml.substr(xml.size() - 13), "</datagrid>\r\n");
    // Custom Process needs no export privilege; Export Columns does.
    register_operator(0x24);
    fs::remove(root_ / "args.txt");
    const std::vector<snap> t = run_grid("key -48\nkey -38\nsnap refused\nkey Enter\nkey Esc\n");
    ASSERT_EQ(t.size(), 1u) << transcript;
    EXPECT_NE(t[0].text.find("Sorry, you do not have Export Columns privilege - see Administrator"), std::string::npos)
        << t[0].text;
    EXPECT_EQ(read_all(root_ / "args.txt").rfind("datagrid-rpt -custom ", 0), 0u) << read_all(root_ / "args.txt");
}

// The registration's two privilege flags: 0x0010 withholds the column sort,
// filter and aggregates, 0x0020 Export Columns; each tool is refused by its
// own flag only. A small grid: the privilege, not the rows, is under test.
TEST_P(GridToolsOnce, ThePrivilegeFlagsWithholdTheirOwnToolsOnly)
{
    compile_variant("small", "10000", "3");
    const char* const sort_refused = "Sorry, you do not have Column Sort/Filter privilege - see Administrator";
    const char* const aggregate_refused = "Sorry, you do not have Column Sort/Filter/Aggregate privilege";
    const char* const export_refused = "Sorry, you do not have Export Columns privilege - see Administrator";
    const struct {
        const char* tool;
        const char* step;
        const char* refused;
        int flag;  // the flag that withholds it
    } tools[] = {
        {"sort", "hand-over sort Credit desc", sort_refused, 0x10},
        {"filter", "hand-over filter Credit between 100,200", sort_refused, 0x10},
        {"aggregates", "hand-over aggregate Credit", aggregate_refused, 0x10},
        {"export", "key -38", export_refused, 0x20},
    };
    for (const int flags : {0, 0x10, 0x20, 0x30}) {
        register_operator(flags);
        for (const auto& t : tools) {
            fs::remove(root_ / "small_accounts.csv");
            const std::vector<snap> s = run_grid(std::string(t.step) + "\nsnap after\nkey Enter\nkey Esc\nkey Esc\n", 0,
                                                 "small");
            ASSERT_EQ(s.size(), 1u) << transcript;
            const bool refused = (flags & t.flag) != 0;
            EXPECT_EQ(s[0].text.find(t.refused) != std::string::npos, refused)
                << t.tool << " with flags " << flags << ":\n" << s[0].text;
            if (t.flag == 0x20) EXPECT_EQ(fs::exists(root_ / "small_accounts.csv"), !refused) << flags;
            if (t.flag == 0x10 && t.refused == aggregate_refused)
                EXPECT_EQ(s[0].text.find("Aggregates for: Credit") != std::string::npos, !refused) << s[0].text;
        }
    }
}

TEST_P(GridToolsOnce, AScreenWithoutADataGridIsNoGridToExport)
{
    compile_variant("review", "data-grid", "review");
    const std::vector<snap> s = run_grid("key -38\nsnap refused\nkey Enter\nkey Esc\n", 0, "review");
    ASSERT_EQ(s.size(), 1u) << transcript;
    EXPECT_NE(s[0].text.find("Sorry, this is not a Data Grid screen"), std::string::npos) << s[0].text;
}

TEST_P(GridToolsOnce, F7StartsTheCustomiserOnTheProgramItsFileTheUnitAndItsModes)
{
    const std::vector<snap> none = run_grid("key F7\nsnap none\nkey Enter\nkey Esc\n");
    ASSERT_EQ(none.size(), 1u) << transcript;
    EXPECT_NE(none[0].text.find("Can't locate QUOSCR.EXE on workstation"), std::string::npos) << none[0].text;

    std::ofstream(root_ / "quoscr") << "#!/bin/sh\necho \"$@\" > " << (root_ / "tool.tmp").string() << "\nmv "
                                   << (root_ / "tool.tmp").string() << " " << (root_ / "tool.txt").string() << "\n";
    ::chmod((root_ / "quoscr").c_str(), 0755);
    std::ofstream(root_ / "lib" / "registry") << "QUOLAN registry 1\n[Software/QUOLAN/QUOSCR]\nPath_op6=s:"
                                              << (root_ / "quoscr").string() << "\n";
    std::ofstream(root_ / "grid.pcs") << "screen accounts\n{\n}\n";
    ::chmod((root_ / "grid.pcs").c_str(), 0600);
    extra_env_.push_back("QUOPCSPATH=" + root_.string());
    const std::vector<snap> s = run_grid("key F7\nsnap note\nkey Enter\nkey Esc\n");
    ASSERT_EQ(s.size(), 1u) << transcript;
    // The note, as far as the screen's 80 columns show it.
    EXPECT_NE(s[0].text.find("NOTE: Changes made to a screen will not take effect until you exit back to the"),
              std::string::npos)
        << s[0].text;
    EXPECT_NE(s[0].text.find("Screen Customiser Launch"), std::string::npos) << s[0].text;
    // The tool runs on by itself: its arguments once it has written them.
    for (int i = 0; i < 20000000 && !fs::exists(root_ / "tool.txt"); ++i) std::this_thread::yield();
    EXPECT_EQ(read_all(root_ / "tool.txt"),
              "grid.op6 -m " + (root_ / "grid.pcs").string() + " -s accounts -c find,entry,correct,remove\n");
}

TEST_P(GridToolsOnce, InBatchModeTheScreenIsAFatalError)
{
    fs::create_symlink(fs::path(bin_) / "quospl", root_ / "bin" / "quospl");
    std::string out;
    EXPECT_EQ(run_program("quospl", {"-b", "grid"}, out), 255);
    EXPECT_NE(out.find("Screen mode entry in batch queue"), std::string::npos) << out;
}

}  // namespace
}  // namespace quo::testing
