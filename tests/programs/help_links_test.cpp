// The help keys and Quick Links in whole runs of quospl_scripted, on the
// installation's embedded database: a field taken from a dictionary whose
// documentation is paged in its help window, and the Quick Links of the
// record on a data grid, kept in the shared table sysinfo/QLINKS0 and shown
// or maintained by the quicklinks program (a stand-in script here).
#include "embedded_runs.h"
#include "engine/quick_links_rows.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace quo::testing {
namespace {

// Runs on the embedded database that also release the Quick Links table.
class LinkedRuns : public EmbeddedRuns {
protected:
    void release_database() override
    {
        reset_quick_links();
        EmbeddedRuns::release_database();
    }

    // quospl_scripted over a program with the steps; the transcript.
    std::string run_scripted(const std::string& steps, const std::string& program)
    {
        write("run.steps", steps);
        fs::remove(root_ / "transcript.txt");
        EXPECT_EQ(run_program("quospl_scripted",
                              {"--steps", "run.steps", "--transcript", "transcript.txt", "--", "-p", "values.txt", program},
                              out),
                  0)
            << out;
        return read_all(root_ / "transcript.txt");
    }
    // The snap of that label.
    static std::string snap(const std::string& transcript, const std::string& label)
    {
        const size_t at = transcript.find(" " + label + " ---\n");
        if (at == std::string::npos) return "<no snap " + label + ">";
        const size_t end = transcript.find("--- ", at + label.size() + 6);
        return transcript.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
    static bool shows(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }
};

class HelpRuns : public LinkedRuns {
protected:
    // A dictionary at root/dict/ with the field price (number 42) and a
    // documentation text of that many lines for it.
    void dictionary_with_documentation(int lines)
    {
        std::vector<dict_row> rows{field_row("price", 42, 8, 'A', 8)};
        for (int n = 1; n <= lines; ++n) {
            dict_row doc(dict_doc_table);
            doc.number("doc_type", 2).number("doc_id", 42).number("doc_line_no", n).text("doc_line",
                                                                                          "price line " + std::to_string(n));
            rows.push_back(doc);
        }
        make_dictionary("dict", rows);
    }
};

// The field's help message comes first; the next HELP shows its
// documentation, eleven lines a page, each page closed by OK. The status
// window names the field being entered.
TEST_F(HelpRuns, TheDocumentationOfAFieldIsPagedAfterElevenLines)
{
    dictionary_with_documentation(30);
    write("priced.spl", "procedure main returning p pic x(8)\ndisplay 'Price:' @ 2,1\n"
                        "accept price @ 2,10 help 'Enter the price'\nset p = price\nend\n");
    ASSERT_EQ(run({"-l", "priced.spl"}, out), 0) << out;
    const std::string t = run_scripted("key F9\nsnap status\nline N\n"
                                       "key help\nsnap message\nkey help\nsnap page1\nkey Enter\nsnap page2\n"
                                       "key Enter\nsnap page3\nkey Enter\nsnap back\nline 12.50\n",
                                       "priced");
    EXPECT_TRUE(shows(snap(t, "status"), "FIELD   : price\n")) << "the field being entered: " << t;
    EXPECT_TRUE(shows(snap(t, "message"), "status: Enter the price")) << t;
    const std::string page1 = snap(t, "page1"), page2 = snap(t, "page2"), page3 = snap(t, "page3");
    EXPECT_TRUE(shows(page1, "Help for field: price")) << page1;
    EXPECT_TRUE(shows(page1, "price line 1\n") && shows(page1, "price line 11\n")) << page1;
    EXPECT_FALSE(shows(page1, "price line 12")) << page1;
    EXPECT_TRUE(shows(page2, "price line 12\n") && shows(page2, "price line 22\n")) << page2;
    EXPECT_FALSE(shows(page2, "price line 11\n") || shows(page2, "price line 23")) << page2;
    EXPECT_TRUE(shows(page3, "price line 23\n") && shows(page3, "price line 30\n")) << page3;
    EXPECT_FALSE(shows(snap(t, "back"), "Help for field")) << t;
    EXPECT_EQ(read_all(root_ / "values.txt"), "12.50\n");
}

// HELP on a page stops the display and opens the manual (not installed
// here); the field's entry goes on.
TEST_F(HelpRuns, HelpOnAPageStopsTheDisplay)
{
    dictionary_with_documentation(30);
    write("priced.spl", "procedure main\ndisplay 'Price:' @ 2,1\naccept price @ 2,10\nend\n");
    ASSERT_EQ(run({"-l", "priced.spl"}, out), 0) << out;
    const std::string t =
        run_scripted("key help\nkey help\nsnap page1\nkey help\nsnap stopped\nkey Enter\nline x\n", "priced");
    EXPECT_TRUE(shows(snap(t, "page1"), "price line 11\n")) << t;
    const std::string stopped = snap(t, "stopped");
    EXPECT_FALSE(shows(stopped, "price line 12")) << stopped;
    EXPECT_TRUE(shows(stopped, "box: ")) << "the manual's message: " << stopped;
}

class QuickLinkRuns : public LinkedRuns {
protected:
    void SetUp() override
    {
        LinkedRuns::SetUp();
        if (IsSkipped()) return;
        // The quicklinks program: each run adds its arguments as one line,
        // to links.txt when it maintains, else to shown.fifo (which a test
        // makes a FIFO: showing does not wait for the program).
        fs::remove(root_ / "bin" / "quospl");
        std::ofstream(root_ / "bin" / "quospl")
            << "#!/bin/sh\nout=shown.fifo\n[ \"$2\" = -maint ] && out=links.txt\n"
            << "{ printf '%s|' \"$@\"; echo; } >> " << root_.string() << "/$out\n";
        fs::permissions(root_ / "bin" / "quospl", fs::perms::owner_all);
        write("browse.spl", "object cust type indexed file 'acme/cust'\n"
                            "    record code pic x(4) lno pic 9(2) end-record\n"
                            "    key code lno unique\n"
                            "procedure main\nopen cust create truncate\n"
                            "set code = 'C001'\nset lno = 12\ninsert cust\n"
                            "set code = 'C002'\nset lno = 1\ninsert cust\n"
                            "do browse\nend\n"
                            "screen browse data-grid occurs 5 review-from-start primary cust\n"
                            "detail\naccept code @ 2,2 title 'Code'\naccept lno @ 2,10 title 'Line'\nend\n");
        ASSERT_EQ(run({"-ln", "browse.spl"}, out), 0) << out;
    }

    // The shared table with links of these records (data area, table, key).
    void links(std::initializer_list<quick_link> rows)
    {
        fs::create_directories(root_ / "sysinfo");
        write_quick_links((root_ / "sysinfo" / "QLINKS0").string(), rows);
        release_database();
    }
    std::string started() { return fs::exists(root_ / "links.txt") ? read_all(root_ / "links.txt") : ""; }
    // What a program started without waiting wrote into the FIFO; its
    // writer is waited for ten seconds at the most.
    std::string read_fifo(const fs::path& path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        std::string got;
        pollfd p{fd, POLLIN, 0};
        while (fd >= 0 && ::poll(&p, 1, 10000) > 0) {
            char buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, size_t(n));
        }
        if (fd >= 0) ::close(fd);
        return got;
    }
};

// Maintaining the links of the record on the grid hands the quicklinks
// program the record's data area (the directory of the object's file), the
// object and the key values joined by '/'; the program is waited for.
TEST_F(QuickLinkRuns, MaintainingHandsTheProgramTheRecordsKey)
{
    links({{"acme", "cust", "C001/12"}});
    run_scripted("key quick_links_admin\nkey Up\nkey quick_links_admin\nkey Esc\n", "browse");
    EXPECT_EQ(started(), "quicklinks|-maint|acme|cust|C002/1|\nquicklinks|-maint|acme|cust|C001/12|\n") << out;
}

// Showing them starts the program without waiting for it, with the same
// arguments but -maint.
TEST_F(QuickLinkRuns, ShowingStartsTheProgramWithTheRecordsKey)
{
    links({{"acme", "cust", "C001/12"}});
    ASSERT_EQ(::mkfifo((root_ / "shown.fifo").c_str(), 0600), 0);
    run_scripted("key Up\nkey quick_links\nkey Esc\n", "browse");
    EXPECT_EQ(read_fifo(root_ / "shown.fifo"), "quicklinks|acme|cust|C001/12|\n") << out;
}

// Without the table (its open fails) the screen runs on: showing starts
// nothing, maintaining still starts the program, which may create links.
TEST_F(QuickLinkRuns, WithoutTheTableOnlyMaintainingStartsTheProgram)
{
    const std::string t = run_scripted("key quick_links\nkey quick_links_admin\nsnap after\nkey Esc\n", "browse");
    EXPECT_EQ(started(), "quicklinks|-maint|acme|cust|C002/1|\n") << out;
    EXPECT_FALSE(fs::exists(root_ / "shown.fifo")) << "nothing to show";
    EXPECT_TRUE(shows(snap(t, "after"), "C001")) << t;
}

}  // namespace
}  // namespace quo::testing
