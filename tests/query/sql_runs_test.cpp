// quosql's runs end to end: the rows of enquiries, their errors and files.
#include "sql_runs.h"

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
