// The list writer quolst end to end and on extraction files of its own.
#include <regex>

#include "writer_runs.h"

namespace quo::testing {
namespace {

// The writer's own exit status comes back through exit_status() and the RETURNING value s, so a
// failed list shows in values even when the parent program itself ends with 0.
TEST_F(WriterRuns, AProgramsQueryListsIntoASpool)
{
    // With width 40 the heading line expected below fills 39 columns: 7 blanks, the 22 characters
    // of the title, then a blank and the 9 characters of the page number.
    write("sales.enq", "select name, qty from items where region = 'S'\nformat is lst\nreport width 40\n");
    compile("parent", "procedure main returning s pic s9(3)\nquery 'sales' spool no-pause\nset s = exit_status()\nend\n");
    ASSERT_EQ(run_main("parent"), 0) << out;
    EXPECT_EQ(values, (lines{"0"}));
    // The page number over the last 11 columns of the centred title.
    EXPECT_EQ(spool_text(spool()), "\f       QUOLAN SQL/LST - sales Page    1\n"
                                   "   name            qty\n"
                                   "\n"
                                   "Nut                 12\n"
                                   "Anchor               3\n");
}

// The spool quosql makes for a writer is named for what the writer puts in
// it: a text spool "#Pnnnnn", or, with XML reports on, an XML report
// "nnnnn.xml" beside its style sheet. The print manager then reads each as
// one report under its own title.
TEST_F(WriterRuns, TheSpoolIsNamedForWhatTheWriterWrites)
{
    fs::create_symlink(fs::path(bin_) / "quoprint", root_ / "bin" / "quoprint");
    // names is a regular expression for the sorted file names of the reports directory, joined
    // with single blanks.
    struct naming_case {
        const char* reports;
        const char* format;
        const char* names;
    };
    // The back reference \1 makes the report and its style sheet share one number: "00012.xml
    // 00012.xsl" matches, "00012.xml 00013.xsl" does not.
    const naming_case cases[] = {
        {"no", "lst", "#P[0-9]{5}"},
        {"no", "rpt", "#P[0-9]{5}"},
        {"spool", "lst", "([0-9]{5})\\.xml \\1\\.xsl"},
        {"spool", "rpt", "([0-9]{5})\\.xml \\1\\.xsl"},
    };
    for (const naming_case& c : cases) {
        SCOPED_TRACE(std::string(c.reports) + " " + c.format);
        // The entry of the case before is taken out first, so that the environment holds one
        // QUOXMLREPORTS value and not a growing list of conflicting ones.
        std::erase_if(extra_env_, [](const std::string& e) { return e.rfind("QUOXMLREPORTS=", 0) == 0; });
        extra_env_.push_back(std::string("QUOXMLREPORTS=") + c.reports);
        // A list lays out the selected fields without being told, as the test above shows; the rpt
        // cases are given a detail section that prints them.
        const std::string section = std::string(c.format) == "rpt" ? "detail\n print name, qty\n" : "";
        ASSERT_EQ(query("select name, qty from items where region = 'S'\nformat is " + std::string(c.format) + "\n" +
                            section,
                        {"-b"}, "sales"),
                  0)
            << out;
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root_ / "reports"))
            names.push_back(e.path().filename().string());
        // A directory is read in no fixed order. Sorting also puts .xml before .xsl, so names[0]
        // below is the report and never its style sheet.
        std::sort(names.begin(), names.end());
        std::string joined;
        for (const std::string& n : names)
            joined += (joined.empty() ? "" : " ") + n;
        // regex_match has to cover the whole string, so one file too many in the directory fails
        // the case as well.
        EXPECT_TRUE(std::regex_match(joined, std::regex(c.names))) << joined;
        std::string said;
        const pid_t pid = start_program("quoprint", {"-t", "reports/" + names[0], "o.txt"}, "stdout.txt", "said.txt");
        ASSERT_EQ(wait_program(pid, "said.txt", said), 0) << said;
        const std::string title = std::string("QUOLAN SQL/") + (c.format[0] == 'l' ? "LST" : "RPT") + " - sales.enq";
        EXPECT_NE(said.find("Now converting " + names[0] + " - " + title + "\n"), std::string::npos) << said;
        const std::string converted = read_all(root_ / "o.txt");
        EXPECT_NE(converted.find("Anchor"), std::string::npos) << converted;
        // The XML cases must come out as converted text too, not as the XML source copied through.
        EXPECT_EQ(converted.find("<?xml"), std::string::npos) << converted;
        // The next case lists the same directory and must find only the files of its own run.
        for (const std::string& n : names)
            fs::remove(root_ / "reports" / n);
    }
}

// Runs quolst straight on an extraction file, without a query before it. SetUp leaves four rows in
// rows.xtr; a test that needs other data writes rows.xtr again before it calls list(), then looks
// at text for the list and at out for messages.
class ListRuns : public WriterRuns {
protected:
    void SetUp() override
    {
        WriterRuns::SetUp();
        // A skip or a failed assertion in the base SetUp returns from that function only, so this
        // one has to stop by itself before it writes into the scratch directory.
        if (root_.empty() || IsSkipped())
            return;
        // Each column is a name, a type letter and a width. The numeric ones print one column
        // wider than declared: amt of width 4 takes 5 columns and qty of width 3 takes 4, which
        // the expected lines below depend on.
        make_xtr("rows.xtr", {{"region", 'A', 2}, {"team", 'A', 1}, {"amt", 'N', 4}, {"qty", 'N', 3}},
                 {{"R1", "a", "10", "1"}, {"R1", "a", "5", "2"}, {"R1", "b", "3", "4"}, {"R2", "a", "7", "8"}});
    }
    int list(const std::string& section, std::vector<std::string> options = {"-b"})
    {
        return writer("quolst", section, std::move(options));
    }
    // The lines of the list after its headings.
    std::string body(int headings)
    {
        // at moves to the character behind each newline. The one extra pass is for the empty line
        // under the headings: body(2) goes past the title, the column titles and that empty line.
        size_t at = 0;
        for (int i = 0; i < headings + 1 && at != std::string::npos; ++i)
            at = text.find('\n', at) + 1;
        return at == std::string::npos ? "" : text.substr(at);
    }
};

TEST_F(ListRuns, ColumnsShareTheFreeSpace)
{
    make_xtr("rows.xtr", {{"a", 'A', 10}, {"b", 'A', 20}, {"c", 'A', 5}}, {{"x", "y", "z"}});
    ASSERT_EQ(list("report width 80\n"), 0) << out;
    // The widths 10, 20 and 5 leave 45 of the 80 columns free, spread as gaps of 11, 12, 11 and
    // 11. So x stands at column 11, y at 33 and z at 64, counted from 0.
    EXPECT_EQ(body(2), std::string(11, ' ') + "x" + std::string(21, ' ') + "y" + std::string(30, ' ') + "z\n");
    // A long title over a narrow value is spread over lines at its blanks
    // and hyphens.
    make_xtr("rows.xtr", {{"CUSTOMER-ACCOUNT NUMBER", 'A', 10}}, {{"v"}});
    ASSERT_EQ(list("report width 40\n"), 0) << out;
    // Each part must end its line, so the hyphen at which the title was split is not printed after
    // CUSTOMER.
    EXPECT_NE(text.find("CUSTOMER\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ACCOUNT\n"), std::string::npos) << text;
    EXPECT_NE(text.find("NUMBER\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("-A"), std::string::npos) << text;
}

TEST_F(ListRuns, RowsAndTheirClauses)
{
    struct run {
        const char* section;
        const char* lines;  // after the headings (2 of them)
    };
    // By case: all rows in full; region shown only where it changes; two columns left out and amt
    // totalled, 10 + 5 + 3 + 7 = 25; one line for each region with its subtotal in the place of
    // the value, 10 + 5 + 3 = 18 for R1 and 7 for R2.
    for (const run& r : std::vector<run>{
             {"no heading\n", "R1|a|   10|   1|\nR1|a|    5|   2|\nR1|b|    3|   4|\nR2|a|    7|   8|\n"},
             {"no heading\nunique region\n", "R1|a|   10|   1|\n   a|    5|   2|\n   b|    3|   4|\nR2|a|    7|   8|\n"},
             {"no heading\nsuppress team qty\ntotal amt\n", "R1|   10|\nR1|    5|\nR1|    3|\nR2|    7|\n"
                                                             "   -----\n      25\n"},
             {"no heading\nsuppress team qty\nunique record on region\nsub_total amt with breaks on region\n",
              "R1|   18|\nR2|    7|\n"},
         }) {
        ASSERT_EQ(list(r.section), 0) << r.section << out;
        // Without headings only the form feed stands before the first row, so the whole text can
        // be compared.
        EXPECT_EQ(text, std::string("\f") + r.lines) << r.section;
    }
}

TEST_F(ListRuns, SubtotalsBreakOuterFirst)
{
    // Each sum starts again after its own break: qty gives 1 + 2 = 3 for team a and then 4 for
    // team b, while amt runs on over both teams to 18.
    ASSERT_EQ(list("no heading\nsub_total amt with breaks on region\nsub_total qty with breaks on region team\n"), 0)
        << out;
    // A team change alone prints qty's subtotal; a region change both.
    EXPECT_EQ(text, "\fR1|a|   10|   1|\nR1|a|    5|   2|\n"
                    "           ----\n              3\n"
                    "R1|b|    3|   4|\n"
                    "     ----- ----\n        18    4\n"
                    "R2|a|    7|   8|\n"
                    "     ----- ----\n         7    8\n");
}

TEST_F(ListRuns, RangesTotalsOfTotalsAndEmptyLists)
{
    make_xtr("rows.xtr", {{"age", 'N', 3}, {"amt", 'N', 4}}, {{"10", "1"}, {"17", "2"}, {"30", "4"}, {"70", "8"}});
    // The two bounds make three ranges. Ages 10 and 17 lie below 18 and share the subtotal 1 + 2 =
    // 3; 30 lies between the bounds and 70 above them, so each has a subtotal of its own.
    ASSERT_EQ(list("no heading\nsub_total amt with breaks on age within 18 65\n"), 0) << out;
    EXPECT_EQ(text, "\f  10|    1|\n  17|    2|\n     -----\n         3\n  30|    4|\n     -----\n         4\n"
                    "  70|    8|\n     -----\n         8\n");
    // The suppressed amt has no column for its total to stand under, so the total is looked for as
    // a line with a label. The ratio is worked out from the two totals, not row by row.
    ASSERT_EQ(list("report width 60\nsuppress amt\ntotal amt\ntotal age\nset total ratio = total of age / total of amt\n"),
              0)
        << out;
    EXPECT_NE(text.find("Total amt = "), std::string::npos) << text;
    EXPECT_NE(text.find("ratio = "), std::string::npos) << text;
    make_xtr("rows.xtr", {{"amt", 'N', 4}}, {});
    // A list without rows still prints its total line, with the value 0.
    ASSERT_EQ(list("total amt\n"), 0) << out;
    EXPECT_NE(text.find("-----"), std::string::npos) << text;
    EXPECT_NE(text.find(" 0\n"), std::string::npos) << text;
}

TEST_F(ListRuns, LabelsStandSideBySide)
{
    make_xtr("rows.xtr", {{"n", 'A', 3}}, {{"a"}, {"b"}, {"c"}, {"d"}});
    ASSERT_EQ(list("label width 10 repeating 3 times\nlabel line 1 is n\n"), 0) << out;
    // Labels start at columns 0, 10 and 20. The fourth value opens a new row, and no blanks follow
    // the last label of a row.
    EXPECT_EQ(text, "\fa         b         c\nd\n");
}

TEST_F(ListRuns, PagesCarryTheirNumbers)
{
    std::vector<std::vector<std::string>> rows;
    // The first 20 rows are R1 and the other 16 are R2, so the region changes once.
    for (int i = 0; i < 12 * 3; ++i)
        rows.push_back({i < 20 ? "R1" : "R2", "a", std::to_string(i), "1"});
    make_xtr("rows.xtr", {{"region", 'A', 2}, {"team", 'A', 1}, {"amt", 'N', 4}, {"qty", 'N', 3}}, rows);
    // Three rows to a page of 6 lines (heading lines, an empty line, rows).
    ASSERT_EQ(list("report width 40\nnew page on region\n"), 0) << out;
    EXPECT_NE(text.find("Page    1\n"), std::string::npos) << text;
    // The search starts at 1 to pass the form feed that opens the first page; the one it finds
    // opens the second. The text between the two must hold no R2 row.
    const size_t second = text.find("\f", 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(text.substr(second).find("R2"), std::string::npos);
    EXPECT_EQ(text.substr(1, second - 1).find("R2"), std::string::npos);
}

// Page 12 of a list 40 wide: the number ends in the second-last column.
TEST_F(ListRuns, TheTwelfthPageNumberEndsInTheSecondLastColumn)
{
    std::vector<std::vector<std::string>> rows;
    // At 57 rows a page these 628 rows fill eleven pages and put a single row on the twelfth, so
    // there must be no page 13.
    for (int i = 0; i < 57 * 11 + 1; ++i)
        rows.push_back({"R1", "a", std::to_string(i % 1000), "1"});
    make_xtr("rows.xtr", {{"region", 'A', 2}, {"team", 'A', 1}, {"amt", 'N', 4}, {"qty", 'N', 3}}, rows);
    ASSERT_EQ(list("report width 40\n"), 0) << out;
    const size_t at = text.find("Page   12\n");
    ASSERT_NE(at, std::string::npos) << text.substr(text.size() - 300);
    // The nearest form feed before the page number opens that same page, and the character after
    // it is column 0 of the heading line.
    const size_t start = text.rfind('\f', at) + 1;
    EXPECT_EQ(at + 9 - start, 39u);  // columns 0 to 38
    EXPECT_EQ(text.find("Page   13"), std::string::npos);
}

TEST_F(ListRuns, Refusals)
{
    write("x.enq", "select x\nformat is lst\nsuppress nosuch\n");
    fs::create_directories(root_ / "sub");
    EXPECT_EQ(run_program("quolst", {"-c", "-f", (root_ / "sub" / "SALES").string(), "x.enq", "rows.xtr"}, out), 3);
    EXPECT_NE(read_all(root_ / "sub" / "SALES.err").find("line 3"), std::string::npos) << out;

    // Here -b is taken as the name of a file to open and not as an option, as the message shows.
    EXPECT_EQ(run_program("quolst", {"-c", "-b", "a", "b"}, out), 255);
    EXPECT_NE(out.find("can't open '-b'"), std::string::npos) << out;
    EXPECT_EQ(writer("quolst", "", {"-b"}, ""), 255);
    EXPECT_NE(out.find("Can't display to screen if batched"), std::string::npos) << out;

    std::vector<xtr_column> many;
    // These 51 fields are refused for their number alone: together they are only 51 characters
    // long. The next case has just three fields, but their widths add up to 2000 + 2000 + 1001 =
    // 5001.
    for (int i = 0; i < 51; ++i)
        many.push_back({"f" + std::to_string(i), 'A', 1});
    make_xtr("rows.xtr", many, {});
    EXPECT_EQ(list(""), 255);
    EXPECT_NE(out.find("too many fields in data set"), std::string::npos) << out;
    make_xtr("rows.xtr", {{"a", 'A', 2000}, {"b", 'A', 2000}, {"c", 'A', 1001}}, {});
    EXPECT_EQ(list(""), 255);
    EXPECT_NE(out.find("record length invalid (5001)"), std::string::npos) << out;

    make_xtr("rows.xtr", {{"q", 'A', 3}, {"n", 'N', 3}, {"age", 'N', 3}}, {});
    // Some of these are close to forms that are accepted: sub_total must name its breaks, and the
    // bounds of within must rise, so 18 65 is taken above and 65 18 is refused here.
    for (const char* section : {"display type of q is date\n", "title line 10 is 'x'\n",
                                "sub_total n\n", "sub_total n with breaks on age within 65 18\n",
                                "sub_total n with breaks on q n within 1\n",
                                "title line 1 'a'\ntitle line 2 'b'\nfield title of q is 'a' 'b' 'c' 'd' 'e' 'f' 'g' 'h'\n"}) {
        EXPECT_GT(list(section), 0) << section;
        EXPECT_NE(out.find("ERROR"), std::string::npos) << section << out;
    }
}

// What both writers share: a sort names a field (a sort on none is a
// diagnostic, and no output is made), and the spool they fill is the
// operator's alone whatever the umask.
TEST_F(ListRuns, TheWritersSortOnAFieldAndKeepTheirSpoolPrivate)
{
    struct {
        const char* program;
        const char* section;
    } sorts[] = {
        {"quolst", "sort\n"},
        {"quolst", "sort on desc\nsuppress team\n"},
        {"quorpt", "sort\n"},
        {"quorpt", "sort on\ndetail\n print region\n"},
    };
    // The refused sorts run before the good ones below, because a good run leaves out.spl behind
    // and the check that no output was made would then fail.
    for (const auto& c : sorts) {
        EXPECT_GT(writer(c.program, c.section), 0) << c.program << " " << c.section;
        EXPECT_NE(out.find("Field name expected"), std::string::npos) << c.program << " " << c.section << out;
        EXPECT_FALSE(fs::exists(root_ / "out.spl")) << c.program << " " << c.section;
    }
    for (const char* program : {"quolst", "quorpt"}) {
        // The writer inherits this mask. With nothing masked out, owner-only permissions can come
        // only from the writer itself.
        const mode_t saved = ::umask(0);
        const bool list = program == std::string("quolst");
        // The status is kept and checked only after the mask is restored; a failed ASSERT leaves
        // the function at once and would carry the open mask into later tests.
        const int status = writer(program, list ? "sort region\n" : "sort region\ndetail\n print region\n");
        ::umask(saved);
        ASSERT_EQ(status, 0) << program << out;
        EXPECT_EQ(fs::status(root_ / "out.spl").permissions(), fs::perms::owner_read | fs::perms::owner_write)
            << program;
    }
}

TEST_F(ListRuns, HtmlLists)
{
    // The attribute names come in both cases and one value is in quotes; the page below must show
    // the colour without them.
    write("f.ini", "heading_size=4\nHEADING_COLOR=#FF0000\npage_color=\"#00FF00\"\n");
    // The first value holds the characters that HTML must escape, so a raw copy of it would show
    // up as a tag.
    make_xtr("rows.xtr", {{"a", 'A', 6}, {"b", 'N', 3}, {"c", 'A', 4}}, {{"<b>&\"", "5", "x"}, {"y", "6", "z"}});
    write("q.enq", "select whatever\nformat is lst\n");
    ASSERT_EQ(run_program("quolst", {"-H", "-f", "T", "q.enq", "rows.xtr", "o.html", "f.ini"}, out), 0) << out;
    const std::string html = read_all(root_ / "o.html");
    EXPECT_EQ(html.rfind("<HTML>\n<HEAD>\n<TITLE>QUOLAN SQL/LST - T</TITLE>\n</HEAD>\n<BODY BGCOLOR=#00FF00>\n", 0), 0u)
        << html;
    EXPECT_NE(html.find("<H2>"), std::string::npos);
    EXPECT_NE(html.find("SIZE=4 >"), std::string::npos);
    EXPECT_NE(html.find("COLOR=#FF0000"), std::string::npos);
    EXPECT_NE(html.find("&lt;b&gt;&amp;&quot;"), std::string::npos);
    EXPECT_EQ(html.find("<b>&\""), std::string::npos);
    EXPECT_EQ(html_lint("o.html"), "");
    // The table's rows of values are the rows as sqlite3 gives them.
    std::vector<std::string> cells_rows;
    std::istringstream table(html);
    for (std::string line; std::getline(table, line);) {
        if (line.find("<TD") == std::string::npos)
            continue;
        std::string row;
        for (size_t at = line.find("<TD"); at != std::string::npos; at = line.find("<TD", at + 1)) {
            const size_t end = line.find("</TD>", at);
            std::string cell;
            for (size_t i = at; i < end; ++i) {
                // Skipping to the next > drops the tags only, since a < that belongs to a value
                // stands in the page as &lt;.
                if (line[i] == '<')
                    i = line.find('>', i);
                else
                    cell += line[i];
            }
            // &amp; has to be replaced last. Done first, the text &amp;lt; would become &lt; and
            // then <, although the value was &lt;.
            for (auto [from, to] : std::vector<std::pair<std::string, std::string>>{
                     {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
                for (size_t p = cell.find(from); p != std::string::npos; p = cell.find(from, p + 1))
                    cell.replace(p, from.size(), to);
            cell.erase(0, cell.find_first_not_of(' '));
            cell.erase(cell.find_last_not_of(' ') + 1);
            row += (row.empty() ? "" : "|") + cell;
        }
        cells_rows.push_back(row);
    }
    std::string rows;
    ASSERT_GE(cells_rows.size(), 2u);
    // Only the last two table rows are values; earlier rows with cells are left out of the
    // comparison.
    for (size_t i = cells_rows.size() - 2; i < cells_rows.size(); ++i)
        rows += cells_rows[i] + "\n";
    std::string expected;
    // sqlite3 separates columns with | by default, which is how the cells were joined above. The
    // shell turns the escaped quote back into a plain one before SQL sees it.
    if (std::FILE* p = ::popen("sqlite3 :memory: \"create table t(a, b, c); insert into t values "
                               "('<b>&\\\"', 5, 'x'), ('y', 6, 'z'); select * from t;\"",
                               "r")) {
        char buf[256];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            expected.append(buf, n);
        ::pclose(p);
    }
    EXPECT_EQ(rows, expected);

    ASSERT_EQ(run_program("quolst", {"-h", "-f", "T", "q.enq", "rows.xtr", "p.html", "f.ini"}, out), 0) << out;
    // A data cell k stands at its value's column + (k - 1) x 104.
    {
        std::string pre_row, table_row;
        std::istringstream p(read_all(root_ / "p.html")), t(html);
        for (std::string line; std::getline(p, line);)
            if (line.find("y ") != std::string::npos && line.find('<') == std::string::npos)
                pre_row = line;
        for (std::string line; std::getline(t, line);)
            if (line.find("> y") != std::string::npos || line.find(">y ") != std::string::npos)
                table_row = line;
        ASSERT_FALSE(pre_row.empty());
        ASSERT_FALSE(table_row.empty());
        // The numeric column b takes 4 columns with its digit in the last, so its cell starts 3
        // columns before the 6.
        const size_t value_columns[] = {pre_row.find('y'), pre_row.find('6') - 3, pre_row.find('z')};
        size_t cell = table_row.find("<TD><P");
        // In the table row each earlier cell adds 104 characters of markup, so the second cell
        // starts 104 characters further right than its text column and the third 208.
        for (size_t k = 0; k < 3; ++k, cell = table_row.find("<TD><P", cell + 1))
            EXPECT_EQ(cell, value_columns[k] + k * 104) << k << "\n" << table_row;
    }
    std::istringstream pre(read_all(root_ / "p.html"));
    for (std::string line; std::getline(pre, line);)
        if (line.find("<") == std::string::npos)
            EXPECT_EQ(line.size(), 256u) << line;
    EXPECT_EQ(html_lint("p.html"), "");

    // One good attribute does not save the file: the empty line after it is refused.
    write("bad.ini", "heading_size=4\n\n");
    EXPECT_EQ(run_program("quolst", {"-H", "q.enq", "rows.xtr", "o.html", "bad.ini"}, out), 255);
    EXPECT_NE(out.find("Unsupported attribute format"), std::string::npos) << out;
    // Attribute values are written into the tags without quotes, so a > in one would end the tag
    // early; such a value has to stop the run.
    write("bad.ini", "page_color=red><script>\n");
    EXPECT_EQ(run_program("quolst", {"-H", "q.enq", "rows.xtr", "o.html", "bad.ini"}, out), 255);
}

// An XML report of a list: well formed, the values of a documented field
// carrying their drill-down link.
TEST_F(ListRuns, XmlReportsLinkDocumentedFields)
{
    // The fourth entry gives cust its documentation text. The amt column has none, so no element
    // for it may appear in the report.
    make_xtr("rows.xtr", {{"cust", 'A', 3, "CUST %cust%"}, {"amt", 'N', 4}}, {{"C1", "10"}, {"C2", "5"}});
    // This changes an entry already in the list and adds none; it has an effect only if the entry
    // reads exactly QUOXMLREPORTS=no.
    std::replace(extra_env_.begin(), extra_env_.end(), std::string("QUOXMLREPORTS=no"), std::string("QUOXMLREPORTS=spool"));
    write("w.enq", "select whatever\nformat is lst\n");
    // The style sheet takes the full output name with .xsl added, here reports/x.xsl.
    ASSERT_EQ(run_program("quolst", {"-b", "-f", "T", "w.enq", "rows.xtr", (root_ / "reports" / "x").string()}, out), 0)
        << out;
    const std::string xml = read_all(root_ / "reports" / "x");
    EXPECT_NE(xml.find("<cust><text>C1</text></cust>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<cust><text>C2</text></cust>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<amt>"), std::string::npos) << xml;
    for (const char* file : {"reports/x", "reports/x.xsl"})
        EXPECT_EQ(xml_lint(file), "") << file;
}

// A list on the screen waits at the end of every page; a termination
// signal during a wait ends the run with its number and leaves no work
// file of the sort behind.
TEST_F(ListRuns, AScreenListWaitsAtEachPage)
{
    fs::create_symlink(fs::path(bin_) / "quolst_scripted", root_ / "bin" / "quolst_scripted");
    std::vector<std::vector<std::string>> rows;
    // 70 rows are more than one screen page holds. Sorted downwards by amt, 69 comes on the first
    // page and 0 on the last.
    for (int i = 0; i < 70; ++i)
        rows.push_back({"R1", "a", std::to_string(i), "1"});
    make_xtr("rows.xtr", {{"region", 'A', 2}, {"team", 'A', 1}, {"amt", 'N', 4}, {"qty", 'N', 3}}, rows);
    write("w.enq", "select whatever\nformat is lst\nreport width 60\nsort desc amt\n");
    write("two.steps", "snap first\nkey enter\nsnap second\nkey enter\n");
    fs::create_directories(root_ / "tmp");
    // With a temporary directory of its own, a work file that a run leaves behind can be seen at
    // the end of the test.
    extra_env_.push_back("TMPDIR=" + (root_ / "tmp").string());
    ASSERT_EQ(run_program("quolst_scripted", {"--steps", "two.steps", "--transcript", "t.txt", "--", "-f", "T", "w.enq",
                                              "rows.xtr"},
                          out),
              0)
        << out << read_all(root_ / "t.txt");
    const std::string transcript = read_all(root_ / "t.txt");
    // The names given to the two snaps appear in the transcript and divide it into the pages.
    const size_t first = transcript.find("first"), second = transcript.find("second");
    ASSERT_NE(second, std::string::npos) << transcript;
    // The first page holds the highest amounts, the second the rest.
    EXPECT_NE(transcript.substr(first, second - first).find("69"), std::string::npos) << transcript;
    // The blanks around 69 keep the digits from matching inside a longer number.
    EXPECT_EQ(transcript.substr(second).find(" 69 "), std::string::npos) << transcript;
    EXPECT_NE(transcript.substr(second).find(" 0 "), std::string::npos) << transcript;

    write("term.steps", "signal TERM\n");
    // The signal comes at the list's first wait, and 15 is the number of SIGTERM.
    EXPECT_EQ(run_program("quolst_scripted", {"--steps", "term.steps", "--snap-end", "--transcript", "t2.txt", "--", "-f", "T",
                                              "w.enq", "rows.xtr"},
                          out),
              15);
    // The message may stand on the last screen or in the program's output, so both are searched
    // together.
    EXPECT_NE((read_all(root_ / "t2.txt") + out).find("*** Terminated with signal 15 ***"), std::string::npos)
        << read_all(root_ / "t2.txt") << out;
    // This covers both runs, the one that ended normally and the one that was terminated.
    EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
}

}  // namespace
}  // namespace quo::testing
