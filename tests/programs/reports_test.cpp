// Reports written by whole runs of 4GL programs: spool files in the report
// directory compared byte for byte, XML reports with their style sheets
// read by xmllint and xsltproc, printing through a recorded lp, mail
// through a recorded sendmail, and the messages of bad input. The
// stand-ins of tests/programs/tools stand in bin/ for the outside programs.
#include <algorithm>

#include "program_runs.h"

namespace quo::testing {
namespace {

// Both paths lie in the source tree named by QUO_SOURCE_DIR and are only read here: the tools are
// copied out of it and the spool file is compared with. What the tests themselves write goes under
// root_.
const fs::path report_sources = fs::path(QUO_SOURCE_DIR) / "tests" / "programs" / "reports";
const fs::path tools = fs::path(QUO_SOURCE_DIR) / "tests" / "programs" / "tools";

class ReportRuns : public ProgramRuns {
protected:
    // The base SetUp has to come first: the steps after it build on root_ and copy into its bin
    // directory, which is not made here.
    void SetUp() override
    {
        ProgramRuns::SetUp();
        fs::create_directories(root_ / "rep");
        // Without copy options copy_file throws when the target exists, so bin must not already
        // hold these names.
        for (const char* tool : {"lp", "sendmail", "quoprint"})
            fs::copy_file(tools / tool, root_ / "bin" / tool);
        extra_env_ = {"REPORTDIR=" + (root_ / "rep").string(), "QUOXMLREPORTS=no",
                      "PATH=" + (root_ / "bin").string() + ":/usr/bin:/bin", "QUOLP=" + (root_ / "bin" / "lp").string(),
                      "QUOSENDMAIL=" + (root_ / "bin" / "sendmail").string()};
    }
    // Keeps one entry for a name by dropping the old one before adding the new. The change lasts
    // for all later runs of the same test, so a test that sets a failing value carries it on to
    // its end.
    void set_env(const std::string& name, const std::string& value)
    {
        // The '=' belongs to the prefix compared, so setting QUOLP would leave an entry such as
        // QUOLPX=1 alone. rfind with position 0 looks only at the start of the entry.
        extra_env_.erase(std::remove_if(extra_env_.begin(), extra_env_.end(),
                                        [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; }),
                         extra_env_.end());
        extra_env_.push_back(name + "=" + value);
    }
    // The files the run left in the report directory, by name.
    std::vector<fs::path> reports(const std::string& extension = "")
    {
        // The extension is compared with its dot, as in ".xml"; an empty one takes every entry of
        // the directory.
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(root_ / "rep"))
            if (extension.empty() || e.path().extension() == extension)
                out.push_back(e.path());
        // directory_iterator gives no fixed order, so the names are sorted to keep indexes such as
        // files[0] repeatable.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Compiles and runs a program of one PROCEDURE around the statements.
    int run_body(const std::string& body, const std::string& globals = "")
    {
        // The pieces are joined as they stand, so body and globals must each end in a newline or
        // be empty. Every call compiles under the same name t, which lets one test run several
        // programs after each other.
        compile("t", globals + "procedure main\n" + body + "end\n");
        return run_main("t");
    }
    // A tool's run: 0 when it exited 0; its standard output in tool_out.
    int run_tool(const std::vector<std::string>& argv)
    {
        // The tool runs through the shell in the environment of the test itself, not with
        // extra_env_. The single quotes keep spaces in a path together, so an argument may not
        // hold a single quote of its own.
        std::string command;
        for (const std::string& a : argv)
            command += "'" + a + "' ";
        // Standard error is joined after standard output has been sent to the file, so the tool's
        // complaints land in tool_out too and can be shown when a check fails.
        command += "> '" + (root_ / "tool.txt").string() + "' 2>&1";
        // std::system returns a wait status, not the plain exit code: on Linux an exit of 1 comes
        // back as 256. Compare the result with 0 only.
        int rc = std::system(command.c_str());
        tool_out = read_all(root_ / "tool.txt");
        return rc;
    }
    std::vector<std::vector<std::string>> calls(const std::string& file) { return recorded_calls(root_ / file); }
    // Overwritten by each run_tool, so it must be examined before the next tool is run.
    std::string tool_out;
};

TEST_F(ReportRuns, TextSpoolByteForByte)
{
    compile("sales", read_all(report_sources / "sales.spl"));
    ASSERT_EQ(run_main("sales"), 0) << out;
    std::vector<fs::path> files = reports();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string().substr(0, 2), "#P");
    // The name is "#P" and five more characters, seven in all.
    EXPECT_EQ(files[0].filename().string().size(), 7u);
    const std::string got = read_all(files[0]);
    EXPECT_EQ(got, read_all(report_sources / "sales.spool"));
    // The header as the print manager reads it.
    EXPECT_EQ(got.substr(0, 25), std::string("BSales\n20,80\n0000000002\n\n"));
    // The header takes 7 + 6 + 11 + 1 = 25 bytes with its newlines. After it comes a line of 80
    // spaces, a newline and a form feed, 82 bytes, so the report's own text starts at byte 107.
    EXPECT_EQ(got.substr(25, 82), std::string(80, ' ') + "\n\f");
}

TEST_F(ReportRuns, PlainFileAndPageBreaks)
{
    // The file exists beforehand, so the comparison below also shows that a report replaces old
    // contents and does not append to them.
    write("out.txt", "old contents\n");
    ASSERT_EQ(run_body("report no-xml no-message file 'out.txt'\nprint 'abc' 'def'\nreport finish\n"
                       "report 'Two' no-message length 10\npage\nprint 'a'\npage\nprint 'b'\npage\npage\nreport finish\n"),
              0)
        << out;
    EXPECT_EQ(read_all(root_ / "out.txt"), "abc def\n");
    std::vector<fs::path> files = reports();
    ASSERT_EQ(files.size(), 1u);
    // The title Two is shorter than Sales, but "10,132" is one character longer than "20,80": 5 +
    // 7 + 11 + 1 = 24 bytes of header and the 82 of the blank line and form feed make 106.
    const std::string body = read_all(files[0]).substr(106);
    // The leading PAGE makes no empty page; each later page end is a form
    // feed, a second PAGE in a row one more.
    EXPECT_EQ(body, "a\n\fb\n\f\f");
    EXPECT_EQ(read_all(files[0]).substr(0, 22), "BTwo\n10,132\n0000000004");
}

TEST_F(ReportRuns, BadOutputFiles)
{
    // A regular file used as a directory in a path makes the open fail with ENOTDIR, which is 20
    // on Linux. A directory that does not exist gives ENOENT, 2, in the later case.
    write("regular", "a file\n");
    EXPECT_EQ(run_body("report no-xml no-message file 'regular/out.txt'\nprint 'x'\n"), 255);
    EXPECT_NE(out.find("CAN'T CREATE SPOOL FILE 'regular/out.txt' (errno=20)"), std::string::npos) << out;
    // With ON ERROR the program goes on, the file status giving the error.
    compile("t", "procedure main returning n pic 9(3)\n"
                 "report no-xml no-message file 'regular/out.txt' on error\nset n = file_status\nelse\nset n = 1\n"
                 "end-on\nend\n");
    EXPECT_EQ(run_main("t"), 0) << out;
    // The ELSE branch would return 1, so 20 proves both that the error branch ran and that
    // file_status held the errno.
    EXPECT_EQ(values, lines{"20"});
    EXPECT_EQ(read_all(root_ / "regular"), "a file\n");
    // A numbered spool file in a report directory that is not there names
    // the directory.
    set_env("REPORTDIR", (root_ / "no" / "such").string());
    EXPECT_EQ(run_body("report no-message\nprint 'x'\n"), 255);
    EXPECT_NE(out.find("CAN'T CREATE SPOOL FILE '" + (root_ / "no" / "such").string() + "' (errno=2)"), std::string::npos)
        << out;
    // A report used before its REPORT statement ran.
    EXPECT_EQ(run_body("print 'x'\nreport no-message\n"), 255);
    EXPECT_NE(out.find("There is no active unnamed report"), std::string::npos) << out;
}

TEST_F(ReportRuns, XmlReportsReadByXmllintAndXsltproc)
{
    // Takes the place of the "no" from SetUp, so the run writes an XML document and a style sheet
    // in the report directory.
    set_env("QUOXMLREPORTS", "spool");
    ASSERT_EQ(run_body("report 'A&B' no-message length 20 width 80\nprint 'line one'\nprint 'a<b>' bold\npage\n"
                       "print 'second page'\nreport finish\n"),
              0)
        << out;
    std::vector<fs::path> xml = reports(".xml"), xsl = reports(".xsl");
    ASSERT_EQ(xml.size(), 1u);
    ASSERT_EQ(xsl.size(), 1u);
    // The two files are a pair and share their stem, which ties a report to its own style sheet
    // when a directory holds several.
    EXPECT_EQ(xml[0].stem(), xsl[0].stem());
    EXPECT_EQ(xml[0].stem().string().size(), 5u);
    const std::string doc = read_all(xml[0]);
    EXPECT_NE(doc.find("<title>A&amp;B</title>"), std::string::npos) << doc;
    EXPECT_NE(doc.find("<printed>B</printed>"), std::string::npos);
    // One PAGE between the prints makes two pages, written with eight digits.
    EXPECT_NE(doc.find("<page_count>00000002</page_count>"), std::string::npos);
    // Markup characters in printed text must arrive as entities; left raw, "a<b>" would open an
    // element and the document would no longer parse.
    EXPECT_NE(doc.find("<b><text>a&lt;b&gt;</text></b>"), std::string::npos) << doc;
    EXPECT_NE(doc.find("<page/>"), std::string::npos);
    EXPECT_EQ(run_tool({"xmllint", "--noout", xml[0].string(), xsl[0].string()}), 0) << tool_out;
    // xsltproc gets the report alone, so it has to find the style sheet through the xml-stylesheet
    // instruction inside the document. A wrong reference there fails this step even when both
    // files are well formed.
    EXPECT_EQ(run_tool({"xsltproc", xml[0].string()}), 0) << tool_out;
    EXPECT_NE(tool_out.find("<pre>"), std::string::npos) << tool_out;
    EXPECT_NE(tool_out.find("line one"), std::string::npos);
}

TEST_F(ReportRuns, FullXmlSectionsAndTags)
{
    set_env("QUOXMLREPORTS", "spool");
    // The loop opens and finishes the section twice, so the same section name occurs more than
    // once in the document while the style sheet must still serve both.
    ASSERT_EQ(run_body("report 'Full' full-xml no-message length 20 width 80\nset n = 0\nwhile n < 2\nset n = n + 1\n"
                       "print 'order' n\nreport section 'lines' hidden\nprint 'item' n tag 'a b\"c'\n"
                       "report section finish\nend-while\nprint 'done' static\nreport finish\n",
                       "define n pic 99\n"),
              0)
        << out;
    std::vector<fs::path> xml = reports(".xml"), xsl = reports(".xsl");
    ASSERT_EQ(xml.size(), 1u);
    const std::string doc = read_all(xml[0]), sheet = read_all(xsl[0]);
    EXPECT_NE(doc.find("<style_sheet_type>full</style_sheet_type>"), std::string::npos);
    EXPECT_NE(doc.find("<lines tag="), std::string::npos) << doc;
    // The tag 'a b"c' is no legal element name: the space and the quote each become an underscore.
    // The value 1 is that of the first round of the loop.
    EXPECT_NE(doc.find("<a_b_c>1</a_b_c>"), std::string::npos) << doc;
    EXPECT_NE(sheet.find("function ToggleView"), std::string::npos);
    // A hidden section starts folded, and its id is built from the tag attribute of the section,
    // so each occurrence can be opened by itself.
    EXPECT_NE(sheet.find("<div style=\"DISPLAY: none\"><xsl:attribute name=\"id\">S<xsl:value-of select=\"@tag\"/>"),
              std::string::npos)
        << sheet;
    EXPECT_NE(sheet.find("<xsl:apply-templates select=\"./lines\"/>"), std::string::npos);
    EXPECT_EQ(run_tool({"xmllint", "--noout", xml[0].string(), xsl[0].string()}), 0) << tool_out;
    EXPECT_EQ(run_tool({"xsltproc", xml[0].string()}), 0) << tool_out;
    // The id appears here only if the style sheet was really applied to the sections, not merely
    // found well formed.
    EXPECT_NE(tool_out.find("id=\"S"), std::string::npos) << tool_out;
    EXPECT_NE(tool_out.find("done"), std::string::npos);
}

TEST_F(ReportRuns, TwoNamedReportsUsedInTurn)
{
    // The prints alternate between two open reports, so a line sent to the wrong one or a report
    // closed by the other shows up in the files. Both must be finished by name.
    ASSERT_EQ(run_body("report name a title 'A' no-message file 'a.txt' no-xml\nreport name b title 'B' no-message file 'b.txt' no-xml\n"
                       "set n = 0\nwhile n < 3\nset n = n + 1\nprint 'a' n on a\nprint 'b' n on b\nend-while\n"
                       "report finish on a\nreport finish on b\n",
                       "define n pic 9\n"),
              0)
        << out;
    EXPECT_EQ(read_all(root_ / "a.txt"), "a 1\na 2\na 3\n");
    EXPECT_EQ(read_all(root_ / "b.txt"), "b 1\nb 2\nb 3\n");
}

TEST_F(ReportRuns, LinesPagesAndValues)
{
    // Depth 4: NEED 2 on line 4 breaks the page, NEED 1 does not; a value
    // that divides by zero shows '?' and the run goes on; DEPTH 0 never
    // breaks.
    ASSERT_EQ(run_body("report no-message file 'p.txt' no-xml length 10 depth 4\nprint 'l1'\nprint 'l2'\nprint 'l3'\n"
                       "need 1\nprint 'l4'\nneed 2\nprint 'l5'\nprint 'zero' n / z\nreport finish\n"
                       "report no-message file 'q.txt' no-xml depth 0\nset n = 0\nwhile n < 70\nset n = n + 1\n"
                       "print 'x'\nend-while\nreport finish\n",
                       "define n pic 99\ndefine z pic 9\n"),
              0)
        << out;
    const std::string p = read_all(root_ / "p.txt");
    EXPECT_EQ(p.substr(0, 21), "l1\nl2\nl3\nl4\n\fl5\nzero ");
    EXPECT_NE(p.find("?"), std::string::npos) << p;
    // Seventy lines pass without a form feed, and finishing the report adds none either.
    EXPECT_EQ(read_all(root_ / "q.txt").find('\f'), std::string::npos);
}

TEST_F(ReportRuns, XmlItemNamesAndSectionPaths)
{
    set_env("QUOXMLREPORTS", "spool");
    // Section names are used like paths: 'x/y' opens y within x, '../z' steps back one level
    // before opening z, and '/top' starts again from the root. The amt element is indexed to see
    // how a subscript turns into a name.
    ASSERT_EQ(run_body("report full-xml no-message length 30 width 80\nset amt[3] = 5\nprint amt[3] 'x' tag 'a<b>'\n"
                       "print page_no() n * 2 col 10\nreport section 'x/y'\nprint 'in y'\nreport section '../z'\n"
                       "print 'in z'\nreport section '/top'\nprint 'at top' section 'sub'\nreport finish\n",
                       "define amt pic 99 occurs 3\ndefine n pic 9\n"),
              0)
        << out;
    const std::string doc = read_all(reports(".xml")[0]);
    // An item without a tag gets its name from the expression: amt[3] gives amt_3 and page_no()
    // gives pageno. The product has no name of its own, so it is called by its line and column,
    // ln2 and 10; its value is 0 because n is never set. The loop asks only that each element is
    // present, not how the sections are nested.
    for (const char* part : {"<amt_3>5</amt_3>", "<a_b_>x</a_b_>", "<pageno>1</pageno>", "<ln2_expr_10>0</ln2_expr_10>",
                             "<x tag=", "<y tag=", "<z tag=", "<top tag=", "<sub tag="})
        EXPECT_NE(doc.find(part), std::string::npos) << part << "\n" << doc;
    EXPECT_EQ(run_tool({"xmllint", "--noout", reports(".xml")[0].string(), reports(".xsl")[0].string()}), 0) << tool_out;
    // PRINT may name a section directly below the current one, as 'sub' above, but a path with a
    // slash ends the run with 255.
    EXPECT_EQ(run_body("report full-xml no-message\nprint 'x' section 'a/b'\n"), 255);
    EXPECT_NE(out.find("Only sub-sections allowed in PRINT (a/b)"), std::string::npos) << out;
}

TEST_F(ReportRuns, AChildProgramInThisProcessHasItsOwnReportsAndMail)
{
    // The child starts a mail and never sends it, and finishes its own unnamed report while the
    // parent's unnamed report is still open.
    compile("child", "define ok pic 9\nprocedure main\nreport no-message file 'child.txt' no-xml\n"
                     "print 'child line'\nreport finish\nset ok = mail_start('child mail')\nend\n");
    ASSERT_EQ(run_body("report no-message file 'parent.txt' no-xml\nprint 'before'\nset ok = mail_start('parent')\n"
                       "call 'child'\nprint 'after'\nreport finish\nset ok = mail_send('me', 1, 0)\n",
                       "define ok pic 9\n"),
              0)
        << out;
    // Were the report shared, the child's REPORT FINISH would have closed it and 'after' could not
    // be printed here.
    EXPECT_EQ(read_all(root_ / "parent.txt"), "before\nafter\n");
    EXPECT_EQ(read_all(root_ / "child.txt"), "child line\n");
    // The subject must still be the parent's, although the child called mail_start later.
    EXPECT_NE(read_all(root_ / "mail-1.eml").find("Subject: parent\n"), std::string::npos);
}

// Adds printer descriptions to the report fixture, one entry for each way of printing the tests
// need: plain lp, an lpr template, a security level and a device with a lock file.
class PrinterRuns : public ReportRuns {
protected:
    void SetUp() override
    {
        ReportRuns::SetUp();
        // The names before the comma are alternatives for one entry. In the lpr template $0
        // becomes the sysname, $2 the number of copies and $1 the file to print.
        write("lib/printers", "# printers of the tests\n"
                              "office|Office,\n\tsysname=quotest, type=laser\n"
                              "spooled,\n\tsysname=quotest, lpr=lp -d$0 -n$2 -s -c $1\n"
                              "guarded,\n\tsecurity#5, sysname=quotest\n"
                              "device,\n\tdev=" + (root_ / "device.out").string() +
                                  ", lock=" + (root_ / "device.lock").string() + "\n");
        // The office entry reaches this one through type=laser. The %p1%d parts take a number,
        // which is how "<form 66>" comes from a report of LENGTH 66.
        write("lib/printcap", "laser|hp,\n\tis1=<init %p1%d>, rs1=<reset>, form=<form %p1%d>,\n"
                              "dumb,\n\tff=\\f\n");
        // The device is an ordinary file made in advance, so what was sent to it can be read back
        // afterwards.
        write("device.out", "");
    }
};

TEST_F(PrinterRuns, DirectPrintingThroughLp)
{
    ASSERT_EQ(run_body("report 'Invoice' direct to 'Office' no-xml no-message length 66\nprint 'hello'\n"
                       "report finish\n"),
              0)
        << out;
    auto lp = calls("lp-calls.txt");
    ASSERT_EQ(lp.size(), 1u) << out;
    ASSERT_EQ(lp[0].size(), 9u);
    // The ninth argument is the temporary file, whose name differs from run to run, so it is left
    // out of the comparison.
    EXPECT_EQ((std::vector<std::string>(lp[0].begin(), lp[0].end() - 1)),
              (std::vector<std::string>{"-d", "quotest", "-o", "raw", "-n", "1", "-t", "Invoice"}));
    // The printer's initialisation, page set-up, the line and the reset.
    const std::string printed = read_all(root_ / "lp-1.out");
    // "<init 1>" has 8 characters and "<form 66>" 9, which leaves 3 of the 20 for the start of
    // hello. Nothing may stand between the set-up and the first line.
    EXPECT_EQ(printed.substr(0, 20), "<init 1><form 66>hel");
    EXPECT_NE(printed.find("hello\r\n"), std::string::npos);
    EXPECT_EQ(printed.substr(printed.size() - 7), "<reset>");
    // After a successful print the temporary is deleted; the failing spooler of the next test must
    // leave it.
    EXPECT_FALSE(fs::exists(lp[0].back())) << "the spooled temporary stays";
    EXPECT_TRUE(reports().empty());
}

TEST_F(PrinterRuns, SpoolerTemplatesFailuresAndSecurity)
{
    ASSERT_EQ(run_body("report direct to 'spooled' no-xml no-message\nprint 'x'\nreport finish\n"), 0) << out;
    auto lp = calls("lp-calls.txt");
    ASSERT_EQ(lp.size(), 1u);
    // The template leaves a space between -c and $1, so the file is an argument by itself and the
    // count is five.
    ASSERT_EQ(lp[0].size(), 5u);
    EXPECT_EQ(lp[0][0], "-dquotest");
    EXPECT_EQ(lp[0][1], "-n1");
    EXPECT_EQ(lp[0][2], "-s");
    EXPECT_EQ(lp[0][3], "-c");
    // A spooler that fails: the message, and the output kept.
    set_env("LP_EXIT", "1");
    ASSERT_EQ(run_body("report direct to 'office' no-xml no-message\nprint 'x'\nreport finish\n"), 0);
    lp = calls("lp-calls.txt");
    ASSERT_EQ(lp.size(), 2u);
    EXPECT_NE(out.find("Error printing file (status 1) - " + lp[1].back()), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(lp[1].back()));
    // A printer of a higher security level than the operator's.
    write("lib/quouser", platform::os_user_name().value_or("unknown") + ":3:E:tester::::::4:\n");
    run_body("report direct to 'guarded' no-xml no-message\nprint 'x'\nreport finish\n");
    EXPECT_NE(out.find("Sorry, level 5 security required for printer 'guarded'"), std::string::npos) << out;
    EXPECT_NE(out.find("Spooling instead!"), std::string::npos);
}

TEST_F(PrinterRuns, XmlReportsPrintAsHtml)
{
    // PATH holds only the test's bin and the system directories, so the real XML spooler is linked
    // in to be found.
    fs::create_symlink(fs::path(bin_) / "quoxmlspool", root_ / "bin" / "quoxmlspool");
    // read_all is evaluated before write opens the file, so the entries made by SetUp are kept and
    // the new one is added behind them.
    write("lib/printers", read_all(root_ / "lib" / "printers") + "xmlq,\n\tsysname=quotest, xmlspool=fit-to-page\n");
    set_env("QUOXMLREPORTS", "spool");
    ASSERT_EQ(run_body("report 'To HTML' direct to 'office' no-message\nprint 'first <b>'\nreport finish\n"
                       "report 'Spooled' direct to 'xmlq' no-message\nprint 'second'\nreport finish\n"),
              0)
        << out;
    auto lp = calls("lp-calls.txt");
    ASSERT_EQ(lp.size(), 2u) << out;
    // Unlike a text report, the HTML goes to lp without "-o raw" and without a title. The xmlspool
    // value of the second printer is handed over as one more -o option.
    EXPECT_EQ((std::vector<std::string>(lp[0].begin(), lp[0].end() - 1)),
              (std::vector<std::string>{"-d", "quotest", "-n", "1"}));
    EXPECT_EQ((std::vector<std::string>(lp[1].begin(), lp[1].end() - 1)),
              (std::vector<std::string>{"-d", "quotest", "-n", "1", "-o", "fit-to-page"}));
    EXPECT_NE(read_all(root_ / "lp-1.out").find("first &lt;b&gt;"), std::string::npos);
    EXPECT_NE(read_all(root_ / "lp-2.out").find("second"), std::string::npos);
    // Printed reports leave no files behind.
    EXPECT_TRUE(reports().empty());
}

// An option the XML spooler does not know, or one without its value, gives
// the usage and 255; it is never taken for a report's name.
TEST_F(PrinterRuns, XmlSpoolerRefusesWhatItDoesNotKnow)
{
    // The cases are unknown options, -P without a value, -P with the value attached and, last, no
    // arguments at all.
    const std::vector<std::string> cases[] = {{"-h"}, {"--help"}, {"-x", "1", "r.xml"}, {"-P"}, {"-Pq", "r.xml"}, {}};
    for (const auto& args : cases) {
        std::string got;
        EXPECT_EQ(run_program("quoxmlspool", args, got), 255) << got;
        EXPECT_NE(got.find("Usage: quoxmlspool"), std::string::npos) << got;
        // A message about a style sheet would mean that the argument had been taken for a report
        // and opened.
        EXPECT_EQ(got.find("style sheet"), std::string::npos) << got;
    }
}

TEST_F(PrinterRuns, UnknownPrinterSpoolsInstead)
{
    ASSERT_EQ(run_body("report 'X' direct to 'nosuch' no-xml no-message\nprint 'x'\nreport finish\n"), 0);
    EXPECT_NE(out.find("PRINTERS: Can't find entry for 'nosuch'"), std::string::npos) << out;
    EXPECT_NE(out.find("Spooling instead!"), std::string::npos) << out;
    // The print becomes an ordinary numbered spool file, so the output is kept although the
    // printer is unknown.
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_NE(read_all(reports()[0]).find("x\n"), std::string::npos);
}

TEST_F(PrinterRuns, DevicePagesArePaddedAndTheLockRemoved)
{
    std::string body = "report direct to 'device' no-xml no-message length 66\nset n = 0\nwhile n < 61\nset n = n + 1\n"
                       "print n\nend-while\nreport finish\n";
    ASSERT_EQ(run_body(body, "define n pic 99\n"), 0) << out;
    const std::string printed = read_all(root_ / "device.out");
    // 60 lines (the depth), 6 line feeds to the length, a 61st line, and at
    // the close the rest of that page.
    size_t first_page = 0;
    // Each round moves just past the next line end, so after 66 of them first_page is the offset
    // where the second page begins.
    for (int i = 0; i < 66; ++i)
        first_page = printed.find("\r\n", first_page) + 2;
    EXPECT_EQ(printed.substr(0, 8), " 1\r\n 2\r\n");
    // "60\r\n" is 4 bytes and the six empty lines are 12, together the 16 bytes before the second
    // page.
    EXPECT_EQ(printed.substr(first_page - 16, 16), std::string("60\r\n") + "\r\n\r\n\r\n\r\n\r\n\r\n");
    EXPECT_EQ(printed.substr(first_page, 4), "61\r\n");
    EXPECT_FALSE(fs::exists(root_ / "device.lock"));
}

TEST_F(ReportRuns, MailThroughSendmail)
{
    const std::string login = platform::os_user_name().value_or("unknown");
    write("data.txt", "attached text\n");
    // The spool file's name is taken while the report is open and used for the attachment after
    // REPORT FINISH. A single mail_start serves both sends, so each message is built from the same
    // text and attachments.
    ASSERT_EQ(run_body("report 'Mailed' no-xml no-message\nprint 'report line'\nset listing = spool_file_name\n"
                       "report finish\n"
                       "set ok = mail_start('Monthly')\nset ok = ok + mail_add_line('Hello')\n"
                       "set ok = ok + mail_attach(listing, 'sales', 0, 1, 0)\n"
                       "set ok = ok + mail_attach('data.txt', 'x', 0, 0, 0)\nset ok = ok + mail_send(' ', 0, 0)\n"
                       "set ok = ok + mail_send('boss@example.com', 1, 0)\n",
                       "define ok pic 9\ndefine listing pic x(60)\n"),
              0)
        << out;
    auto sent = calls("mail-calls.txt");
    ASSERT_EQ(sent.size(), 2u) << out;
    // The blank address of the first send stands for the user's own login.
    EXPECT_EQ(sent[0], (std::vector<std::string>{"-oi", login}));
    EXPECT_EQ(sent[1], (std::vector<std::string>{"-oi", "boss@example.com"}));
    const std::string first = read_all(root_ / "mail-1.eml"), second = read_all(root_ / "mail-2.eml");
    EXPECT_NE(first.find("To: " + login + "\n"), std::string::npos) << first;
    EXPECT_NE(first.find("Subject: Monthly\n"), std::string::npos);
    EXPECT_NE(first.find("Hello\n"), std::string::npos);
    // The converted report takes the name given in the call with .html added, while the attachment
    // sent as it is keeps its file name and not the 'x' of the call.
    EXPECT_NE(first.find("filename=\"sales.html\""), std::string::npos) << first;
    EXPECT_NE(first.find("filename=\"data.txt\""), std::string::npos) << first;
    EXPECT_NE(second.find("Cc: boss@example.com\n"), std::string::npos) << second;
    // The report went through the conversion with -h.
    std::string args = read_all(root_ / "quoprint-args.txt");
    // The arguments are recorded with a NUL after each, three times 3 bytes. The length 9 must be
    // given, or the string would end at the first NUL.
    EXPECT_EQ(args.substr(0, 9), std::string("-t\0-h\0-q\0", 9));
}

TEST_F(ReportRuns, MailRefusesControlCharactersAndSendsEveryAttachment)
{
    // The line feed would turn the rest of the subject into a header line of its own, and an
    // address starting with a dash would reach sendmail as an option. Both mails must be refused,
    // so that the third is the only call recorded.
    std::string body = "set ok = mail_start(concat('a', chr(10), 'Bcc: x@y'))\nset ok = ok + mail_send('me', 0, 0)\n"
                       "set ok = mail_start('s')\nset ok = ok + mail_send('-oQ/tmp me', 0, 0)\n"
                       "set ok = mail_start('many')\nset n = 0\nwhile n < 12\nset n = n + 1\n"
                       "set ok = mail_attach('data.txt', concat('f', str(n)), 0, 0, 0)\nend-while\n"
                       "set ok = ok + mail_send('me', 1, 0)\n";
    write("data.txt", "x\n");
    ASSERT_EQ(run_body(body, "define ok pic 9\ndefine n pic 99\n"), 0) << out;
    auto sent = calls("mail-calls.txt");
    ASSERT_EQ(sent.size(), 1u) << out;
    const std::string mail = read_all(root_ / "mail-1.eml");
    size_t count = 0;
    // The step past each match keeps the search from finding the same header again; the loop ends
    // when none is left. Twelve attachments go beyond a single digit, so a small fixed limit would
    // show.
    for (size_t p = 0; (p = mail.find("Content-Disposition: attachment", p)) != std::string::npos; ++p)
        ++count;
    EXPECT_EQ(count, 12u);
}

}  // namespace
}  // namespace quo::testing
