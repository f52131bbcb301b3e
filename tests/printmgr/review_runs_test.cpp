// Whole interactive reviews through quoprint_scripted: each case of
// tests/printmgr/scripted is NAME.steps (its first comment lines carry
// "# run:" arguments and "# file:" files compared after the run) and
// NAME.transcript, what the run must write (docs/scripted_runs.md). The
// reports are those of the runs' fixture. QUO_UPDATE_TRANSCRIPTS=1 writes
// the transcripts the runs give.
//
// Then the second account (as nobody, when the tests run as root), a grant
// of access, and the review of a report directory on the loopback file
// server beside the local one.
#include <regex>

#include "remote/server/test_server.h"
#include "runs_fixture.h"

namespace quo::testing {
namespace {

const fs::path scripted_cases = fs::path(QUO_SOURCE_DIR) / "tests" / "printmgr" / "scripted";

class ReviewRuns : public PrintManagerRuns {
protected:
    // The transcript of a run of quoprint_scripted with the steps and the
    // arguments, the scratch directory as $ROOT, the operator as $USER.
    std::string review(const fs::path& steps, const std::vector<std::string>& args, bool as_nobody = false)
    {
        const fs::path transcript = root_ / "transcript.txt";
        // Made here, so that another account may append to it.
        std::ofstream{transcript};
        ::chmod(transcript.c_str(), 0666);
        std::vector<std::string> all = {"--steps", steps.string(), "--transcript", transcript.string(), "--"};
        all.insert(all.end(), args.begin(), args.end());
        std::string got;
        quoprint(all, got, as_nobody, "quoprint_scripted");
        ::chmod(transcript.c_str(), 0644);
        return masked(read_all(transcript));
    }
    std::string masked(std::string text)
    {
        auto replace_all = [&](const std::string& from, const std::string& to) {
            for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
                text.replace(at, from.size(), to);
        };
        replace_all(root_.string(), "$ROOT");
        replace_all(platform::os_user_name().value_or("unknown"), "$USER");
        // A report printed or flagged in the run takes the time of the run.
        static const std::regex listed_time(
            "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 0-9][0-9] [0-9]{2}:[0-9]{2}");
        std::string out;
        std::sregex_iterator end;
        size_t done = 0;
        for (std::sregex_iterator m(text.begin(), text.end(), listed_time); m != end; ++m) {
            const bool fixture = m->str().rfind("Mar 15 10:0", 0) == 0;
            out += text.substr(done, size_t(m->position()) - done) + (fixture ? m->str() : "<the run's time>");
            done = size_t(m->position() + m->length());
        }
        return out + text.substr(done);
    }
    std::string steps_for(const std::string& text)
    {
        write("steps.txt", text);
        return (root_ / "steps.txt").string();
    }
};

TEST_F(ReviewRuns, ScriptedCases)
{
    const bool update = std::getenv("QUO_UPDATE_TRANSCRIPTS") != nullptr;
    for (const std::string& name : stems_in(scripted_cases, ".steps")) {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        std::vector<std::string> args, files;
        std::istringstream in(read_all(scripted_cases / (name + ".steps")));
        for (std::string line; std::getline(in, line) && !line.empty() && line[0] == '#';) {
            if (line.rfind("# run: ", 0) == 0) {
                std::istringstream words(line.substr(7));
                for (std::string w; words >> w;)
                    args.push_back(w);
            } else if (line.rfind("# file: ", 0) == 0) {
                files.push_back(line.substr(8));
            }
        }
        std::string got = review(scripted_cases / (name + ".steps"), args);
        for (std::string file : files) {
            const std::string user = platform::os_user_name().value_or("unknown");
            for (size_t at; (at = file.find("$USER")) != std::string::npos;)
                file.replace(at, 5, user);
            got += "--- file " + masked(file) + " ---\n" +
                   (fs::exists(root_ / file) ? masked(read_all(root_ / file)) : std::string("missing\n"));
        }
        const fs::path expected = scripted_cases / (name + ".transcript");
        if (update)
            std::ofstream(expected, std::ios::binary) << got;
        EXPECT_EQ(got, read_all(expected));
    }
}

// The owner's grant: header line 5 rewritten in place, and a mail for each
// user newly granted access.
TEST_F(ReviewRuns, AGrantRewritesTheAccessListInPlace)
{
    const std::string before = report("#P00001");
    struct stat old_st;
    ASSERT_EQ(::stat((root_ / "reports" / "#P00001").c_str(), &old_st), 0);
    const std::string grant = "click Xtra\nclick Grant Access\nline %s\nline\nline\nline\nline\nline\nline\n"
                              "click Accept\nkey Esc\n";
    char steps[256];
    std::snprintf(steps, sizeof steps, grant.c_str(), "nobody");
    review(steps_for(steps), {"#P00001"});
    const std::string after = report("#P00001");
    ASSERT_EQ(after.size(), before.size());
    size_t line5 = 0;  // after the status and title, length, page count and form lines
    for (int feeds = 0; feeds < 4; ++feeds)
        line5 = before.find('\n', line5) + 1;
    EXPECT_EQ(after.substr(0, line5), before.substr(0, line5));
    EXPECT_EQ(after.substr(line5, 80), "nobody" + std::string(74, ' '));
    EXPECT_EQ(after.substr(line5 + 80), before.substr(line5 + 80)) << "nothing else changes";
    struct stat st;
    ASSERT_EQ(::stat((root_ / "reports" / "#P00001").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, old_st.st_mtime) << "the report's time (its age for purging) stays";
    auto sent = calls("reports/mail-calls.txt");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::vector<std::string>{"-oi", "nobody"}));
    EXPECT_NE(read_all(root_ / "reports" / "mail-1.eml").find("You have been granted access to this report."),
              std::string::npos);
    std::snprintf(steps, sizeof steps, grant.c_str(), "nobody bob");
    review(steps_for(steps), {"#P00001"});
    EXPECT_EQ(report("#P00001").substr(line5, 80), "bob,nobody" + std::string(70, ' '));
    sent = calls("reports/mail-calls.txt");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], (std::vector<std::string>{"-oi", "bob@example.org"})) << "only the new user is told";
}

// A header's access list may separate its names by blanks, as the grant
// dialog does: a grant then tells only the users new to it, and a mail
// that cannot go says why.
TEST_F(ReviewRuns, AnAccessListSeparatedByBlanks)
{
    for (const char* name : {"#P00001", "#P00002"}) {
        std::string with_list = report(name);
        with_list.replace(with_list.find(std::string(80, ' ')), 10, "bob nobody");
        std::ofstream(root_ / "reports" / name, std::ios::binary) << with_list;
    }
    const std::string steps = "click Xtra\nclick Grant Access\nsnap shown\nline bob nobody carol\nline\nline\nline\n"
                              "line\nline\nline\nclick Accept\nsnap granted\nkey enter\nkey Esc\n";
    const std::string shown = review(steps_for(steps), {"#P00001"});
    EXPECT_NE(shown.find("User Name(s): bob nobody"), std::string::npos) << shown;
    auto sent = calls("reports/mail-calls.txt");
    ASSERT_EQ(sent.size(), 1u) << shown;
    EXPECT_EQ(sent[0], (std::vector<std::string>{"-oi", "carol@example.org"})) << "bob and nobody had access";
    set_env("QUOSENDMAIL", "/nowhere/sendmail");
    const std::string failed = review(steps_for(steps), {"#P00002"});
    EXPECT_NE(failed.find("Mail not sent: Can't run '/nowhere/sendmail' (errno=2)"), std::string::npos) << failed;
}

// The form type of a printer: a record of 80 bytes (the printer's system
// name, else its device, then the form) for each printer, appended the
// first time and changed in place after; the site's shared mode is kept.
TEST_F(ReviewRuns, FormTypesRecordedForEachPrinter)
{
    const fs::path file = root_ / "lib" / "formtype";
    write("lib/formtype", "");
    ::chmod(file.c_str(), 0666);
    const std::string steps = "click Xtra\nclick Form Type\nline %s\nline %s\nclick Accept\nsnap set\nkey Esc\n";
    auto set_form = [&](const char* printer, const char* form) {
        char text[256];
        std::snprintf(text, sizeof text, steps.c_str(), printer, form);
        return review(steps_for(text), {});
    };
    auto record = [](const std::string& name, const std::string& form) {
        std::string r = name.substr(0, 30);
        r.resize(30, '\0');
        std::string f = form;
        f.resize(50, '\0');
        return r + f;
    };
    const std::string device = (root_ / "laser.dev").string();
    EXPECT_NE(set_form("laser", "invoice").find("Form type changed"), std::string::npos);
    EXPECT_EQ(read_all(file), record(device, "invoice"));
    set_form("office", "labels");
    set_form("laser", "cheques");
    EXPECT_EQ(read_all(file), record(device, "cheques") + record("office", "labels"));
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u) << "still shared by every operator";
}

// A report still being spooled: its status word, the warning before its
// status is changed (Enter answers No), before it prints and again before
// the print marks it (Yes to both).
TEST_F(ReviewRuns, AReportStillBeingSpooledAsksFirst)
{
    set_first_byte(root_ / "reports" / "#P00002", 'S');
    const std::string run = review(steps_for("snap review\nclick Flag\nsnap flag\nkey enter\n"
                                             "click Print\nsnap print\nclick Yes\nsnap mark\nclick Yes\nkey Esc\nkey Esc\n"),
                                   {"#P00002"});
    EXPECT_NE(run.find("Fri Mar 15 10:01:00 2024   Being Spooled"), std::string::npos) << run;
    EXPECT_NE(run.find("Report is still being spooled!"), std::string::npos) << run;
    EXPECT_NE(run.find("Do you really want to CHANGE it's status ?"), std::string::npos) << run;
    EXPECT_NE(run.find("Do you really want to continue ?"), std::string::npos) << run;
    EXPECT_EQ(report("#P00002")[0], 'P') << "not flagged, then printed and marked";
    EXPECT_NE(read_all(root_ / "laser.dev").find("line 30 b<c"), std::string::npos);
}

// Other prints on a printer chosen from the sorted chooser, where typed
// letters position on the first printer not before them.
TEST_F(ReviewRuns, OtherPrintsOnAPrinterChosenByItsName)
{
    write("lib/printers", read_all(root_ / "lib" / "printers") + "lab,sysname=lab,\nlaw,sysname=law,\n");
    const std::string run = review(
        steps_for("click Other\nsnap chooser\nkey 'l'\nkey 'a'\nkey 'w'\nsnap typed\nkey enter\nclick No\nkey Esc\n"),
        {"#P00002"});
    EXPECT_NE(run.find("QUOLAN Printers"), std::string::npos) << run;
    auto lp = calls("reports/lp-calls.txt");
    ASSERT_EQ(lp.size(), 1u) << run;
    EXPECT_EQ(lp[0][1], "law") << "l, a, w: law, after lab and laser";
    EXPECT_EQ(report("#P00002")[0], 'P');
}

// The usage summary by owner, the largest first; List on an owner opens
// the list with that owner selected, every report of the directory in it.
TEST_F(ReviewRuns, TheUsageSummaryPutsTheLargestOwnerFirst)
{
    if (!root())
        GTEST_SKIP() << "reports of another owner need root";
    ASSERT_EQ(::chown((root_ / "reports" / "#P00001").c_str(), 65534, 65534), 0);
    const std::string run = review(steps_for("click Xtra\nclick User Summary\nclick Number-of-reports\nsnap summary\n"
                                             "key down\nclick List\nsnap nobody\nkey Esc\nkey Esc\nkey Esc\nkey Esc\n"),
                                   {});
    const size_t me = run.find(" $USER                      3                        3K");
    const size_t other = run.find(" nobody                     1                        1K");
    ASSERT_NE(me, std::string::npos) << run;
    EXPECT_GT(other, me) << run;
    EXPECT_NE(run.find("Selected Reports =      1 Size =      1KTotal Reports =      4"), std::string::npos) << run;
}

// With ALTREPORTDIRS the review asks which report directory to look at.
TEST_F(ReviewRuns, AnotherReportDirectoryChosen)
{
    fs::create_directories(root_ / "alt");
    fs::copy_file(root_ / "reports" / "#P00002", root_ / "alt" / "#P00007");
    set_env("ALTREPORTDIRS", (root_ / "alt").string());
    const std::string run = review(steps_for("snap chooser\nkey down\nclick Select\nsnap chosen\nkey Esc\n"), {});
    EXPECT_NE(run.find("Select a Report Directory"), std::string::npos) << run;
    EXPECT_NE(run.find("$ROOT/reports"), std::string::npos) << run;
    EXPECT_NE(run.find("$ROOT/alt"), std::string::npos) << run;
    const std::string chosen = run.substr(run.find("--- snap 2"));
    EXPECT_NE(chosen.find("#P00007__ Ledger <A>"), std::string::npos) << "its one report" << chosen;
}

// The mail dialog's user field chooses from the registered users: a typed
// letter positions on a user, Enter marks it, Page Down ends the chooser.
TEST_F(ReviewRuns, MailRecipientsChosenFromTheUsers)
{
    const std::string run = review(steps_for("click Xtra\nclick Mail Reports\nkey help\nsnap chooser\nkey 'c'\n"
                                             "key enter\nkey page_down\nsnap chosen\nkey enter\nline\nline\nline\n"
                                             "line\nline\nline\nclick Accept\nkey Esc\n"),
                                   {"#P00002"});
    EXPECT_NE(run.find("<RETURN> to select a user"), std::string::npos) << run;
    EXPECT_NE(run.find("User Name(s): carol"), std::string::npos) << run;
    auto sent = calls("reports/mail-calls.txt");
    ASSERT_EQ(sent.size(), 1u) << run;
    EXPECT_EQ(sent[0], (std::vector<std::string>{"-oi", "carol@example.org"}));
}

// HP PCL File Convert from its dialog: the PCL file proposes its form
// file, which holds the page data between the resets and the set-up.
TEST_F(ReviewRuns, APclFileConvertedToAFormFile)
{
    write("reports/form.prn", "\x1b" "Epage data\x1b" "Emore");
    const std::string run = review(steps_for("click Xtra\nclick HP PCL File Convert\nline form.prn\nsnap proposed\n"
                                             "line\nline\nclick Accept\nsnap made\nkey enter\nkey Esc\n"),
                                   {"#P00002"});
    EXPECT_NE(run.find("Form File     : form.frm"), std::string::npos) << run;
    EXPECT_NE(run.find("QUOLAN form file 'form.frm' created"), std::string::npos) << run;
    const std::string made = report("form.frm");
    EXPECT_EQ(made.substr(0, 9), "page data") << made;
    EXPECT_EQ(made.find("more"), std::string::npos);
    EXPECT_EQ(made.substr(made.size() - 5), "\x1b&l6D") << "the set-up last";
}

// A personal default form: Maintain on a form name with two printers
// makes the other one the operator's default, kept in its settings.
TEST_F(ReviewRuns, APersonalDefaultFormKeptInTheSettings)
{
    write("lib/forms", "1,invoice,laser,\"Blue\",Y\n2,invoice,office,\"White\"\n");
    const std::string run = review(steps_for("click Xtra\nclick Forms Maintenance\nsnap personal\nclick Maintain\n"
                                             "snap types\nkey down\nclick Select\nsnap chosen\nkey Esc\nkey Esc\n"),
                                   {"#P00002"});
    const std::string me = platform::os_user_name().value_or("unknown");
    const std::string settings = read_all(root_ / "cfg" / "quolan" / ("quolan_" + me + ".ini"));
    EXPECT_NE(settings.find("Form Id=2\nForm Name=invoice\n"), std::string::npos) << settings << run;
}

// The Detail window's settings corrected, then Print uses them as they
// stand: pages 3 to 5, two copies, on the default printer.
TEST_F(ReviewRuns, DetailSettingsPrintAPageRangeTwice)
{
    const std::string run = review(steps_for("key up\nkey up\nclick Detail\nclick Correct\nline\nline\nline 3\n"
                                             "line 5\nline 2\nline\nclick Print\nclick No\nkey Esc\nkey Esc\n"),
                                   {});
    const std::string printed = read_all(root_ / "laser.dev");
    auto count = [&](const std::string& what) {
        int n = 0;
        for (size_t at = printed.find(what); at != std::string::npos; at = printed.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("line  9 b<c"), 2) << run << printed;
    EXPECT_EQ(count("line 20 b<c"), 2);
    EXPECT_EQ(count("line  8 b<c"), 0) << "two pages skipped";
    EXPECT_EQ(count("line 21 b<c"), 0) << "none after page 5";
    EXPECT_EQ(report("#P00002")[0], 'P');
}

// A printer's queue and its cancel command: the printer table's templates
// split into argument vectors ($0 the system name, $$ one '$'), their
// output in a window; the cancel asks first.
TEST_F(ReviewRuns, APrintersQueueAndItsCancelCommand)
{
    write("lib/printers", read_all(root_ / "lib" / "printers") +
                              "queue,sysname=q1,list=echo jobs on $0 at $$5,kill=echo cancelled on $0,\n");
    const std::string run = review(steps_for("click Xtra\nclick Printer Queue\nline queue\nclick Accept\nsnap queue\n"
                                             "key enter\nclick Xtra\nclick Cancel Print Job\nline queue\nclick Accept\n"
                                             "snap ask\nclick Yes\nsnap cancelled\nkey enter\nkey Esc\n"),
                                   {});
    EXPECT_NE(run.find("jobs on q1 at $5"), std::string::npos) << run;
    EXPECT_NE(run.find("Cancel the job ?"), std::string::npos) << run;
    EXPECT_NE(run.find("cancelled on q1"), std::string::npos) << run;
}

// An access list longer than the dialog's field shows: the field ends in
// "...", and accepting it keeps every user of the list, those past the
// cut too, and mails no one.
TEST_F(ReviewRuns, AGrantKeepsTheUsersTheFieldCannotShow)
{
    const std::string names[] = {"alexander1", "benjamin22", "charlotte3", "dominique4", "evangeline", "frederick5"};
    std::string users = read_all(root_ / "lib" / "quouser"), list;
    for (const std::string& n : names) {
        users += n + ":5:E:" + n + ":::::4:\n";
        list += (list.empty() ? "" : ",") + n;
    }
    write("lib/quouser", users);
    std::string with_list = report("#P00001");
    const size_t line5 = with_list.find(std::string(80, ' '));
    with_list.replace(line5, list.size(), list);
    std::ofstream(root_ / "reports" / "#P00001", std::ios::binary) << with_list;
    const std::string run = review(steps_for("click Xtra\nclick Grant Access\nsnap shown\nline\nline\nline\nline\n"
                                             "line\nline\nline\nclick Accept\nkey Esc\n"),
                                   {"#P00001"});
    EXPECT_NE(run.find("alexander1 benjamin22 charlotte3 dominique4 ..."), std::string::npos) << run;
    EXPECT_EQ(report("#P00001").substr(line5, 80), list + std::string(80 - list.size(), ' '));
    EXPECT_FALSE(fs::exists(root_ / "reports" / "mail-calls.txt")) << "no one new";
}

// A second account sees its own reports and those granted to it, and may
// not remove, flag or grant the others.
TEST_F(ReviewRuns, ASecondAccountSeesOnlyItsOwnAndGrantedReports)
{
    if (!root())
        GTEST_SKIP() << "running as another account needs root";
    const fs::path own = root_ / "reports" / "#P00002";
    ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
    std::string with_list = report("#P00003");
    with_list.replace(with_list.find(std::string(80, ' ')), 6, "nobody");
    std::ofstream(root_ / "reports" / "#P00003", std::ios::binary) << with_list;
    const std::string list = review(steps_for("snap list\nkey Esc\n"), {}, true);
    EXPECT_NE(list.find("#P00002"), std::string::npos) << list;
    EXPECT_NE(list.find("#P00003"), std::string::npos) << "granted";
    EXPECT_EQ(list.find("#P00001"), std::string::npos) << list;
    EXPECT_EQ(list.find("00004.xml"), std::string::npos);

    std::string got;
    EXPECT_EQ(quoprint({"-t", "-q", "reports/#P00001", "o.txt"}, got, true), 255) << "another's report";
    // A report the account cannot read is listed without a time, and one
    // whose access list names it among blanks is its to see.
    ::chmod((root_ / "reports" / "#P00001").c_str(), 0600);
    std::string blank_list = report("#P00002");
    blank_list.replace(blank_list.find(std::string(80, ' ')), 10, "bob nobody");
    std::ofstream(root_ / "reports" / "#P00005", std::ios::binary) << blank_list;
    const std::string listed = review(steps_for("key enter\nsnap list\nkey Esc\n"), {}, true);
    EXPECT_NE(listed.find("#P00005"), std::string::npos) << listed;
    const size_t unreadable = listed.find("#P00001");
    ASSERT_NE(unreadable, std::string::npos) << listed;
    const std::string row = listed.substr(unreadable, listed.find('\n', unreadable) - unreadable);
    EXPECT_EQ(row.find("Jan"), std::string::npos) << row;
    fs::remove(root_ / "reports" / "#P00005");
    ::chmod((root_ / "reports" / "#P00001").c_str(), 0644);
    const std::string flags_before = report("#P00003");
    const std::string refused = review(
        steps_for("click Remove\nclick Yes\nsnap removed\nkey enter\nclick Flag\nsnap flagged\nkey enter\n"
                  "click Xtra\nclick Grant Access\nsnap granted\nkey enter\nkey Esc\n"),
        {"#P00003"}, true);
    EXPECT_NE(refused.find("Can't remove report #P00003 (errno=13)"), std::string::npos) << refused;
    EXPECT_NE(refused.find("Insufficient privileges to access the file '#P00003'"), std::string::npos);
    EXPECT_TRUE(fs::exists(root_ / "reports" / "#P00003"));
    EXPECT_EQ(report("#P00003"), flags_before) << "neither flagged nor granted";
    EXPECT_EQ(quoprint({"-d", "-a"}, got, true), 255) << got;
    EXPECT_TRUE(fs::exists(root_ / "reports" / "#P00001"));

    // An XML report's access list is its .acl file, which the grantee
    // reads as the report itself.
    review(steps_for("click Xtra\nclick Grant Access\nline nobody\nline\nline\nline\nline\nline\nline\n"
                     "click Accept\nkey Esc\n"),
           {"00004.xml"});
    EXPECT_EQ(report("00004.acl"), "nobody\r\n") << "one record of the text file access method";
    const std::string granted = review(steps_for("snap list\nkey Esc\n"), {}, true);
    EXPECT_NE(granted.find("00004.xml"), std::string::npos) << granted;
}

// The same review and the same -t of a report directory on the loopback
// file server as of the local one.
TEST_F(ReviewRuns, ARemoteReportDirectoryWorksLikeALocalOne)
{
    server_options options;
    options.root = root_.string();
    test_file_server server(options);
    server.start();
    set_env("QUOSERVERPORT", std::to_string(server.port()));
    const std::string local = review(steps_for("snap list\nkey Esc\n"), {});
    const std::string remote = review(steps_for("snap list\nkey Esc\n"), {"-h", "127.0.0.1:/reports"});
    EXPECT_EQ(remote, local);
    EXPECT_NE(local.find("00004.xml"), std::string::npos) << local;
    std::string got;
    ASSERT_EQ(quoprint({"-t", "-q", "reports/#P00001", "local.txt"}, got), 0) << got;
    set_env("REPORTDIR", "127.0.0.1:/reports");
    cwd_ = root_ / "cfg";
    ASSERT_EQ(quoprint({"-t", "-q", "#P00001", "remote.txt"}, got), 0) << got;
    cwd_.clear();
    EXPECT_EQ(read_all(root_ / "cfg" / "remote.txt"), read_all(root_ / "local.txt"));
    server.stop();
}

}  // namespace
}  // namespace quo::testing
