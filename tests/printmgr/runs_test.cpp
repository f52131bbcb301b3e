// Whole runs of quoprint's batch modes on the reports 4GL programs wrote:
// the usage, -t as the runtime runs it, printing one report and every
// unprinted one, the printer kinds, mail, the runtime's printing and
// mail attachments through the real -t, and the forms lock's wait.
#include <fcntl.h>

#include "runs_fixture.h"

namespace quo::testing {
namespace {

using Runs = PrintManagerRuns;

// Throughout these tests status 254 goes with the usage text and 255 with a run that was
// understood but failed. Scripts can tell the two apart, so a change that merges them breaks
// several tests here.
TEST_F(Runs, TheUsageAndNoPrinter)
{
    std::string got;
    EXPECT_EQ(quoprint({"-?"}, got), 254);
    // The text is compared whole, down to the blanks, so a mode added or reworded in the usage has
    // to be changed here too.
    EXPECT_EQ(got, "quoprint: Usage\n"
                   "       quoprint [-?]\n"
                   "       quoprint [-d [-a | <days>]]\n"
                   "       quoprint [-h <host:directory>]\n"
                   "       quoprint [-t [-q] <spool-file> <text-file>]\n"
                   "       quoprint [-t -h [-q] <spool-file> <HTML -file>]\n"
                   "       quoprint [-p [<printer-name>]]\n"
                   "       quoprint [-b [<printer-name>]]\n"
                   "       quoprint [-b [-m <user-name> [<user-name...>]]]\n"
                   "       quoprint [spool-file [-m <user-name> [<user-name...>]]]\n"
                   "       quoprint [spool-file [<printer-name>]]\n");
    EXPECT_EQ(quoprint({"#P00001", "-m"}, got), 254) << "mailing needs a user";
    EXPECT_EQ(quoprint({"report.txt", "laser"}, got), 254) << "neither a spool file nor an XML report";
    // What gives the usage needs no display.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"report.txt"}, {"-h"}, {"-s"}, {"-r"}})
        EXPECT_EQ(quoprint(args, got), 254) << args[0] << ": " << got;
}

// The review needs a display; without one the message says what to set
// and where the modes that need none are listed.
TEST_F(Runs, WithoutADisplayTheReviewSaysWhatToSetUp)
{
    std::string got;
    // No arguments at all selects the windowed review, which is why the empty list is a case of
    // its own and does not give the usage.
    EXPECT_EQ(quoprint({}, got), 255);
    EXPECT_EQ(got, "quoprint: no display for the windowed front end: set DISPLAY (an X display) or "
                   "WAYLAND_DISPLAY; its batch modes need none (quoprint -? lists them)\n");
}

// The modes that print need a printer: without one they end, saying what
// is missing. Converting (-t) and the usage need none, and say nothing of
// the printer files.
TEST_F(Runs, OnlyTheModesThatPrintNeedAPrinter)
{
    std::string got;
    // Both printer files go, so a mode that looks at them when it has no need to shows itself by
    // an extra message.
    fs::remove(root_ / "lib" / "printers");
    fs::remove(root_ / "lib" / "printcap");
    EXPECT_EQ(quoprint({"-?"}, got), 254);
    // A search backwards from position 0 can match only at the very start, so this tests that the
    // output begins with the usage, with no complaint before it.
    EXPECT_EQ(got.rfind("quoprint: Usage\n", 0), 0u) << got;
    ASSERT_EQ(quoprint({"-t", "reports/#P00001", "o.txt"}, got), 0) << got;
    // Without -q the conversion reports its work. Finding that message first shows that output was
    // captured, so the absence tested next means something.
    EXPECT_NE(got.find("Text file"), std::string::npos) << got;
    EXPECT_EQ(got.find("Can't open"), std::string::npos) << got;
    EXPECT_EQ(quoprint({"-p"}, got), 255);
    EXPECT_NE(got.find("Can't open printers file '" + (root_ / "lib" / "printers").string() + "'"), std::string::npos)
        << got;
    EXPECT_NE(got.find("No printers have been defined"), std::string::npos) << got;
    // Now the file exists but defines no printer, a different state from a missing file. The usage
    // must stay silent in this one as well.
    write("lib/printers", "# none\n");
    EXPECT_EQ(quoprint({"-?"}, got), 254);
    EXPECT_EQ(got.find("No printers have been defined"), std::string::npos) << got;
}

TEST_F(Runs, TextAndHtmlOfASpoolFile)
{
    std::string got;
    // The output name is relative to the working directory, not to the report's: run from cfg,
    // o.txt lands in cfg although the report lies in reports. Clearing cwd_ afterwards puts the
    // later runs back in root_, where o.html is looked for.
    cwd_ = root_ / "cfg";
    ASSERT_EQ(quoprint({"-t", "-q", "../reports/#P00001", "o.txt"}, got), 0) << got;
    cwd_.clear();
    EXPECT_EQ(got, "");
    const std::string text = read_all(root_ / "cfg" / "o.txt");
    // The 19 characters are the first line (11), its newline and "line  2" (7). They show that
    // plain text keeps the '<' as it is, where the HTML below has to escape it.
    EXPECT_EQ(text.substr(0, 19), "line  1 b<c\nline  2") << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 7) << "the form feeds stay between the pages";
    EXPECT_EQ(text.find("\x01"), std::string::npos);
    struct stat st;
    ASSERT_EQ(::stat((root_ / "cfg" / "o.txt").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: the converted text can be read
    // and written by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_EQ(quoprint({"-t", "-h", "-q", "reports/#P00001", "o.html"}, got), 0) << got;
    const std::string html = read_all(root_ / "o.html");
    // The 56 characters end inside the BODY tag, so the test fixes the head and the escaped title
    // but not the attributes of the body.
    EXPECT_EQ(html.substr(0, 56), "<HTML>\n<HEAD><TITLE>Ledger &lt;A&gt;</TITLE></HEAD>\n<BOD");
    // Tags the conversion adds stay markup while a '<' in the report's data becomes an entity, and
    // both occur in this one line. Escaping after the tags were put in would spoil them.
    EXPECT_NE(html.find("line <B> 1</B> b&lt;c\n"), std::string::npos) << html;
    // Counts the places where the text occurs. The closing bracket in "<B>" matters to the
    // callers, as "<B" alone would count the BODY tag too.
    auto count = [&](const std::string& what) {
        int n = 0;
        for (size_t at = html.find(what); at != std::string::npos; at = html.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("<B>"), 30);
    EXPECT_EQ(count("</B>"), 30) << "every bold opened is closed";
    // Run from root_ this time, with the report named by another relative path, and compared with
    // the text made in cfg.
    ASSERT_EQ(quoprint({"-t", "reports/#P00001", "o2.txt"}, got), 0);
    EXPECT_EQ(read_all(root_ / "o2.txt"), text) << "the same from another directory";
    EXPECT_NE(got.find("Text file"), std::string::npos) << "without -q the messages come";
}

TEST_F(Runs, WhatMinusTRefuses)
{
    std::string got;
    EXPECT_EQ(quoprint({"-t", "-q", "reports/#P00099", "o.txt"}, got), 255) << "a missing report";
    EXPECT_FALSE(fs::exists(root_ / "o.txt"));
    EXPECT_EQ(quoprint({"-t", "-q", "nowhere/#P00001", "o.txt"}, got), 255);
    // The usage puts -h before -q. Once -q is read the next argument is taken as the report, so
    // this looks for a report called "-h" and would write to o.txt.
    EXPECT_EQ(quoprint({"-t", "-q", "-h", "o.txt"}, got), 255) << "-h after -q is the report";
    EXPECT_FALSE(fs::exists(root_ / "o.txt"));
    // The link points to a file that does not exist. Opening the output through it would create
    // target, so the missing target proves that the link was not followed.
    fs::create_symlink(root_ / "target", root_ / "link.txt");
    EXPECT_EQ(quoprint({"-t", "-q", "reports/#P00001", "link.txt"}, got), 255);
    EXPECT_FALSE(fs::exists(root_ / "target")) << "never through a link";
    write("lib/printers", "# no printer: -t needs none\n");
    EXPECT_EQ(quoprint({"-t", "-q", "reports/#P00002", "o.txt"}, got), 0) << got;
}

// An output named by a path of any length is written whole: relative to a
// working directory longer than the conversion dialog's field, or than a
// report directory's old limit, and absolute.
TEST_F(Runs, MinusTKeepsAnOutputPathWhole)
{
    // One name has 115 characters (55 and 60 more), within the 255 that common Linux file systems
    // allow. Three of them nested give a path of more than 345 characters.
    const std::string long_name = "a-directory-whose-name-is-longer-than-fifty-characters-" + std::string(60, 'x');
    const fs::path deep = root_ / long_name / long_name / long_name;
    fs::create_directories(deep / "exports");
    // One run: the directory it starts in, the output as given on the command line, and the full
    // path where the file has to appear.
    struct path_case {
        fs::path cwd;
        std::string output;
        fs::path made;
    };
    const path_case cases[] = {
        {root_ / long_name, "o.txt", root_ / long_name / "o.txt"},
        {deep, "exports/sales-summary.txt", deep / "exports" / "sales-summary.txt"},
        {root_, (deep / "abs.txt").string(), deep / "abs.txt"},
    };
    // The report is named by its absolute path because the working directory changes with each
    // case.
    const std::string report = (root_ / "reports" / "#P00001").string();
    for (const path_case& c : cases) {
        SCOPED_TRACE(c.output);
        std::string got;
        cwd_ = c.cwd;
        ASSERT_EQ(quoprint({"-t", "-q", report, c.output}, got), 0) << got;
        cwd_.clear();
        EXPECT_EQ(read_all(c.made).substr(0, 19), "line  1 b<c\nline  2");
        std::vector<std::string> files;
        // Each case writes to a directory of its own, and subdirectories such as exports are
        // passed over. The list must therefore hold just the output, and a name cut short would
        // show up as a second or different entry.
        for (const auto& e : fs::directory_iterator(c.made.parent_path()))
            if (e.is_regular_file())
                files.push_back(e.path().filename().string());
        EXPECT_EQ(files, std::vector<std::string>{c.made.filename().string()}) << "no cut or temporary name left";
    }
}

// The runtime prints through -t and converts mail attachments through it:
// with a temporary directory of a long name the output is still whole, and
// nothing is left there or beside it.
TEST_F(Runs, TheRuntimePrintsThroughALongTemp)
{
    // This directory holds nothing but the temporary directory. If the long path, whose last name
    // has 112 characters, were cut, the file would land here beside it, where the last check of
    // the test counts the entries.
    const fs::path parent = root_ / "long";
    const fs::path temp = parent / ("a-temporary-directory-" + std::string(90, 't'));
    fs::create_directories(temp);
    set_env("TEMP", temp.string());
    set_env("REPORTDIR", (root_ / "reports").string());
    // The added printer is a command that copies the file it gets to printed.txt, so the test can
    // read what would have gone to paper. The printers already defined are kept in front of it.
    write("lib/printers", read_all(root_ / "lib" / "printers") + "copier,lpr=cp $1 " + (root_ / "printed.txt").string() +
                              ",\n");
    compile("direct", "procedure main\n  report 'Direct' direct to 'copier' no-message no-xml\n"
                      "  print 'to the copier'\n  report finish\nend\n");
    ASSERT_EQ(run_main("direct"), 0) << out;
    EXPECT_NE(read_all(root_ / "printed.txt").find("to the copier"), std::string::npos) << out;
    // ok is set again by each call, and the mail is sent only if the attachment gave 1. The 1
    // expected below is thus the answer of mail_send, and a failed attachment would leave its own
    // value instead.
    compile("attach", "procedure main returning ok pic s9\n  set ok = mail_start('x')\n"
                      "  set ok = mail_attach('#P00001', 'r.txt', 1, 2, 0)\n"
                      "  if ok = 1\n    set ok = mail_send('carol@example.org', 1, 0)\n  end-if\nend\n");
    ASSERT_EQ(run_main("attach"), 0) << out;
    EXPECT_EQ(values, (lines{"1"})) << out;
    EXPECT_NE(read_all(root_ / "mail-1.eml").find("line 30 b<c"), std::string::npos) << "the report in the mail";
    EXPECT_TRUE(fs::is_empty(temp));
    // The distance from the first entry to the end iterator is the number of entries: one, the
    // temporary directory itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(parent), fs::directory_iterator()), 1) << "no stray file beside it";
}

// Every failure of a conversion says why, leaves no temporary, no empty
// output and keeps a file it would have replaced.
TEST_F(Runs, AFailedConversionSaysWhyAndLeavesNothing)
{
    write("reports/00005.xml", "damaged\n");
    // Only the XML is copied, without a style sheet 00006.xsl beside it, so the header reads well
    // and the conversion fails at the next step.
    write("reports/00006.xml", read_all(root_ / "reports" / "00004.xml"));
    struct failure_case {
        std::string report, path, why;
    };
    // The cases fail at three successive stages: reading the header, reading the style sheet and
    // starting the converter. The one that sets PATH comes last because the setting stays for the
    // rest of the test; errno 2 is ENOENT, no such program.
    const failure_case cases[] = {
        {"reports/00005.xml", "", "The file holds no report header '00005.xml'"},
        {"reports/00006.xml", "", "Can't read style sheet"},
        {"reports/00004.xml", "/nowhere", "Can't run 'html2text' (errno=2)"},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.report);
        if (!c.path.empty())
            set_env("PATH", c.path);
        std::string got;
        // The first run goes without -q so that the reason can be read, and to a name that does
        // not exist yet. The second names an existing file, which must come through unchanged.
        EXPECT_EQ(quoprint({"-t", c.report, "new.txt"}, got), 255);
        EXPECT_NE(got.find(c.why), std::string::npos) << got;
        EXPECT_FALSE(fs::exists(root_ / "new.txt"));
        write("old.txt", "kept\n");
        EXPECT_EQ(quoprint({"-t", "-q", c.report, "old.txt"}, got), 255);
        EXPECT_EQ(read_all(root_ / "old.txt"), "kept\n");
        EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
        std::vector<std::string> left;
        // The temporary directory was checked above. This looks beside the outputs, in root_, for
        // files with the extension .tmp.
        for (const auto& e : fs::directory_iterator(root_))
            if (e.path().extension() == ".tmp")
                left.push_back(e.path().string());
        EXPECT_EQ(left, std::vector<std::string>{});
    }
}

TEST_F(Runs, AnXmlReportAsText)
{
    std::string got;
    ASSERT_EQ(quoprint({"-t", "reports/00004.xml", "x.txt"}, got), 0) << got;
    // The title stands in the XML with its ampersand written as an entity. The message shows it
    // decoded, as an operator would read it.
    EXPECT_NE(got.find("Now converting 00004.xml - A&B\n"), std::string::npos) << "the title's entity read" << got;
    const std::string text = read_all(root_ / "x.txt");
    EXPECT_NE(text.find("xml line 1"), std::string::npos) << text;
    EXPECT_NE(text.find("xml line 3"), std::string::npos) << text;
    EXPECT_TRUE(fs::is_empty(root_ / "tmp")) << "no temporary left";
    ASSERT_EQ(quoprint({"-t", "-h", "-q", "reports/00004.xml", "x.html"}, got), 0) << got;
    EXPECT_NE(read_all(root_ / "x.html").find("xml line 2"), std::string::npos);
    // Without the converter the text fails, and nothing is left either.
    set_env("PATH", "/nowhere");
    EXPECT_EQ(quoprint({"-t", "-q", "reports/00004.xml", "y.txt"}, got), 255);
    EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
}

TEST_F(Runs, OneReportThenEveryUnprintedOne)
{
    std::string got;
    // The whole report is kept so that it can be compared after printing. Only the first byte, the
    // mark, may change: it becomes 'P', and a rewrite that moved or altered the rest would be
    // caught.
    const std::string before = report("#P00001");
    ASSERT_EQ(quoprint({"#P00001", "laser"}, got), 0) << got;
    EXPECT_EQ(got, "Now printing #P00001-Ledger <A>\n");
    const std::string printed = read_all(root_ / "laser.dev");
    // A device gets a carriage return after the 11 characters of the first line, where the text
    // conversion of the same report writes a newline.
    EXPECT_EQ(printed.substr(0, 12), "line  1 b<c\r");
    EXPECT_EQ(report("#P00001")[0], 'P');
    EXPECT_EQ(report("#P00001").substr(1), before.substr(1));
    ASSERT_EQ(quoprint({"-p", "laser"}, got), 0) << got;
    EXPECT_NE(got.find("2 reports printed"), std::string::npos) << got;
    // The run over several reports puts blanks around the dash in its message, while a single
    // report is announced without them as above. Both forms are compared, so they cannot be
    // unified unnoticed.
    EXPECT_NE(got.find("Now printing #P00002 - Ledger <A>"), std::string::npos);
    EXPECT_EQ(report("#P00003")[0], 'p') << "a batched report keeps its mark";
    // The XML report cannot go to a device: every print of the run failed.
    EXPECT_EQ(quoprint({"-p", "laser"}, got), 255) << got;
    // A count of zero goes with status 255 here, while the run before it, which printed two, ended
    // with 0.
    EXPECT_NE(got.find("0 reports printed"), std::string::npos) << got;
    EXPECT_EQ(quoprint({"#P00009", "laser"}, got), 255);
}

TEST_F(Runs, PrinterQueuesAndXmlSpoolers)
{
    std::string got;
    ASSERT_EQ(quoprint({"#P00002", "office"}, got), 0) << got;
    auto lp = calls("reports/lp-calls.txt");
    ASSERT_EQ(lp.size(), 1u) << got;
    // The last argument is left out of the comparison: it names the file handed to lp, which the
    // test does not fix. The content is checked in the spooler's output instead.
    EXPECT_EQ((std::vector<std::string>(lp[0].begin(), lp[0].end() - 1)),
              (std::vector<std::string>{"-d", "office", "-o", "raw", "-n", "1", "-t", "QUOLAN report"}));
    EXPECT_NE(read_all(root_ / "reports" / "lp-1.out").find("line 30 b<c"), std::string::npos);
    ASSERT_EQ(quoprint({"00004.xml", "xmls"}, got), 0) << got;
    EXPECT_EQ(recorded(root_ / "reports"), (std::vector<std::string>{"-P", "q", "-c", "1", "fit", "00004.xml"}));
    // An XML report carries its mark in a printed element and not in the first byte, so the test
    // looks for the element's old value to be gone.
    EXPECT_EQ(report("00004.xml").find("<printed>B"), std::string::npos) << "marked printed";
}

// A print the queue's spooler refuses, and mail the mail program does
// not take: each says why, and the queue's copy of the report goes.
TEST_F(Runs, APrintOrMailThatFailsSaysWhy)
{
    std::string got;
    // Makes the test's lp end with status 3. The status has to appear in the message, and the
    // report must keep its blank mark so that a later run prints it.
    set_env("LP_EXIT", "3");
    EXPECT_EQ(quoprint({"#P00002", "office"}, got), 255);
    EXPECT_NE(got.find("(status 3)"), std::string::npos) << got;
    EXPECT_TRUE(fs::is_empty(root_ / "tmp")) << "no copy of the report left";
    EXPECT_EQ(report("#P00002")[0], ' ') << "not marked printed";

    // Two different failures: a program that cannot be started, told by its errno, and one that
    // starts but ends with a status other than 0.
    const struct {
        std::string sendmail, why;
    } mailers[] = {
        {"/nowhere/sendmail", "Mail not sent: Can't run '/nowhere/sendmail' (errno=2)"},
        {"/bin/false", "Mail not sent: '/bin/false' ended with status 1"},
    };
    for (const auto& m : mailers) {
        set_env("QUOSENDMAIL", m.sendmail);
        // Each mailer is tried with a single report and with the batch. The second mailer's -b run
        // still has a report to send only if the failure with the first one left it in the batch.
        for (const std::vector<std::string>& args : {std::vector<std::string>{"#P00001", "-m", "bob"},
                                                     {"-b", "-m", "carol@example.org"}}) {
            EXPECT_EQ(quoprint(args, got), 255) << args[0];
            EXPECT_NE(got.find(m.why), std::string::npos) << got;
        }
    }
}

TEST_F(Runs, BatchedReportsMailed)
{
    std::string got;
    ASSERT_EQ(quoprint({"-b", "-m", "carol@example.org", "bob"}, got), 0) << got;
    EXPECT_NE(got.find("1 report mailed"), std::string::npos) << got;
    auto sent = calls("reports/mail-calls.txt");
    ASSERT_EQ(sent.size(), 1u) << got;
    // The user name bob has been turned into a mail address, while carol's was given as one and is
    // passed on unchanged.
    EXPECT_EQ(sent[0], (std::vector<std::string>{"-oi", "carol@example.org", "bob@example.org"}));
    const std::string mail = read_all(root_ / "reports" / "mail-1.eml");
    // In a batch the subject starts with the report's name. For a report named on the command
    // line, below, it is the title alone.
    EXPECT_NE(mail.find("Subject: #P00003 - Ledger <A>\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("line 30 b<c"), std::string::npos);
    // One report named: its title is the subject.
    ASSERT_EQ(quoprint({"#P00001", "-m", "bob", "ann@example.org"}, got), 0) << got;
    EXPECT_NE(got.find("Now mailing #P00001-Ledger <A>\n"), std::string::npos) << got;
    sent = calls("reports/mail-calls.txt");
    ASSERT_EQ(sent.size(), 2u) << got;
    // The order differs from the command line, which gave bob first: recipients given as addresses
    // come before those found from user names.
    EXPECT_EQ(sent[1], (std::vector<std::string>{"-oi", "ann@example.org", "bob@example.org"}));
    EXPECT_NE(read_all(root_ / "reports" / "mail-2.eml").find("Subject: Ledger <A>\n"), std::string::npos);
    // The record of calls grows with each mail, so it is removed here. If it exists after the next
    // run, the mail program was started.
    fs::remove(root_ / "reports" / "mail-calls.txt");
    EXPECT_EQ(quoprint({"#P00001", "-m", "-oQ/x"}, got), 255) << got;
    EXPECT_FALSE(fs::exists(root_ / "reports" / "mail-calls.txt")) << "a recipient like an option runs nothing";
    // The status is 255 and not 254: after -b the word is looked up as a printer, and the failure
    // is a missing entry, not a wrong command line.
    EXPECT_EQ(quoprint({"-b", "-x"}, got), 255) << "-x is a printer's name";
    EXPECT_NE(got.find("Can't find entry for '-x'"), std::string::npos) << got;
}

TEST_F(Runs, OldReportsRemoved)
{
    std::string got;
    // Marks the report as printed, which makes it the one report this first run may delete.
    set_first_byte(root_ / "reports" / "#P00002", 'P');
    ASSERT_EQ(quoprint({"-delete", "30"}, got), 0) << got;
    EXPECT_NE(got.find("1 report deleted"), std::string::npos) << "printed and older than 30 days" << got;
    EXPECT_FALSE(fs::exists(root_ / "reports" / "#P00002"));
    ASSERT_EQ(quoprint({"-d", "-a", "0"}, got), 0) << got;
    // The three are #P00001, #P00003 and 00004.xml. The style sheet goes too but is not counted as
    // a report.
    EXPECT_NE(got.find("3 reports deleted"), std::string::npos) << got;
    EXPECT_FALSE(fs::exists(root_ / "reports" / "00004.xsl")) << "an XML report goes with its style sheet";
    EXPECT_EQ(quoprint({"-d", "1", "2", "3"}, got), 254);
    // Below level 9 removing every user's reports is refused, and said so.
    const std::string me = platform::os_user_name().value_or("unknown");
    // The record has to be under the name of the account running the test, as that user's level
    // decides. It is written after the successful -a run above, which it would otherwise have
    // affected.
    write("lib/quouser", me + ":5:E:tester::::::4:\n");
    EXPECT_EQ(quoprint({"-d", "-a"}, got), 255);
    // The whole output is compared, so the refusal comes alone, without a count of deleted reports
    // after it.
    EXPECT_EQ(got, "Sorry, removing the reports of all users (-a) needs security level 9\n");
}

TEST_F(Runs, TheRuntimePrintsAndMailsThroughMinusT)
{
    write("lib/printers", read_all(root_ / "lib" / "printers") + "copier,lpr=cp $1 " + (root_ / "printed.txt").string() +
                              ",\n");
    compile("direct", "procedure main\n  report 'Direct' direct to 'copier' no-message\n  print 'to the copier'\n"
                      "  report finish\nend\n");
    // The program above does not say no-xml, so with this setting its report is written as XML.
    // Printing it then depends on the converter, which is what the second half of the test takes
    // away.
    set_env("QUOXMLREPORTS", "spool");
    ASSERT_EQ(run_main("direct"), 0) << out;
    EXPECT_NE(read_all(root_ / "printed.txt").find("to the copier"), std::string::npos) << out;
    // A conversion that fails prints nothing, and says so.
    compile("attach", "procedure main returning ok pic s9\n  set ok = mail_start('x')\n"
                      "  set ok = mail_attach('00004.xml', 'r', 0, 2, 0)\nend\n");
    // The file of the successful print has to go first, or its presence at the end would prove
    // nothing.
    fs::remove(root_ / "printed.txt");
    set_env("PATH", "/nowhere");
    // The program itself still ends with 0: a print that fails is reported in its output and does
    // not stop it.
    ASSERT_EQ(run_main("direct"), 0) << out;
    EXPECT_NE(out.find("Error printing file"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(root_ / "printed.txt"));
    // Nor is a report attached that the conversion could not turn into text.
    set_env("REPORTDIR", (root_ / "reports").string());
    ASSERT_EQ(run_main("attach"), 0) << out;
    EXPECT_EQ(values, (lines{"0"})) << "mail_attach failed";
}

TEST_F(Runs, NewSpoolFilesTakeTheModeOfQuospoolmode)
{
    compile("rep", report_program);
    // Group and others can be given the right to read but not to write, so 0666 comes out as 0644.
    // A setting that is no number, or is empty, falls back to 0600.
    const std::pair<const char*, unsigned> cases[] = {{"0640", 0640}, {"0666", 0644}, {"x", 0600}, {"", 0600}};
    for (const auto& [setting, mode] : cases) {
        // The fixture's reports are removed so that the program's own is the only file in the
        // directory. The next count makes sure of that, and only then is the first entry known to
        // be the new report.
        for (const char* name : {"#P00001", "#P00002", "#P00003", "00004.xml", "00004.xsl"})
            fs::remove(root_ / "reports" / name);
        set_env("QUOSPOOLMODE", setting);
        ASSERT_EQ(run_main("rep"), 0) << out;
        ASSERT_EQ(std::distance(fs::directory_iterator(root_ / "reports"), fs::directory_iterator()), 1);
        const fs::path made = fs::directory_iterator(root_ / "reports")->path();
        struct stat st;
        ASSERT_EQ(::stat(made.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode) << "QUOSPOOLMODE=" << setting << " (group and others may only read)";
        // The next turn of the loop again expects a single file in the directory.
        fs::remove(made);
    }
}

TEST_F(Runs, ABatchReaderGivesUpOnAWriter)
{
    // The test plays the writer and holds a lock on the first 4 bytes of the file. Such fcntl
    // locks belong to a process, so they hold off only a quoprint that runs as a process of its
    // own.
    const int fd = ::open((root_ / "lib" / "forms.lok").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 4;
    // F_SETLK does not wait: if the lock could not be had at once the call fails, and the test
    // stops here.
    ASSERT_EQ(::fcntl(fd, F_SETLK, &fl), 0);
    // Keeps the wait for the lock short, so that the run gives up instead of waiting for a lock
    // that this test releases only later.
    set_env("QUOFORMSWAIT", "1");
    std::string got;
    EXPECT_EQ(quoprint({"-p", "laser"}, got), 255) << got;
    EXPECT_EQ(read_all(root_ / "laser.dev"), "") << "nothing printed";
    ::close(fd);
    // Closing the descriptor gave up the lock. The same command now prints, so the failure before
    // came from the lock alone.
    EXPECT_EQ(quoprint({"-p", "laser"}, got), 0) << got;
}

}  // namespace
}  // namespace quo::testing
