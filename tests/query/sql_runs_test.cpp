// quosql's runs end to end: the rows of enquiries, their errors and files.
#include "sql_runs.h"

#include "query/xtr_file.h"

namespace quo::testing {
namespace {

// Rows of enquiries over the three text objects, as quosql -e writes them.
TEST_F(SqlRuns, EnquiriesGiveTheirRows)
{
    struct {
        const char* enquiry;
        const char* rows;
    } cases[] = {
        {"select name, qty from items where qty > 2 order by name", "Anchor|3\r\nBelt|7\r\nBolt|5\r\nNut|12\r\n"},
        {"select name, qty from items where qty between 3 and 7 order by qty desc", "Belt|7\r\nBolt|5\r\nAnchor|3\r\n"},
        {"select name from items where name like 'A%' order by name", "Anchor\r\nAxle\r\n"},
        {"select id, name from items where qty > 2.5 and region = 'N'", "1|Bolt\r\n"},
        // ties keep the order of the file
        {"select name, region from items order by region",
         "Belt|E\r\nBolt|N\r\nAxle|N\r\nNut|S\r\nAnchor|S\r\n"},
        {"select distinct region from items", "E\r\nN\r\nS\r\n"},
        {"select region, count(*), sum(qty), average(qty), max(name), min(qty) from items group by region",
         "E|1|7|7.00|Belt|7\r\nN|2|6|3.00|Bolt|1\r\nS|2|15|7.50|Nut|3\r\n"},
        {"select region, sum(qty) from items group by region having sum(qty) > 6", "E|7\r\nS|15\r\n"},
        {"select count(distinct region) from items", "3\r\n"},
        {"select count(*) from items where qty > 100", "0\r\n"},
        {"select name, total = qty * 2 from items where id = 2", "Nut|24\r\n"},
        // an automatic join on id, and an explicit one
        {"select ono, id, name from orders, items order by ono",
         "101|1|Bolt\r\n102|3|Axle\r\n103|1|Bolt\r\n104|4|Belt\r\n"},
        {"select o.ono, i.name, r.rname from o = orders, i = items, r = regions "
         "where o.id = i.id and i.region = r.region and o.amt > 10 order by o.ono",
         "101|Bolt|North\r\n102|Axle|North\r\n104|Belt|East\r\n"},
        {"select name, ono from items, outer orders where items.id = orders.id order by name",
         "Anchor|0\r\nAxle|102\r\nBelt|104\r\nBolt|101\r\nBolt|103\r\nNut|0\r\n"},
        {"select name from items where exists (select ono from orders where orders.id = items.id) order by name",
         "Axle\r\nBelt\r\nBolt\r\n"},
        {"select name from items where id in (select id from orders where amt > 100) order by name",
         "Axle\r\nBelt\r\n"},
        {"select name from items where qty > all (select qty from items where region = 'N') order by name",
         "Belt\r\nNut\r\n"},
        {"select name from items where qty = (select max(qty) from items)", "Nut\r\n"},
        // a correlated sub-query that groups: its sort starts anew for every row
        {"select name from items where id in (select orders.id from orders where orders.id = items.id "
         "group by orders.id) order by name",
         "Axle\r\nBelt\r\nBolt\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(query(std::string(c.enquiry) + "\n"), 0) << c.enquiry << "\n" << out;
        EXPECT_EQ(out, c.rows) << c.enquiry;
    }
}

TEST_F(SqlRuns, ParametersStandForDollarNumbers)
{
    write("p.enq", "select name from items where qty > $1 order by name\n");
    ASSERT_EQ(run_program("quosql", {"-e", "p", "6"}, out), 0) << out;
    EXPECT_EQ(out, "Belt\r\nNut\r\n");
}

}  // namespace
}  // namespace quo::testing

namespace quo::testing {
namespace {

TEST_F(SqlRuns, UsageEndsWith255)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"-q", "q"}, std::vector<std::string>{"-E", "q"},
          std::vector<std::string>{"-b"}}) {
        EXPECT_EQ(run_program("quosql", args, out), 255) << out;
        EXPECT_NE(out.find("Usage: "), std::string::npos) << out;
        EXPECT_NE(out.find("[-f html_format_file] file.enq [args]"), std::string::npos) << out;
    }
}

TEST_F(SqlRuns, TheQueueNumberOfABatchRunIsSkippedOnlyBeforeAName)
{
    write("n.enq", "select name from items where id = 1 format is external\n");
    write("3.enq", "select name from items where id = 2 format is external\n");
    ASSERT_EQ(run_program("quosql", {"-b", "3", "n"}, out), 0) << out;
    EXPECT_EQ(read_all(root_ / "n.txt"), "Bolt\r\n");
    ASSERT_EQ(run_program("quosql", {"-b", "3"}, out), 0) << out;
    EXPECT_EQ(read_all(root_ / "3.txt"), "Nut\r\n");
}

TEST_F(SqlRuns, CompileErrorsEndWithTheFirstErrorsLine)
{
    EXPECT_EQ(query("select name from nosuch\n"), 1) << out;
    EXPECT_NE(read_all(root_ / "q.err").find("line 1: ERROR  Object not defined in dictionary - 'nosuch'"),
              std::string::npos)
        << read_all(root_ / "q.err");
    EXPECT_EQ(query(std::string(299, '\n') + "select name frm items\n"), 254) << out;
    struct {
        const char* enquiry;
        const char* message;
    } cases[] = {
        {"drop items", "Statement not implemented"},
        {"select name from items where id = 1 1", "Unknown text after query"},
        {"insert into orders (ono, id, amt) select id, qty from items", "Incorrect number of SELECTed fields"},
        {"select name from items where id in (select id, qty from orders)", "Sub-query must only SELECT one field"},
        {"select name from i = items, i = orders", "Object multiply defined"},
        {"select name from items format is nonsense", "Unknown report format"},
        {"select name from items where exists (name)", "SELECT statement expected"},
        {"select name from items where any (select qty from items)", "EXISTS required"},
        {"select name from items where qty > any (select qty, id from items)", "Sub-query must only SELECT one field"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(query(std::string(c.enquiry) + "\n"), 1) << c.enquiry;
        EXPECT_NE(read_all(root_ / "q.err").find(c.message), std::string::npos) << c.enquiry << "\n"
                                                                                  << read_all(root_ / "q.err");
    }
}

TEST_F(SqlRuns, ASubQueryValueOfTwoRowsEndsTheRun)
{
    EXPECT_EQ(query("select name from items where qty = (select qty from items where region = 'N')\n"), 255);
}

TEST_F(SqlRuns, LotusFormatQuotesTexts)
{
    write("items.txt", "001Big \"A\"   012N \n");
    write("orders.enq", "select name, qty from items format is csv\n");
    ASSERT_EQ(run_program("quosql", {"-b", "orders"}, out), 0) << out;
    EXPECT_EQ(read_all(root_ / "orders.prn"), "\"Big \"\"A\"\"\",12\r\n");
}

TEST_F(SqlRuns, FixedWorkNamesStayAndOthersGo)
{
    const std::string temp = (root_ / "temp").string();
    fs::create_directories(temp);
    extra_env_.push_back("TEMP=" + temp);
    ASSERT_EQ(query("select name from items where id = 1 format is external\n", {"-bx"}), 0) << out;
    const std::string extract = read_all(root_ / "Sextract");
    ASSERT_GE(extract.size(), 12u + 160u);
    EXPECT_EQ(extract.substr(0, 12), std::string("\x45\x23\x01\x00\x00\x00\x00\x00\x0a\x00\x00\x00", 12));
    EXPECT_TRUE(fs::exists(root_ / "Spreproc"));
    fs::remove(root_ / "Sextract");
    fs::remove(root_ / "Spreproc");
    ASSERT_EQ(query("select name from items where id = 1 format is external\n", {"-b"}), 0) << out;
    EXPECT_EQ(query("select name from nosuch\n", {"-b"}), 1);
    EXPECT_TRUE(fs::is_empty(temp));
    EXPECT_FALSE(fs::exists(root_ / "Sextract"));
}

TEST_F(SqlRuns, ASpreadsheetThatCannotStartIsReportedAndTheRunGoesOn)
{
    ASSERT_EQ(query("select name from items format is excel\n", {"-b"}), 0) << out;
    EXPECT_NE(out.find("Can not start Excel"), std::string::npos) << out;
}

}  // namespace
}  // namespace quo::testing

namespace quo::testing {
namespace {

TEST_F(SqlRuns, ChangesNeedLevelNine)
{
    std::ofstream(root_ / "lib" / "quouser") << platform::os_user_name().value_or("unknown") << ":8:E:tester::::::4:\n";
    EXPECT_EQ(query("delete from orders\n", {"-b"}), 255) << out;
    EXPECT_NE(out.find("You require level 9 security for data manipulation"), std::string::npos) << out;
    EXPECT_EQ(read_all(root_ / "orders.txt").size(), 44u);
}

TEST_F(SqlRuns, AChangeIsConfirmedFirst)
{
    fs::create_symlink(fs::path(bin_) / "quosql_scripted", root_ / "bin" / "quosql_scripted");
    write("q.enq", "update items set qty = 0\n");
    write("no.steps", "key enter\nkey 'n'\nkey enter\n");
    ASSERT_EQ(run_program("quosql_scripted", {"--steps", "no.steps", "--transcript", "t.txt", "--snap-waits", "--", "q"}, out), 255)
        << out;
    const std::string transcript = read_all(root_ / "t.txt");
    EXPECT_NE(transcript.find("WARNING: this will UPDATE ALL records in object items."), std::string::npos)
        << transcript;
    EXPECT_NE(transcript.find("Aborted!!"), std::string::npos) << transcript;
    EXPECT_NE(read_all(root_ / "items.txt").find("001Bolt      005"), std::string::npos);
}

}  // namespace
}  // namespace quo::testing

namespace quo::testing {
namespace {

class SqlWriterRuns : public SqlRuns {
protected:
    void SetUp() override
    {
        SqlRuns::SetUp();
        if (root_.empty() || IsSkipped())
            return;
        fs::create_symlink(fs::path(bin_) / "quosql_scripted", root_ / "bin" / "quosql_scripted");
    }
    bool spool_left()
    {
        for (const auto& e : fs::directory_iterator(root_))
            if (e.path().filename().string().rfind("#P", 0) == 0)
                return true;
        return false;
    }
};

TEST_F(SqlWriterRuns, TheListWriterGetsItsCommandLine)
{
    fake("quolst");
    ASSERT_EQ(query("select name from items\n", {"-b"}), 0) << out;
    std::vector<std::string> args = recorded();
    ASSERT_EQ(args.size(), 6u);
    EXPECT_EQ(args[0], "-b");
    EXPECT_EQ(args[1], "-f");
    EXPECT_EQ(args[2], (root_ / "q.enq").string());
    EXPECT_TRUE(fs::path(args[5]).filename().string().rfind("#P", 0) == 0) << args[5];
    ASSERT_EQ(query("select name from items\n", {"-bc"}), 0) << out;
    EXPECT_EQ(recorded()[0], "-c");
    ASSERT_EQ(query("select name from items\n", {"-H", "list.html", "-f", "fmt.ini"}), 0) << out;
    args = recorded();
    ASSERT_EQ(args.size(), 8u) << args.size();
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 3), (lines{"-b", "-H", "-f"}));
    EXPECT_EQ(args[6], "list.html");
    EXPECT_EQ(args[7], "fmt.ini");
}

TEST_F(SqlWriterRuns, AWriterThatFailsEndsTheRunAndTheSpoolGoes)
{
    fake("quolst");
    extra_env_.push_back("RECORDER_EXIT=1");
    EXPECT_EQ(query("select name from items\n", {"-b"}), 255) << out;
    EXPECT_FALSE(spool_left());
}

TEST_F(SqlWriterRuns, InputValuesAreAskedOfTheUser)
{
    write("q.enq", "select name from items where qty > input numeric prompt \"Least quantity\" format is external\n");
    write("in.steps", "line 6\n");
    ASSERT_EQ(run_program("quosql_scripted", {"--steps", "in.steps", "--transcript", "t.txt", "--", "-p", "q"}, out), 0)
        << out << read_all(root_ / "t.txt");
    EXPECT_EQ(read_all(root_ / "q.txt"), "Nut\r\nBelt\r\n");
    // without a user the run ends at once
    EXPECT_EQ(run_program("quosql", {"-b", "q"}, out), 255);
}

TEST_F(SqlWriterRuns, ABackgroundRunIsSubmittedWithItsTimeAndAnswers)
{
    fake("quobatch");
    fs::create_directories(root_ / "batch");
    write("batch/LOCK_A", "");
    write("q.enq", "select name from items format is external\n");
    write("b.steps", "line 2\nline 7\nline\n");
    ASSERT_EQ(run_program("quosql_scripted", {"--steps", "b.steps", "--transcript", "t.txt", "--", "q", "x"}, out), 0)
        << read_all(root_ / "t.txt");
    EXPECT_EQ(recorded(), (lines{"-q", "q", "-t", "0700", "-b", "2", (root_ / "q.enq").string(), "x"}));
    EXPECT_FALSE(fs::exists(root_ / "q.txt"));  // submitted, not run

    write("q.enq", "select name from items where name = input alpha prompt \"Name\" format is external\n");
    write("b.steps", "line a'b\"c\nline Nut\nline 0\nline\nline\n");
    ASSERT_EQ(run_program("quosql_scripted", {"--steps", "b.steps", "--transcript", "t.txt", "--", "q"}, out), 0)
        << read_all(root_ / "t.txt");
    std::vector<std::string> args = recorded();
    ASSERT_EQ(args.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 6),
              (lines{"-q", "q", "-b", "0", "-z", "-f"}));
    EXPECT_EQ(args[6], (root_ / "q.enq").string());
    EXPECT_EQ(fs::path(args[7]).extension(), ".enq");
}

}  // namespace
}  // namespace quo::testing

namespace quo::testing {
namespace {

TEST_F(SqlRuns, AProgramsQueryRunsTheEnquiry)
{
    write("sales.enq", "select name, qty from items where region = 'S' format is external\n");
    compile("parent", "procedure main returning s pic s9(3)\nquery 'sales' spool no-pause\nset s = exit_status()\nend\n");
    ASSERT_EQ(run_main("parent"), 0) << out;
    EXPECT_EQ(values, (lines{"0"}));
    EXPECT_EQ(read_all(root_ / "sales.txt"), "Nut|12\r\nAnchor|3\r\n");
    write("sales.enq", "select name from nosuch\n");
    compile("bad", "procedure main\nquery 'sales' spool no-pause\nend\n");
    run_main("bad");
    EXPECT_NE(out.find("Error executing QUERY 'sales'"), std::string::npos) << out;
}

}  // namespace
}  // namespace quo::testing

namespace quo::testing {
namespace {

// A writer that sends the tool a signal and ends.
TEST_F(SqlRuns, ASignalEndsTheRunWithItsNumber)
{
    for (int sig : {15, 2}) {
        fs::remove(root_ / "bin" / "quolst");
        write("bin/quolst", "#!/bin/sh\nkill -" + std::to_string(sig) + " $PPID\n");
        fs::permissions(root_ / "bin" / "quolst", fs::perms::owner_all);
        EXPECT_EQ(query("select name from items\n", {"-b"}), sig) << out;
        EXPECT_NE(out.find("*** Terminated with signal " + std::to_string(sig) + " ***"), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace quo::testing

namespace quo::testing {
namespace {

TEST_F(SqlRuns, ColumnsCarryTheirDocumentation)
{
    fake("quolst");
    ASSERT_EQ(query("select name, qty from items where id = 1\n", {"-bx"}), 0) << out;
    xtr_reader reader;
    ASSERT_EQ(reader.open((root_ / "Sextract").c_str()), 0);
    ASSERT_EQ(reader.columns.size(), 2u);
    EXPECT_EQ(reader.columns[0].column_name, "name");
    EXPECT_EQ(reader.columns[0].doc_text, "The item's name");
    EXPECT_EQ(reader.columns[1].doc_text, "");
    EXPECT_EQ(reader.record_length, 13);
}

TEST_F(SqlRuns, AnObjectAboveTheOperatorsLevelIsRefused)
{
    std::ofstream(root_ / "lib" / "quouser") << platform::os_user_name().value_or("unknown") << ":8:E:tester::::::4:\n";
    EXPECT_EQ(query("select region from vault\n"), 1);
    EXPECT_NE(read_all(root_ / "q.err").find("You have insufficient security to access object"), std::string::npos);
}

TEST_F(SqlWriterRuns, TheUserChoosesViewOrSpool)
{
    fake("quolst");
    write("q.enq", "select name from items\n");
    write("v.steps", "click View only\n");
    ASSERT_EQ(run_program("quosql_scripted", {"--steps", "v.steps", "--transcript", "t.txt", "--", "q"}, out), 0)
        << read_all(root_ / "t.txt");
    std::vector<std::string> args = recorded();
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[0], "-f");
}

}  // namespace
}  // namespace quo::testing

namespace quo::testing {
namespace {

// With a title the enquiry named is the caller's temporary copy: it goes
// when it is the operator's own file of the temporary directory, and only
// then.
TEST_F(SqlRuns, ATitledRunRemovesOnlyItsOwnTemporaryCopy)
{
    const fs::path temp = root_ / "temp";
    fs::create_directories(temp);
    extra_env_.push_back("TEMP=" + temp.string());
    write("temp/copy.enq", "select name from items where id = 1 format is external\n");
    ASSERT_EQ(run_program("quosql", {"-b", "-f", "Sales", (temp / "copy.enq").string()}, out), 0) << out;
    EXPECT_FALSE(fs::exists(temp / "copy.enq"));
    EXPECT_EQ(read_all(root_ / "Sales.txt"), "Bolt\r\n");
    write("kept.enq", "select name from items where id = 2 format is external\n");
    ASSERT_EQ(run_program("quosql", {"-b", "-f", "Sales", "kept"}, out), 0) << out;
    EXPECT_TRUE(fs::exists(root_ / "kept.enq"));
    write("kept.enq", "select name from nosuch\n");
    EXPECT_EQ(run_program("quosql", {"-b", "-f", "Sales", "kept"}, out), 1) << out;
    EXPECT_TRUE(fs::exists(root_ / "Sales.err"));
}

}  // namespace
}  // namespace quo::testing

namespace quo::testing {
namespace {

// GROUP BY sorts on its list, then by an ORDER BY that is not a leading
// part of it; the difference is a warning, and the run goes on.
TEST_F(SqlRuns, AnOrderThatDiffersFromTheGroupsIsAWarning)
{
    ASSERT_EQ(query("select region, count(*), min(name) from items group by region order by name\n"), 0) << out;
    EXPECT_EQ(out, "E|1|Belt\r\nN|2|Axle\r\nS|2|Anchor\r\n");
    EXPECT_NE(read_all(root_ / "q.err").find("GROUP BY and ORDER BY lists are different"), std::string::npos);
}

}  // namespace
}  // namespace quo::testing

namespace quo::testing {
namespace {

// An enquiry as the enquiry generator writes it: comment lines, one clause
// word a line and the items below it after a tab, the output section.
TEST_F(SqlRuns, TheGeneratorsLayoutRuns)
{
    ASSERT_EQ(query("// Items of the south\n"
                    "select\n"
                    "\tname\n"
                    "\tdouble = qty * 2\n"
                    "from\n"
                    "\titems\n"
                    "where\n"
                    "\tregion = 'S'\n"
                    "order by name descending \n"
                    "format is external\n"),
              0)
        << out;
    EXPECT_EQ(out, "Nut|24\r\nAnchor|6\r\n");
}

}  // namespace
}  // namespace quo::testing
