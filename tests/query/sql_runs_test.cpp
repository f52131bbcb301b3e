// quosql's runs end to end over text objects: parameters, usage, errors,
// output files, writers, submission and signals (the rows of enquiries on
// every kind of object are sql_kinds_test.cpp's).
#include "sql_runs.h"

#include "data/dbperm_rows.h"
#include "query/xtr_file.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace quo::testing {
namespace {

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
        for (const char* line : {"Usage: ", " [-elsrdcb] file.enq [args]", " [-elsrdcb] [-[H|h] output-file-name] file.enq",
                                 "output-file-name] [-f html_format_file] file.enq [args]"})
            EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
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
        // an error before FROM: the objects are still defined, the line is the error's
        {"select name, set from items", "SET in not required in SELECT clause"},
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

// An error in the select list leaves the clauses after it to compile: the
// error is the listing's only one. A NUL byte is a bad character of its
// line, not its end.
TEST_F(SqlRuns, AnErrorInTheSelectListIsTheOnlyOne)
{
    struct {
        std::string enquiry;
        const char* message;
    } cases[] = {
        {"select max(distinct qty) from items", "DISTINCT invalid for this function"},
        {"select count(qty) from items", "Invalid parameter list for function"},
        {"select items.name, name from items", "All references must have all or no object prefixes"},
        {"select name, count(qty), qty from items where qty > 1 order by name", "Invalid parameter list for function"},
        {std::string("select name from items where id = 1", 35) + '\0' + " or id = 2", "Invalid character"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(query(c.enquiry + "\n"), 1) << c.enquiry;
        const std::string listing = read_all(root_ / "q.err");
        EXPECT_NE(listing.find(c.message), std::string::npos) << c.enquiry << "\n" << listing;
        size_t errors = 0;
        for (size_t at = listing.find("ERROR"); at != std::string::npos; at = listing.find("ERROR", at + 1))
            ++errors;
        EXPECT_EQ(errors, 1u) << c.enquiry << "\n" << listing;
    }
}

TEST_F(SqlRuns, AnEnquiryNotFoundIsNamedAsTheEnquiryFile)
{
    EXPECT_EQ(run_program("quosql", {"-b", "nosuch"}, out), 255);
    EXPECT_NE(out.find("Can't find enquiry file"), std::string::npos) << out;
}

// Words of the verb table that the query language has otherwise are names:
// a field spelled like a function without its underscore, a computed
// column named like a function, and ORDER BY on either.
TEST_F(SqlRuns, WordsSpelledLikeFunctionsAreNames)
{
    struct {
        const char* enquiry;
        const char* rows;
    } cases[] = {
        {"select lineno from lines order by lineno desc", "3\r\n2\r\n1\r\n"},
        {"select lineno from lines where lineno > 1", "2\r\n3\r\n"},
        {"select name, val = qty * 2 from items where id < 3 order by val desc", "Nut|24\r\nBolt|10\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(query(std::string(c.enquiry) + "\n"), 0) << c.enquiry << "\n" << out;
        EXPECT_EQ(out, c.rows) << c.enquiry;
    }
}

TEST_F(SqlRuns, ASubQueryValueOfTwoRowsEndsTheRun)
{
    EXPECT_EQ(query("select name from items where qty = (select qty from items where region = 'N')\n", {"-b"}), 255);
    EXPECT_NE(out.find("Sub-query returned 2 records, use ALL/ANY SELECT"), std::string::npos) << out;
}

// A sub-query's rows, in memory while few and in its work file beyond a
// block of them, are read back whole either way.
TEST_F(SqlRuns, ASubQueryReadsEveryRowItMade)
{
    for (int rows : {10, 40000}) {
        std::string text;
        for (int i = 1; i <= rows; ++i)
            text += i == rows ? "001Last      001E \n" : "001Bolt      005N \n";
        write("items.txt", text);
        ASSERT_EQ(query("select rname from regions where region in (select region from items) order by rname\n"), 0)
            << out;
        EXPECT_EQ(out, "East\r\nNorth\r\n") << rows;
    }
}

// The table permissions file of the installation: an object it does not
// grant is refused when the enquiry is compiled.
TEST_F(SqlRuns, AnObjectThePermissionsFileDoesNotGrantIsRefused)
{
    write_dbperm((root_ / "sysinfo" / "DBPERM0").string(), {{"*", "*", 'G', "items"}});
    release_database();
    ASSERT_EQ(query("select name from items where id = 1\n"), 0) << out;
    EXPECT_EQ(out, "Bolt\r\n");
    EXPECT_EQ(query("select ono from orders\n"), 1) << out;
    EXPECT_NE(read_all(root_ / "q.err").find("You are not permitted access to this object"), std::string::npos)
        << read_all(root_ / "q.err");
}

TEST_F(SqlRuns, AnEmptyObjectGivesNoRowsAndItsSummary)
{
    write("items.txt", "");
    ASSERT_EQ(query("select name from items format is external\n", {"-b"}), 0) << out;
    EXPECT_NE(out.find("0 records extracted (from 0 records tested)"), std::string::npos) << out;
    EXPECT_EQ(read_all(root_ / "q.txt"), "");
}

// A memory object belongs to the program that made it: in a run of its
// own the tool finds none, names it and reads nothing.
TEST_F(SqlRuns, AnObjectThatDoesNotOpenIsNamedAndNothingRuns)
{
    EXPECT_EQ(query("select name from items, memo format is external\n", {"-b"}), 255) << out;
    for (const char* line : {"*** I/O ERROR ***", "Operation : OPEN", "Object    : memo", "No such file"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_FALSE(fs::exists(root_ / "q.txt"));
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
    // a text of 10 and 3 numbers of 8: a record of 34 after two descriptors
    fake("quolst");
    ASSERT_EQ(query("select code, levels from stock\n", {"-bx"}), 0) << out;
    const std::string extract = read_all(root_ / "Sextract");
    EXPECT_EQ(extract.substr(0, 12), std::string("\x45\x23\x02\x00\x00\x00\x00\x00\x22\x00\x00\x00", 12));
    EXPECT_EQ(extract.substr(332), "Widget    000000120000003400000056");
    EXPECT_TRUE(fs::exists(root_ / "Spreproc"));
    fs::remove(root_ / "Sextract");
    fs::remove(root_ / "Spreproc");
    ASSERT_EQ(query("select name from items where id = 1 format is external\n", {"-b"}), 0) << out;
    EXPECT_EQ(query("select name from nosuch\n", {"-b"}), 1);
    EXPECT_TRUE(fs::is_empty(temp));
    EXPECT_FALSE(fs::exists(root_ / "Sextract"));
}

// The kept extraction file is never written through a link planted under
// its name, and is the operator's alone whatever mode an older one had.
TEST_F(SqlRuns, AKeptExtractionFollowsNoLinkAndIsPrivate)
{
    fake("quolst");
    write("target.txt", "keep");
    fs::create_symlink(root_ / "target.txt", root_ / "Sextract");
    EXPECT_EQ(query("select name from items\n", {"-bx"}), 255) << out;
    EXPECT_NE(out.find("Can't create 'Sextract'"), std::string::npos) << out;
    EXPECT_EQ(read_all(root_ / "target.txt"), "keep");
    fs::remove(root_ / "Sextract");
    write("Sextract", "old rows");
    fs::permissions(root_ / "Sextract", fs::perms::all);
    ASSERT_EQ(query("select name from items\n", {"-bx"}), 0) << out;
    EXPECT_EQ(fs::status(root_ / "Sextract").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// A kept extraction file ends with the rows made before the run failed:
// Belt's, before Anchor's sub-query gives two rows.
TEST_F(SqlRuns, AKeptExtractionHoldsTheRowsBeforeAFailure)
{
    fake("quolst");
    EXPECT_EQ(query("select name from items where id > 3 and qty = "
                    "(select i2.qty from i2 = items where i2.region = items.region)\n",
                    {"-bx"}),
              255)
        << out;
    EXPECT_NE(out.find("Sub-query returned 2 records"), std::string::npos) << out;
    xtr_reader reader;
    ASSERT_EQ(reader.open((root_ / "Sextract").c_str()), 0);
    std::vector<uint8_t> row(reader.record_length);
    ASSERT_EQ(reader.read(0, row.data()), 1);
    EXPECT_EQ(std::string(row.begin(), row.end()), "Belt      ");
    EXPECT_EQ(reader.read(1, row.data()), 0);
}

TEST_F(SqlRuns, ASpreadsheetThatCannotStartIsReportedAndTheRunGoesOn)
{
    fake("quolst");
    ASSERT_EQ(query("select name from items format is excel\n", {"-b"}), 0) << out;
    EXPECT_NE(out.find("Can not start Excel"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(root_ / "recorded.txt"));  // no writer either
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
    // A text spool or an XML report (or its style sheet) in the directory.
    bool spool_left()
    {
        for (const auto& e : fs::directory_iterator(root_)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("#P", 0) == 0 || e.path().extension() == ".xml" || e.path().extension() == ".xsl")
                return true;
        }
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
    EXPECT_EQ(fs::path(args[5]).extension(), ".xml") << "XML reports are on: " << args[5];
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

// A signal that ends the tool ends the writer it waits for first: a
// writer that terminates the tool and then waits for a signal of its own.
TEST_F(SqlWriterRuns, ATerminationEndsTheWriterToo)
{
    fs::remove(root_ / "bin" / "quolst");
    write("bin/quolst", "#!/bin/sh\necho $$ > writer.pid\nkill -15 $PPID\nexec tail -f /dev/null\n");
    fs::permissions(root_ / "bin" / "quolst", fs::perms::owner_all);
    EXPECT_EQ(query("select name from items\n", {"-b"}), 15) << out;
    EXPECT_NE(out.find("*** Terminated with signal 15 ***"), std::string::npos) << out;
    const pid_t writer = std::stoi(read_all(root_ / "writer.pid"));
    // Ended and waited for: no such process is left.
    EXPECT_NE(::kill(writer, 0), 0);
    if (::kill(writer, 0) == 0)
        ::kill(writer, SIGKILL);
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

    // The answer holding both quotes is asked again; the rewritten copy,
    // which the background tool is given, has the next one in its place.
    fs::remove(root_ / "bin" / "quobatch");
    write("bin/quobatch", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > recorded.txt\ncp \"$8\" copy.enq\n");
    fs::permissions(root_ / "bin" / "quobatch", fs::perms::owner_all);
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
    const std::string copy = read_all(root_ / "copy.enq");
    EXPECT_NE(copy.find("name = \"Nut\""), std::string::npos) << copy;
    EXPECT_EQ(copy.find("input"), std::string::npos) << copy;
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

// A signal in the middle of the record loop, without timing: the rows go to
// a pipe, each flushed as it is made, and are more than the pipe holds, so
// that once the first row has come quosql cannot end before the test reads
// on; the signal sent then finds it in the loop.
class SignalledRuns : public SqlRuns {
protected:
    // quosql -e over 30000 items, sent sig after the first row; its status,
    // the rows it wrote, and its standard error in errors.
    int signalled_after_first_row(int sig, std::vector<std::string>& rows)
    {
        std::string text;
        char line[32];
        for (int i = 1; i <= total; ++i) {
            std::snprintf(line, sizeof line, "%03dR%05d    005N \n", i % 1000, i);
            text += line;
        }
        write("items.txt", text);
        write("q.enq", "select name from items\n");
        const fs::path fifo = root_ / "rows";
        if (::mkfifo(fifo.c_str(), 0600) != 0)
            return -2;
        // Open before the start: the program's open of the other end then
        // does not wait for a reader.
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        const pid_t pid = start_program("quosql", {"-e", "q"}, "rows", "errors.txt");
        ::fcntl(fd, F_SETFL, 0);
        std::string got;
        char c;
        while (got.find('\n') == std::string::npos && ::read(fd, &c, 1) == 1)
            got += c;
        ::kill(pid, sig);
        char block[4096];
        for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;)
            got.append(block, static_cast<size_t>(n));
        ::close(fd);
        const int status = wait_program(pid, "errors.txt", errors);
        rows.clear();
        std::istringstream in(got);
        for (std::string row; std::getline(in, row);)
            rows.push_back(row);
        return status;
    }
    // Whether the rows begin with the items' first rows, in order, and stop
    // short of the last.
    ::testing::AssertionResult first_rows(const std::vector<std::string>& rows, size_t count)
    {
        if (count == 0 || count >= static_cast<size_t>(total))
            return ::testing::AssertionFailure() << count << " rows";
        for (size_t i = 0; i < count; ++i) {
            char want[16];
            std::snprintf(want, sizeof want, "R%05zu\r", i + 1);
            if (rows[i] != want)
                return ::testing::AssertionFailure() << "row " << i + 1 << " is " << rows[i];
        }
        return ::testing::AssertionSuccess();
    }
    static constexpr int total = 30000;
    std::string errors;
};

TEST_F(SignalledRuns, AnInterruptEndsTheLoopAndTheRunGoesOnWithTheRowsSoFar)
{
    std::vector<std::string> rows;
    EXPECT_EQ(signalled_after_first_row(SIGINT, rows), 0) << errors;
    EXPECT_TRUE(first_rows(rows, rows.size()));
    EXPECT_NE(errors.find("Query interrupted with signal 2"), std::string::npos) << errors;
}

TEST_F(SignalledRuns, ATerminationEndsTheRunWithTheSignalsNumber)
{
    std::vector<std::string> rows;
    EXPECT_EQ(signalled_after_first_row(SIGTERM, rows), 15) << errors;
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), "*** Terminated with signal 15 ***");
    EXPECT_TRUE(first_rows(rows, rows.size() - 1));
}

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
