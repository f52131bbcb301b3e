// Whole runs ended by the termination signal. The test paces itself on what
// the program does: a gate the program's child waits at while the first
// signal is sent, and a file the program writes once that signal is behind
// it, both seen through inotify and poll (bounded, so that a program that
// never gets there fails the test instead of hanging it).
#include "program_runs.h"

#include "data/access/odbc.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>

namespace quo::testing {
namespace {

class TerminatedRuns : public ProgramRuns {
protected:
    void SetUp() override
    {
        ProgramRuns::SetUp();
        watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch_, 0);
        ASSERT_GE(inotify_add_watch(watch_, root_.c_str(), IN_CLOSE_WRITE), 0);
        ASSERT_EQ(::mkfifo((root_ / "gate").c_str(), 0600), 0);
    }
    void TearDown() override
    {
        if (watch_ >= 0) ::close(watch_);
        ProgramRuns::TearDown();
    }

    // Waits until a file of the scratch directory named name is closed
    // after writing: false when that does not happen within a minute.
    bool wait_closed(const std::string& name)
    {
        for (;;) {
            pollfd p{watch_, POLLIN, 0};
            if (::poll(&p, 1, 60'000) <= 0) return false;
            alignas(inotify_event) char buffer[4096];
            const ssize_t n = ::read(watch_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len && name == e->name) return true;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
    }

    int watch_ = -1;
};

// A run the test started, ended when the test stops early (an assertion
// that failed), so that no loop is left running.
struct started_run {
    pid_t pid;
    ~started_run()
    {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
};

// A REPEAT whose part after UNTIL reads a record in the middle of the file,
// so that the loop never ends by itself: the first SIGTERM only winds the
// run down, the second ends it with 15 wherever it lands (inside a data
// operation as a rule), with no abort and no sanitizer's report; in a child
// called in the same process it ends the whole run, not only the child.
// The program's transaction is rolled back as the end of a run does.
TEST_F(TerminatedRuns, ASecondTerminationSignalEndsARecordLoopWith15)
{
    struct row {
        const char* what;
        const char* type;
        const char* open;
        const char* after_gate;  // before the loop
        const char* rows_left;   // by the count of a later run; null: none kept
        bool called;             // the loop runs in a child that main CALLs
    } rows[] = {
        {"memory object", "memory file", "open items create\n", "", nullptr, false},
        {"memory object in a child", "memory file", "open items create\n", "", nullptr, true},
        {"embedded database", "indexed file", "open items create truncate\n",
         "begin work\nset code = 6\ninsert items\n", "5", false},
    };
    compile("caller", "procedure main\ncall 'looping'\nend\n");
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.rows_left && find_sqlite_driver().empty())
            GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
        const std::string object = std::string("object items type ") + r.type +
                                   " 'items' record code pic 9(4) nm pic x(10) end-record key code unique\n";
        std::string inserts;
        for (int k = 1; k <= 5; ++k)
            inserts += "set code = " + std::to_string(k) + "\ninsert items\n";
        compile("looping", object +
                               "object mark type text file 'mark.txt' record ml pic x(8) end-record\n"
                               "define st pic 9(3)\ndefine passes pic 9(6)\n"
                               "procedure main\n" +
                               r.open + inserts +
                               "command '/bin/sh' parameters '-c', ': > ready; read line < gate'\n" + r.after_gate +
                               "set passes = 0\nget items first\n"
                               "repeat\n"
                               "  get items next on error set st = file_status() end-on\n"
                               "until st = 110\n"
                               "  get items key is 3\n"
                               "  set passes += 1\n"
                               "  if passes = 1000\n"
                               "    open mark create truncate\n    set ml = 'going'\n    insert mark\n    close mark\n"
                               "  end-if\n"
                               "end-repeat\nend\n");
        started_run run{start_program("quospl", {"-b", r.called ? "caller" : "looping"}, "stdout.txt", "stderr.txt")};
        const pid_t pid = run.pid;
        // The engine waits for its child, which waits at the gate.
        ASSERT_TRUE(wait_closed("ready")) << read_all(root_ / "stdout.txt");
        ::kill(pid, SIGTERM);
        {
            std::ofstream gate(root_ / "gate");
            gate << "open\n";
        }
        // The loop has run 1000 passes since: the first signal is behind it.
        ASSERT_TRUE(wait_closed("mark.txt")) << read_all(root_ / "stdout.txt");
        ::kill(pid, SIGTERM);
        EXPECT_EQ(wait_program(pid, "stdout.txt", out), 15) << out << read_all(root_ / "stderr.txt");
        run.pid = 0;
        EXPECT_EQ(read_all(root_ / "stderr.txt"), "");
        if (r.rows_left) {
            compile("count", object + "procedure main returning n pic 9(4)\nset n = 0\n"
                                      "select n = count(*) from items\ndetail\nset code = 0\nend-select\nend\n");
            ASSERT_EQ(run_main("count"), 0) << out;
            EXPECT_EQ(values, lines{r.rows_left});
        }
        fs::remove(root_ / "ready");
        fs::remove(root_ / "mark.txt");
    }
}

}  // namespace
}  // namespace quo::testing
