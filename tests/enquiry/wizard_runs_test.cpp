// The wizards end to end, as a user drives them through quoenq_scripted:
// the where clause through its screen and the criteria grid, a calculation
// through the CALCULATION WIZARD, and Lst->Rpt.
#include "enquiry_runs.h"

#include <sstream>

namespace quo::testing {
namespace {

class Wizards : public EnquiryRuns {
protected:
    // The sales lines: region, amt, qty, price.
    static constexpr const char* sales_rows[][4] = {
        {"N", "100", "5", "10"}, {"S", "250", "12", "3"}, {"N", "30", "1", "100"},
        {"E", "400", "7", "20"}, {"S", "5", "3", "5"},
    };
    // sales.txt beside the enquiries, for the query tool.
    void write_sales()
    {
        std::ofstream f(root_ / "q" / "sales.txt");
        for (const auto& r : sales_rows) {
            char line[32];
            std::snprintf(line, sizeof line, "%-2s%04d%03d%03d\n", r[0], std::atoi(r[1]), std::atoi(r[2]),
                          std::atoi(r[3]));
            f << line;
        }
    }
    bool query_tool()
    {
        if (!fs::exists(fs::path(bin_) / "quosql"))
            return false;
        fs::create_symlink(fs::path(bin_) / "quosql", root_ / "bin" / "quosql");
        write_sales();
        return true;
    }
    // sqlite3's rows for a query over the same sales, one a line.
    std::string sqlite(const std::string& query)
    {
        std::string sql = "create table sales(region text, amt integer, qty integer, price integer);";
        for (const auto& r : sales_rows)
            sql += std::string("insert into sales values('") + r[0] + "'," + r[1] + "," + r[2] + "," + r[3] + ");";
        std::string rows;
        wait_program(start_program_path("/usr/bin/sqlite3", {":memory:", sql + query}, "sqlite.txt"), "sqlite.txt",
                     rows);
        return rows;
    }
    // quosql -e's rows of an enquiry, one a line.
    std::string query_rows(const std::string& name)
    {
        std::string rows;
        EXPECT_EQ(run_program("quosql", {"-e", (root_ / "q" / name).string()}, rows), 0) << rows;
        for (size_t at; (at = rows.find('\r')) != std::string::npos;)
            rows.erase(at, 1);
        return rows;
    }
    static std::string sorted_lines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        std::sort(lines.begin(), lines.end());
        std::string out;
        for (const std::string& l : lines)
            out += l + "\n";
        return out;
    }
};

// The snap of a label: from its heading to the next one.
std::string snap_of(const std::string& transcript, const std::string& label)
{
    const size_t from = transcript.find("--- snap ");
    for (size_t at = from; at != std::string::npos; at = transcript.find("--- snap ", at + 1)) {
        const size_t end_of_heading = transcript.find('\n', at);
        if (transcript.compare(end_of_heading - label.size() - 4, label.size(), label) == 0) {
            const size_t next = transcript.find("--- ", end_of_heading);
            return transcript.substr(at, next - at);
        }
    }
    return "";
}

TEST_F(Wizards, TheGridRewritesTheWhereClause)
{
    enquiry_file("w.enq", "select custno, balance from customer\nwhere custno > 1 and balance < 2 or custno = 3\n");
    // Where, Wizard, Accept; left with the changes saved.
    EXPECT_EQ(run_generator("key 'w'\nkey 'w'\nsnap grid\nkey 'a'\nkey Esc\nkey enter\n", {"w.enq"}), 0)
        << transcript;
    const std::string grid = snap_of(transcript, "grid");
    EXPECT_NE(grid.find("  Field                      Criteria1OR Criteria2OR"), std::string::npos) << grid;
    EXPECT_NE(grid.find(" *custno                    > 1         = 3\n"), std::string::npos) << grid;
    EXPECT_NE(grid.find(" *balance                   < 2\n"), std::string::npos) << grid;
    const std::string saved = "select\n\tcustno\n\tbalance\nfrom\n\tcustomer\nwhere\n\t( ( custno > 1 ) AND\n"
                              "\t( balance < 2 ) ) OR\n\t( custno = 3 )\nformat is lst\n";
    EXPECT_EQ(enquiry_text("w.enq"), saved);
    // Read again, the grid is the same.
    EXPECT_EQ(run_generator("key 'w'\nkey 'w'\nsnap again\nkey Esc\nkey Esc\nkey Esc\n", {"w.enq"}), 0) << transcript;
    const std::string again = snap_of(transcript, "again");
    EXPECT_EQ(again.substr(again.find('\n')), grid.substr(grid.find('\n'))) << transcript;
    EXPECT_EQ(enquiry_text("w.enq"), saved);
}

// Cells made by the relation builder's menus, in two columns.
TEST_F(Wizards, CellsAreBuiltFromMenus)
{
    enquiry_file("b.enq", "select custno, custname from customer\n");
    const char* steps =
        "key 'w'\nkey 'w'\n"
        // custno: Relationship, Greater, Literal Value 100.
        "key 'c'\nsnap menu\nkey 'r'\nkey 'r'\nkey 'v'\nline 100\n"
        // custname: Relationship, Equal, Literal Value A (quoted: a text field).
        "key down\nkey 'c'\nkey 'r'\nkey 'e'\nkey 'v'\nline A\n"
        // Criteria2, custno: Relationship, Less, Literal Value 5.
        "key 'r'\nkey up\nkey 'c'\nkey 'r'\nkey 'l'\nkey 'v'\nline 5\n"
        "snap cells\nkey 'a'\nkey Esc\nkey enter\n";
    EXPECT_EQ(run_generator(steps, {"b.enq"}), 0) << transcript;
    EXPECT_NE(snap_of(transcript, "menu").find("( custno  relation  Expression )"), std::string::npos) << transcript;
    EXPECT_EQ(enquiry_text("b.enq"), "select\n\tcustno\n\tcustname\nfrom\n\tcustomer\nwhere\n"
                                     "\t( ( custno > 100  ) AND\n\t( custname = \"A\"  ) ) OR\n\t( custno < 5  )\n"
                                     "format is lst\n")
        << transcript;
}

TEST_F(Wizards, TheWhereScreenEditsItsLines)
{
    // A line of 70 characters has no room for a name of 10.
    const std::string line = "c.custname = \"" + std::string(54, 'x') + "\"";
    enquiry_file("s.enq", "select c.custname from c = customer\nwhere " + line + "\n");
    EXPECT_EQ(run_generator("key 'w'\nkey 's'\nsnap refused\nkey enter\nsnap moved\nkey Esc\nkey Esc\n", {"s.enq"}),
              0)
        << transcript;
    EXPECT_NE(snap_of(transcript, "refused").find("Move to next line, because no more space in this line"),
              std::string::npos)
        << transcript;
    EXPECT_NE(snap_of(transcript, "moved").find("\n *___"), std::string::npos) << transcript;
    EXPECT_EQ(enquiry_text("s.enq"), "select c.custname from c = customer\nwhere " + line + "\n");
    // Del-line on the only line, Accept: no where clause.
    EXPECT_EQ(run_generator("key 'w'\nkey 'd'\nkey 'a'\nkey Esc\nkey enter\n", {"s.enq"}), 0) << transcript;
    EXPECT_EQ(enquiry_text("s.enq"), "select\n\tc.custname\nfrom\n\tc = customer\nformat is lst\n");
}

// Escape in a changed grid asks; Cancel keeps the grid, No leaves it as it was.
TEST_F(Wizards, EscapeAfterAChangeAsksToSave)
{
    enquiry_file("e.enq", "select custno from customer\nwhere custno > 1\n");
    const char* steps = "key 'w'\nkey 'w'\nkey 'd'\nkey Esc\nsnap ask\nkey 'c'\nsnap kept\nkey Esc\nkey 'n'\n"
                        "key Esc\nkey Esc\n";
    EXPECT_EQ(run_generator(steps, {"e.enq"}), 0) << transcript;
    EXPECT_NE(snap_of(transcript, "ask").find("Save changes ?"), std::string::npos) << transcript;
    EXPECT_NE(snap_of(transcript, "kept").find("WHERE CONDITIONS WIZARD"), std::string::npos) << transcript;
    EXPECT_EQ(enquiry_text("e.enq"), "select custno from customer\nwhere custno > 1\n");
    // A where clause the grid cannot hold: "too complex", no grid.
    enquiry_file("c.enq", "select custno from customer\nwhere ( custno > 1 or custno > 2 ) and custno = 1\n");
    EXPECT_EQ(run_generator("key 'w'\nkey 'w'\nsnap complex\nkey enter\nkey Esc\nkey Esc\n", {"c.enq"}), 0)
        << transcript;
    EXPECT_NE(snap_of(transcript, "complex").find("too complex"), std::string::npos) << transcript;
    EXPECT_EQ(enquiry_text("c.enq"), "select custno from customer\nwhere ( custno > 1 or custno > 2 ) and custno = 1\n");
}

// A cell of two conditions loses one in its parts dialog and gains one by
// NewCriteria; a single condition is corrected in the INPUT VALUE dialog;
// Left from the first column wraps to the ninth.
TEST_F(Wizards, CellsAreCorrectedAndExtended)
{
    enquiry_file("x.enq", "select custno, balance from customer\nwhere custno > 1 and custno < 9 or balance = 5\n");
    const char* steps = "key 'w'\nkey 'w'\n"
                        "key 'c'\nsnap parts\nkey 'd'\n"                  // custno: "> 1" deleted
                        "key 'n'\nkey 'r'\nkey 'r'\nkey 'v'\nline 2\n"  // and "> 2" added
                        "key down\nkey right\nkey 'c'\nsnap value\nline = 6\n"  // balance's "= 5" corrected
                        "key left\nkey left\nsnap ninth\nkey right\n"
                        "key 'a'\nkey Esc\nkey enter\n";
    EXPECT_EQ(run_generator(steps, {"x.enq"}), 0) << transcript;
    EXPECT_NE(snap_of(transcript, "parts").find("Select Expresstion"), std::string::npos) << transcript;
    EXPECT_NE(snap_of(transcript, "value").find("INPUT VALUE"), std::string::npos) << transcript;
    EXPECT_NE(snap_of(transcript, "ninth").find("Criteria9"), std::string::npos) << transcript;
    EXPECT_EQ(enquiry_text("x.enq"), "select\n\tcustno\n\tbalance\nfrom\n\tcustomer\nwhere\n\t( ( custno < 9 ) AND\n"
                                     "\t( custno > 2  ) ) OR\n\t( balance = 6  )\nformat is lst\n")
        << transcript;
}

TEST_F(Wizards, TheCalculationWizardMakesACalculation)
{
    enquiry_file("c.enq", "select qty, price from sales\n");
    const char* steps =
        // Select, Calculation: linetot, C, the wizard (Yes), Numeric.
        "key 's'\nkey 'c'\nline linetot\nline C\nkey enter\nkey 'n'\n"
        // Expression, Field qty, Operator, Multiply, Field price, Expression - End.
        "key 'e'\nkey 'f'\nsnap fields\nkey 's'\nkey 'o'\nkey 'm'\nkey 'f'\nkey down\nkey 's'\nsnap result\nkey 'e'\n"
        "key Esc\nkey Esc\nkey enter\n";
    EXPECT_EQ(run_generator(steps, {"c.enq"}), 0) << transcript;
    // A numeric expression is offered no text field.
    EXPECT_EQ(snap_of(transcript, "fields").find("region"), std::string::npos) << transcript;
    EXPECT_NE(snap_of(transcript, "result").find("qty * price"), std::string::npos) << transcript;
    EXPECT_EQ(enquiry_text("c.enq"), "select\n\tqty\n\tprice\n\tlinetot = qty * price \nfrom\n\tsales\nformat is lst\n")
        << transcript;
    if (!query_tool())
        GTEST_SKIP() << "the SQL query tool quosql is not built yet";
    EXPECT_EQ(query_rows("c.enq"), sqlite("select qty, price, qty*price from sales;"));
}

// A self-join: the wizard's fields are named by the aliases, and the
// condition built on them gives sqlite3's rows.
TEST_F(Wizards, AliasesOfASelfJoinAreFieldsApart)
{
    enquiry_file("j.enq", "select s1.region, s2.amt from s1 = sales, s2 = sales\n");
    // s1.region: Relationship, Equal, Field: the second of the two text fields.
    const char* steps = "key 'w'\nsnap list\nkey 'w'\nkey 'c'\nkey 'r'\nkey 'e'\nkey 'f'\nsnap fields\nkey down\n"
                        "key 's'\nkey 'a'\nkey Esc\nkey enter\n";
    EXPECT_EQ(run_generator(steps, {"j.enq"}), 0) << transcript;
    const std::string list = snap_of(transcript, "list");
    EXPECT_NE(list.find("*s1.region"), std::string::npos) << list;
    EXPECT_NE(list.find(" s2.region"), std::string::npos) << list;
    EXPECT_EQ(enquiry_text("j.enq"), "select\n\ts1.region\n\ts2.amt\nfrom\n\ts1 = sales\n\ts2 = sales\nwhere\n"
                                     "\t( s1.region = s2.region  )\nformat is lst\n")
        << transcript;
    if (!query_tool())
        GTEST_SKIP() << "the SQL query tool quosql is not built yet";
    EXPECT_EQ(sorted_lines(query_rows("j.enq")),
              sorted_lines(sqlite("select s1.region, s2.amt from sales s1, sales s2 where s1.region = s2.region;")));
}

// A value typed in at run time: the INPUT clause the dialog writes passes
// the where check and is asked by the query tool, which then selects as
// sqlite3 does.
TEST_F(Wizards, AnInputValueIsAskedWhenTheQueryRuns)
{
    enquiry_file("i.enq", "select region, amt from sales\n");
    // region: Relationship, Equal, Input value at runtime; prompt, help,
    // uppercase, right-justify 1; Accept.
    const char* steps = "key 'w'\nkey 'w'\nkey 'c'\nkey 'r'\nkey 'e'\nkey 'i'\nline Region\nline Type a region\n"
                        "line u\nline 1\nkey 'a'\nkey 'a'\nkey Esc\nkey enter\n";
    EXPECT_EQ(run_generator(steps, {"i.enq"}), 0) << transcript;
    EXPECT_EQ(enquiry_text("i.enq"),
              "select\n\tregion\n\tamt\nfrom\n\tsales\nwhere\n\t( region = INPUT ALPHA uppercase right-justify 1 \n"
              "\thelp is \"Type a region\" prompt is \"Region\"  )\nformat is lst\n")
        << transcript;
    if (!query_tool())
        GTEST_SKIP() << "the SQL query tool quosql is not built yet";
    // Its rows in external format (i.txt), for sqlite3's: -p asks.
    std::string text = enquiry_text("i.enq");
    text.replace(text.find("format is lst"), 13, "format is external");
    enquiry_file("i.enq", text);
    write("in.steps", "snap asked\nline s\n");
    std::string out_text;
    EXPECT_EQ(run_program("quosql_scripted", {"--steps", (root_ / "in.steps").string(), "--transcript",
                                              (root_ / "sql.txt").string(), "--", "-p", "i"},
                          out_text),
              0)
        << out_text << read_all(root_ / "sql.txt");
    EXPECT_NE(read_all(root_ / "sql.txt").find("Region?"), std::string::npos) << read_all(root_ / "sql.txt");
    std::string rows = read_all(root_ / "q" / "i.txt");
    for (size_t at; (at = rows.find('\r')) != std::string::npos;)
        rows.erase(at, 1);
    EXPECT_EQ(rows, sqlite("select region, amt from sales where region = 'S';"));
}

// The SUBSTRING dialog on a text calculation: the string a field, its
// positions literals.
TEST_F(Wizards, TheFunctionDialogsTakeTheirArguments)
{
    enquiry_file("f.enq", "select region from sales\n");
    const char* steps = "key 's'\nkey 'c'\nline part\nline C\nkey enter\nkey 'a'\n"
                        "key 'u'\nkey 's'\nkey 's'\nkey 'f'\nkey 's'\nkey 'f'\nkey 'v'\nline 1\nkey 't'\nkey 'v'\n"
                        "line 3\nsnap dialog\nkey 'a'\nkey Esc\nkey Esc\nkey enter\n";
    EXPECT_EQ(run_generator(steps, {"f.enq"}), 0) << transcript;
    EXPECT_NE(snap_of(transcript, "dialog").find("  FROM: 1"), std::string::npos) << transcript;
    EXPECT_EQ(enquiry_text("f.enq"), "select\n\tregion\n\tpart = SUBSTRING ( region, 1, 3) \nfrom\n\tsales\n"
                                     "format is lst\n")
        << transcript;
}


// A list enquiry over region and amt, in the writer's layout.
const std::string sales_list = "select\n\tregion\n\tamt\nfrom\n\tsales\norder by region \nformat is lst\n"
                               "title line 1 is \"SALES\" \nunique region\ndisplay pic of amt is zzz9\n"
                               "total on amt\nsubtotal on amt\n\twith breaks on region\n";

// Each line of a text after "//".
std::string commented(const std::string& text)
{
    std::string out;
    for (size_t from = 0; from < text.size();) {
        const size_t end = text.find('\n', from);
        out += "//" + text.substr(from, end - from) + "\n";
        from = end + 1;
    }
    return out;
}

// Lst->Rpt: the list enquiry as comment lines, then the report enquiry.
TEST_F(Wizards, AListEnquiryBecomesAReport)
{
    enquiry_file("r.enq", sales_list);
    // Report, Lst->Rpt (the eighth item), Yes, the message acknowledged.
    const char* steps = "key 'r'\nkey down 7\nsnap menu\nkey enter\nsnap ask\nkey 'y'\nsnap main\nkey Esc\n";
    EXPECT_EQ(run_generator(steps, {"r.enq"}), 0) << transcript;
    EXPECT_NE(snap_of(transcript, "menu").find("Lst->Rpt"), std::string::npos) << transcript;
    EXPECT_NE(snap_of(transcript, "ask").find("Are you sure you want to convert LST format to RPT format ?"),
              std::string::npos)
        << transcript;
    EXPECT_NE(snap_of(transcript, "main").find("Format: RPT"), std::string::npos) << transcript;
    EXPECT_NE(snap_of(transcript, "main").find("box: QUOLAN-Vy: Converting.."), std::string::npos) << transcript;
    const std::string report = read_all(fs::path(QUO_SOURCE_DIR) / "tests/enquiry/golden/sales_report.enq");
    EXPECT_EQ(enquiry_text("r.enq"), commented(sales_list) + report) << transcript;
    // It reads again without errors, as a report format.
    EXPECT_EQ(run_generator("snap read\nkey Esc\n", {"r.enq"}), 0) << transcript;
    EXPECT_NE(snap_of(transcript, "read").find("Format: RPT"), std::string::npos) << transcript;
    EXPECT_EQ(enquiry_text("r.enq"), commented(sales_list) + report);

    // Label lines cannot be converted.
    const std::string labels = "select\n\tcustno\nfrom\n\tcustomer\nformat is lst\nlabel width is 30\n"
                               "label line 1 is custno \n";
    enquiry_file("l.enq", labels);
    EXPECT_EQ(run_generator("key 'r'\nkey down 7\nkey enter\nsnap refused\nkey enter\nkey Esc\nkey Esc\nkey 'n'\n",
                            {"l.enq"}),
              0)
        << transcript;
    // (The message box stands at the menu's place, cut by the screen's edge.)
    EXPECT_NE(snap_of(transcript, "refused").find("Can't convert this"), std::string::npos) << transcript;
    EXPECT_EQ(enquiry_text("l.enq"), labels);
}

// A calculation named like a word of the verb table that is no word of
// the query language: quosql runs the enquiry, and the generator opens it
// as quosql reads it and leaves it as it was.
TEST_F(Wizards, NamesThatQuosqlTakesAreNamesToTheGenerator)
{
    if (!query_tool())
        GTEST_SKIP() << "the SQL query tool quosql is not built yet";
    const std::string text = "select region, name = qty * 2 from sales order by name\n";
    enquiry_file("n.enq", text);
    EXPECT_EQ(query_rows("n.enq"), sqlite("select region, qty*2 from sales order by qty*2;")) << transcript;
    EXPECT_EQ(run_generator("snap main\nkey Esc\n", {"n.enq"}), 0) << transcript;
    EXPECT_EQ(transcript.find("ERROR"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("|name       |"), std::string::npos) << transcript;
    EXPECT_EQ(enquiry_text("n.enq"), text);
}

// A converted report with a new page for each region, run by quosql and
// quorpt: its first page holds the first region's rows, and each region
// after it begins a page of its own.
TEST_F(Wizards, AConvertedReportsFirstPageHoldsRows)
{
    if (!query_tool())
        GTEST_SKIP() << "the SQL query tool quosql is not built yet";
    for (const char* writer : {"quorpt", "quolst"})
        fs::create_symlink(fs::path(bin_) / writer, root_ / "bin" / writer);
    fs::create_directories(root_ / "reports");
    extra_env_.push_back("REPORTDIR=" + (root_ / "reports").string());
    enquiry_file("p.enq", "select\n\tregion\n\tamt\nfrom\n\tsales\norder by region \nformat is lst\n"
                          "new page on region\n");
    ASSERT_EQ(run_generator("key 'r'\nkey down 7\nkey enter\nkey 'y'\nkey Esc\n", {"p.enq"}), 0) << transcript;
    ASSERT_NE(enquiry_text("p.enq").find("format is rpt"), std::string::npos) << enquiry_text("p.enq");
    std::string output;
    cwd_ = root_ / "q";
    ASSERT_EQ(run_program("quosql", {"-b", (root_ / "q" / "p.enq").string()}, output), 0) << output;
    std::string spool;
    for (const auto& e : fs::directory_iterator(root_ / "reports"))
        if (e.path().extension() != ".xsl")
            spool = read_all(e.path());
    ASSERT_FALSE(spool.empty()) << output;
    // The pages of the XML report, each its header and its rows.
    std::vector<std::string> pages;
    for (size_t from = 0;;) {
        const size_t end = spool.find("<page/>", from);
        pages.push_back(spool.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos) break;
        from = end + 7;
    }
    ASSERT_EQ(pages.size(), 3u) << spool;
    const char* regions[] = {"E", "N", "S"};
    for (size_t i = 0; i < pages.size(); ++i) {
        const size_t detail = pages[i].find("<detail>");
        ASSERT_NE(detail, std::string::npos) << "page " << i + 1 << " holds no rows:\n" << spool;
        EXPECT_NE(pages[i].find(std::string(39, ' ') + regions[i] + " ", detail), std::string::npos) << pages[i];
    }
}

// A conversion that cannot be written (the file-size limit): "Can't
// overwrite", the list enquiry as it was, no work file left.
TEST_F(Wizards, AConversionThatCannotBeWrittenLeavesTheListEnquiry)
{
    // The list enquiry fits the limit; with its commented copy it does not.
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += "// " + std::string(240, 'x') + "\n";
    text += sales_list;
    enquiry_file("s.enq", text);
    const int status = run_generator_limited("key 'r'\nkey down 7\nkey enter\nkey 'y'\nsnap failed\nkey enter\n"
                                             "key Esc\nkey Esc\n",
                                             {"s.enq"}, 65536);
    EXPECT_EQ(status, 0) << transcript;
    EXPECT_NE(transcript.find("Can't overwrite 's.enq'"), std::string::npos) << transcript;
    EXPECT_EQ(enquiry_text("s.enq"), text);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(root_ / "q"))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"s.enq"});
    for (const auto& e : fs::directory_iterator(root_))
        EXPECT_NE(e.path().filename().string().rfind("quo", 0), 0u) << e.path();
}

// The converted report adds up as the list does: its subtotals and total
// are sqlite3's sums by region, in the list writer's output as in the
// report writer's.
TEST_F(Wizards, TheConvertedReportAddsUpAsTheListDoes)
{
    for (const char* tool : {"quosql", "quolst", "quorpt"})
        if (!fs::exists(fs::path(bin_) / tool))
            GTEST_SKIP() << "the report writers quolst and quorpt are not built yet";
    query_tool();
    for (const char* tool : {"quolst", "quorpt"})
        fs::create_symlink(fs::path(bin_) / tool, root_ / "bin" / tool);
    fs::create_directories(root_ / "reports");
    extra_env_.push_back("REPORTDIR=" + (root_ / "reports").string());
    const std::string report = read_all(fs::path(QUO_SOURCE_DIR) / "tests/enquiry/golden/sales_report.enq");
    enquiry_file("l.enq", sales_list);
    enquiry_file("r.enq", commented(sales_list) + report);
    const std::string sums = sqlite("select sum(amt) from sales group by region; select sum(amt) from sales;");
    for (const char* name : {"l.enq", "r.enq"}) {
        std::string output;
        EXPECT_EQ(run_program("quosql", {"-b", (root_ / "q" / name).string()}, output), 0) << output;
        for (const auto& e : fs::directory_iterator(root_ / "reports"))
            output += read_all(e.path());
        std::istringstream in(sums);
        for (std::string sum; std::getline(in, sum);)
            EXPECT_NE(output.find(sum), std::string::npos) << name << " lacks " << sum << ":\n" << output;
        fs::remove_all(root_ / "reports");
        fs::create_directories(root_ / "reports");
    }
}

}  // namespace
}  // namespace quo::testing
