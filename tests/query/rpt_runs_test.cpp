// The report writer quorpt end to end and on extraction files of its own.
#include "writer_runs.h"

namespace quo::testing {
namespace {

TEST_F(WriterRuns, AProgramsQueryReportsIntoASpool)
{
    // sum(qty) is read in two groups: after region it covers one region and starts again, in the
    // report footer it covers the whole report. The sort is on region alone, so names keep no
    // order within a region.
    write("sales.enq", "select name, qty, region from items\nformat is rpt\n"
                       "sort region\n"
                       "after region\n print 'total', sum(qty) in col 20\n"
                       "detail\n print name, qty in col 20\n"
                       "report footer\n print 'all', sum(qty) in col 20, count(distinct region)\n");
    compile("parent", "procedure main returning s pic s9(3)\nquery 'sales' spool no-pause\nset s = exit_status()\nend\n");
    // A status of 0 here speaks only for the parent program. The query's own status comes back
    // through s, so values is checked as well.
    ASSERT_EQ(run_main("parent"), 0) << out;
    EXPECT_EQ(values, (lines{"0"}));
    // The region totals 7, 5 + 1 = 6 and 12 + 3 = 15 add up to the 28 of the footer, and the three
    // groups match its distinct count of 3.
    EXPECT_EQ(spool_text(spool()), "\fBelt                 7\n"
                                   "total                     7\n"
                                   "Bolt                 5\n"
                                   "Axle                 1\n"
                                   "total                     6\n"
                                   "Nut                 12\n"
                                   "Anchor               3\n"
                                   "total                    15\n"
                                   "all                      28         3\n");
}

// Runs the report writer alone on a small extraction file, with no query before it. Each test gets
// the same three rows anew, and a test that needs another layout overwrites rows.xtr before it
// calls the writer.
class ReportRuns : public WriterRuns {
protected:
    void SetUp() override
    {
        WriterRuns::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for here
        // before anything is written below root_.
        if (root_.empty() || IsSkipped())
            return;
        // Rows of one region stand together, as the break groups need without a sort. C1 is in the
        // first and last row with C2 between them, which the distinct count relies on. The amounts
        // add up to 22.
        make_xtr("rows.xtr", {{"region", 'A', 2}, {"amt", 'N', 4}, {"cust", 'A', 3}},
                 {{"R1", "10", "C1"}, {"R1", "5", "C2"}, {"R2", "7", "C1"}});
    }
    // Returns the writer's exit status. Tests then read the report from text and the messages from
    // out.
    int report(const std::string& section, std::vector<std::string> options = {"-b"})
    {
        return writer("quorpt", section, std::move(options));
    }
};

TEST_F(ReportRuns, BreakGroupsRunAroundTheirRows)
{
    ASSERT_EQ(report("before region\n print 'start', region\n"
                     "after region\n print 'sum', sum(amt)\n"
                     "detail\n print cust, amt\n"),
              0)
        << out;
    // R1 gives 10 + 5 = 15. R2 gives 7 and not 22, because the sum starts again with each group.
    // The last group has no row after it to cause a break, so the end of the data must close it.
    EXPECT_EQ(text, "\fstart R1\nC1     10\nC2      5\nsum        15\nstart R2\nC1      7\nsum         7\n");
}

TEST_F(ReportRuns, AggregatesOfTheReportFooter)
{
    // Distinct values count once whether their rows are together or not;
    // an average read twice is the same both times.
    for (const char* sort : {"", "sort cust\n"}) {
        // Unsorted, cust runs C1, C2, C1; sorted, it runs C1, C1, C2. A count that compared a row
        // only with the one before would give 3 for the first order.
        ASSERT_EQ(report(std::string(sort) + "report footer\n print count(distinct cust), count()\n"
                                              " print average(amt) pic 99.99, average(amt) pic 99.99\n"
                                              " print maximum(cust), minimum(amt)\n"),
                  0)
            << out;
        // 22 / 3 is 7.33, and the 9s of the picture keep the leading zero.
        EXPECT_EQ(text, "\f        2         3\n07.33 07.33\nC2      5\n") << sort;
    }
}

TEST_F(ReportRuns, StatementsOfAGroup)
{
    // All of this stands in the report header, so it runs once and not for each of the three rows.
    // The two loops also cover both spellings, no_new_line with end_for and no new_line with end.
    ASSERT_EQ(report("field i type number\nfield s like cust\n"
                     "report header\n"
                     " for i = 1 to 3\n  print i pic 9 no_new_line\n end_for\n print '.'\n"
                     " for i = 3 down to 1\n  print i pic 9 no new_line\n end\n print '.'\n"
                     " set s = 'b'\n"
                     " switch ascii s\n case 'a' print 'A'\n case 'x' 'b' print 'B'\n else print 'E'\n end_switch\n"
                     " set i = 0\n while i < 2\n  set i += 1\n  if i = 1\n   print 'one'\n  else\n   print 'two'\n  end_if\n"
                     " end_while\n"
                     " print 'x' in col 5, 'y' no_new_line\n print 'z'\n"),
              0)
        << out;
    // With s = 'b' the second label of case 'x' 'b' matches. The while loop raises i before the
    // test, so it prints one at 1 and two at 2, then stops. The z follows y on the same line
    // because of no_new_line.
    EXPECT_EQ(text, "\f1 2 3 .\n3 2 1 .\nB\none\ntwo\n    x y z\n");
}

// A name that a section makes may be a word the section does not use
// (tag, a clause word of programs): a work field, a calculated field.
TEST_F(ReportRuns, NewNamesMayBeWordsTheSectionDoesNotUse)
{
    // The amounts 10, 5 and 7 doubled give the 20, 10 and 14 expected below.
    ASSERT_EQ(report("field tag type number\ndetail\n set tag = amt * 2\n print cust, tag pic 99\n"), 0) << out;
    EXPECT_EQ(text, "\fC1  20\nC2  10\nC1  14\n");
    ASSERT_EQ(writer("quolst", "set tag = amt * 2\nsuppress region cust\nreport width 30\n"), 0) << out;
    EXPECT_NE(text.find("tag"), std::string::npos) << text;
    EXPECT_NE(text.find("20"), std::string::npos) << text;
}

TEST_F(ReportRuns, PagesTurnAtTheDepthAndOnRequest)
{
    // Headers and footers over two pages of 4 lines.
    ASSERT_EQ(report("depth 4\nheader\n print 'head', page_no()\nfooter\n print 'foot'\n"
                     "detail\n print cust\n"),
              0)
        << out;
    // The head and three rows fill the four lines, and foot comes below them, outside the depth.
    // The full page turns at once, so a second head appears although no row is left, and no foot
    // follows it.
    EXPECT_EQ(text, "\fhead     1\nC1\nC2\nC1\nfoot\n\fhead     2\n");
    // need 5 on line 57 of 60 turns the page; with depth 0 never.
    ASSERT_EQ(report("report header\n skip 56\n need 4\n need 5\n print line_no()\n"), 0) << out;
    EXPECT_EQ(text, "\f" + std::string(56, '\n') + "\f    1\n");
    ASSERT_EQ(report("depth 0\nreport header\n skip 56\n need 5\n print line_no()\n"), 0) << out;
    EXPECT_EQ(text, "\f" + std::string(56, '\n') + "   57\n");
    // skip to 10 from line 20: a new page, then down to line 10.
    ASSERT_EQ(report("report header\n skip 19\n skip to 10\n print line_no()\n"), 0) << out;
    EXPECT_EQ(text, "\f" + std::string(19, '\n') + "\f" + std::string(9, '\n') + "   10\n");
}

TEST_F(ReportRuns, SectionDiagnostics)
{
    struct refusal {
        // A std::string, so that the last case can carry a NUL byte; a plain C string would end
        // there.
        std::string section;
        const char* message;
    };
    // Margin and width count together: 120 + 200 = 320 is refused, while 10 + 290 = 300 passes
    // after the loop. Cases that list only ERROR check that the section is refused, not the
    // wording.
    for (const refusal& r : std::vector<refusal>{
             {"margin 120\nwidth 200\n", "PAGE WIDTH invalid or not in allowed range"},
             {"depth 70\nlength 66\n", "ERROR"},
             {"field w type number occurs 1\n", "ERROR"},
             {"print cust\n", "ERROR"},
             {"detail\nwidth 80\n", "ERROR"},
             {"field w type alpha\nbefore w\n", "Field must be part of extracted record"},
             {"detail\n switch cust\n case 'a' print 'x'\n", "END-SWITCH missing"},
             {"detail\n print cust in col 301\n", "Column value out of range"},
             {"detail\n set cust = 'x'\n", "Can't change an extracted field"},
             {"header\n need 2\n", "Statement invalid in page FOOTER/HEADER"},
             {"detail\n print cust\ndetail\n print amt\n", "Command group already defined"},
             {"detail\n print sum(amt)\nafter region\n print sum(amt)\n", "ERROR"},
             // a NUL byte is a bad character, not the end of its line
             {"report header\n print 'a'\n" + std::string(1, '\0') + " print 'b'\n print 'c'\n", "Invalid character"},
         }) {
        EXPECT_GT(report(r.section), 0) << r.section;
        EXPECT_NE(out.find(r.message), std::string::npos) << r.section << out;
        // A refused section must not leave a report behind. No accepted report runs earlier in
        // this test, so a file found here would come from a refused one.
        EXPECT_FALSE(fs::exists(root_ / "out.spl")) << r.section;
    }
    // Accepted: margin 10 with width 290.
    EXPECT_EQ(report("margin 10\nwidth 290\ndetail\n print cust\n"), 0) << out;
}

TEST_F(ReportRuns, RunTimeAndStartUpRefusals)
{
    // One row is enough to reach the detail group, where i is set to 0. The subscript is a field,
    // so the fault shows only when the statement runs, and the message has to name the field and
    // the value.
    make_xtr("rows.xtr", {{"region", 'A', 2}, {"vals", 'A', 12}}, {{"R1", "x"}});
    EXPECT_EQ(report("field n type number occurs 12\nfield i type number\n"
                     "detail\n set i = 0\n print n[i]\n"),
              255);
    EXPECT_NE(out.find("SUBSCRIPTING ERROR"), std::string::npos) << out;
    EXPECT_NE(out.find("Field name      : n"), std::string::npos) << out;
    EXPECT_NE(out.find("Subscript value : 0"), std::string::npos) << out;

    EXPECT_EQ(writer("quorpt", "detail\n print region\n", {"-b"}, ""), 255);
    EXPECT_NE(out.find("Can't output to screen in batch queue"), std::string::npos) << out;

    // Four fields of 1250 make a record of 5000. The file has no rows, so the refusal comes from
    // the record layout and not from data.
    make_xtr("rows.xtr", {{"a", 'A', 1250}, {"b", 'A', 1250}, {"c", 'A', 1250}, {"d", 'A', 1250}}, {});
    EXPECT_EQ(report("detail\n print a\n"), 255);
    EXPECT_NE(out.find("data record length invalid (5000)"), std::string::npos) << out;
}

// An XML report: well formed, a documented field's values in its element.
TEST_F(ReportRuns, XmlReportsLinkDocumentedFields)
{
    // Only cust has the fourth entry, its documentation; amt goes without.
    make_xtr("rows.xtr", {{"cust", 'A', 3, "CUST %cust%"}, {"amt", 'N', 4}}, {{"C1", "10"}, {"C2", "5"}});
    // std::replace compares whole entries, so the setting changes only if the list holds exactly
    // this text.
    std::replace(extra_env_.begin(), extra_env_.end(), std::string("QUOXMLREPORTS=no"),
                 std::string("QUOXMLREPORTS=spool"));
    ASSERT_EQ(writer("quorpt", "detail\n print cust, amt\n", {"-b"}, "reports/x"), 0) << out;
    const std::string xml = read_all(root_ / "reports" / "x");
    // The field is 3 wide, but the value stands in its element without padding.
    EXPECT_NE(xml.find("<cust><text>C1</text></cust>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<cust><text>C2</text></cust>"), std::string::npos) << xml;
    // The report comes with a stylesheet beside it, and both have to be well formed.
    for (const char* file : {"reports/x", "reports/x.xsl"})
        EXPECT_EQ(xml_lint(file), "") << file;
}

TEST_F(ReportRuns, HtmlReports)
{
    // The title text holds the three characters that HTML reserves, so the report must write them
    // as entities.
    const std::string section = "report header\n print 'Sales <&>'\n"
                                "before region\n print region in col 1\n"
                                "detail\n print cust in col 5, amt in col 12\n";
    // Both modes write to r.html, so each pass reads and checks the file before the next one runs.
    for (const char* mode : {"-h", "-H"}) {
        ASSERT_EQ(writer("quorpt", section, {mode, "-f", "T"}, "r.html"), 0) << out;
        const std::string html = read_all(root_ / "r.html");
        // rfind with position 0 can match only at the start, which makes this a test of how the
        // file begins. The T comes from the -f option.
        EXPECT_EQ(html.rfind("<HTML>\n<HEAD>\n<TITLE>QUOLAN SQL/RPT - T</TITLE>", 0), 0u) << html;
        EXPECT_NE(html.find("Sales &lt;&amp;&gt;"), std::string::npos) << html;
        EXPECT_NE(html.find("C2"), std::string::npos) << html;
        EXPECT_EQ(html_lint("r.html"), "") << mode;
    }
}

}  // namespace
}  // namespace quo::testing
