// The background job tool in a scratch installation: its usage errors, the
// copy of itself that it leaves a job to, the job's run and the mail of its
// output (stand-ins in bin/ record what they were given; the stand-in
// sendmail of tests/programs/tools keeps what it was sent).
#include "programs/program_runs.h"

#include <sys/stat.h>

namespace quo::testing {
namespace {

const fs::path sendmail = fs::path(QUO_SOURCE_DIR) / "tests" / "programs" / "tools" / "sendmail";

class BatchJobs : public ProgramRuns {
protected:
    void SetUp() override
    {
        ProgramRuns::SetUp();
        fs::create_symlink(fs::path(bin_) / "quobatch", root_ / "bin" / "quobatch");
        fs::create_directories(root_ / "tmp");
        extra_env_ = {"TMPDIR=" + (root_ / "tmp").string(), "QUOSENDMAIL=" + sendmail.string(),
                      "FIFO=" + (root_ / "fifo").string()};
    }
    // A stand-in shell script in bin/.
    void script(const std::string& name, const std::string& body)
    {
        fs::remove(root_ / "bin" / name);
        std::ofstream(root_ / "bin" / name) << "#!/bin/sh\n" << body;
        fs::permissions(root_ / "bin" / name, fs::perms(0755));
    }
    int batch(std::vector<std::string> args, std::string& err)
    {
        args.insert(args.begin(), bin_ + "/quobatch");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_text = {"QUOLAN=" + root_.string(), "PATH=/usr/bin:/bin", "HOME=/home/x"};
        env_text.insert(env_text.end(), extra_env_.begin(), extra_env_.end());
        std::vector<char*> env;
        for (std::string& e : env_text)
            env.push_back(e.data());
        env.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, (root_ / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addchdir_np(&actions, root_.c_str());
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        waitpid(pid, &status, 0);
        err = read_all(root_ / "stderr.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // What a stand-in wrote into the FIFO: read until it closes it.
    std::string from_fifo() { return read_all(root_ / "fifo"); }
    // The one output file the job had, and what it holds.
    std::string output_path()
    {
        for (const auto& e : fs::directory_iterator(root_ / "tmp"))
            if (e.path().filename().string().rfind("BL", 0) == 0)
                return e.path().string();
        return "none";
    }
    std::string output_file() { return read_all(output_path()); }
    std::string err;
};

TEST_F(BatchJobs, UsageErrorsEndWithTheirMessage)
{
    const std::vector<std::vector<std::string>> wrong = {
        {"-qs", "x"},                          // an option of two letters
        {"-q", "s", "-h", "a", "-h", "b", "x"},  // a second -h
        {"-h", "a", "-q", "s", "x"},           // -h before -q
        {"-q", "x", "prog"},                   // no such queue
        {"-q", "s"},                           // no program
        {"-m", "-q", "s", "x"},                // -q not first
    };
    for (const auto& args : wrong) {
        EXPECT_EQ(batch(args, err), 1) << args[0];
        EXPECT_EQ(err, "Incorrect QUOBATCH parameters passed\n"
                       "Usage: quobatch -q s|q|c [-h directory] [-m] [-w] [-o file] [-z] program [arguments]\n")
            << args[0];
    }
    // Alone, too.
    EXPECT_EQ(batch({}, err), 1);
    EXPECT_NE(err.find("Usage: quobatch -q s|q|c"), std::string::npos) << err;
    // The options of the old queue end the tool at once, and nothing runs.
    EXPECT_EQ(batch({"-l"}, err), 0);
    EXPECT_EQ(batch({"-b", "2", "x"}, err), 0);
    EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
}

TEST_F(BatchJobs, AJobIsLeftToACopyInASessionOfItsOwn)
{
    ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
    // The copy it starts records its arguments, whether it leads a session
    // of its own and where its input comes from.
    script("quobatch", "{ for a in \"$@\"; do printf '%s|' \"$a\"; done; set -- $(cat /proc/$$/stat);\n"
                       "  [ \"$6\" -eq $$ ] && echo ' leader'; readlink /proc/$$/fd/0; } > \"$FIFO\"\n");
    ASSERT_EQ(batch({"-q", "S", "prog", "a", "b c"}, err), 0) << err;
    EXPECT_EQ(from_fifo(), "-q|s|-m|prog|a|b c| leader\n/dev/null\n");
    // The caller is told where the output goes.
    EXPECT_EQ(err, "quobatch: the job runs in the background; its output will be mailed to '" +
                       platform::os_user_name().value_or("unknown") + "' and kept in a file BL... in " +
                       (root_ / "tmp").string() + "\n");
}

TEST_F(BatchJobs, TheJobsOutputIsMailed)
{
    script("quospl", "printf '%s|' \"$@\"; echo; pwd; echo 'second line' >> \"$QUOBATCHLOG\"\n");
    fs::create_directories(root_ / "work");
    EXPECT_EQ(batch({"-q", "s", "-h", (root_ / "work").string(), "-m", "prog", "a", "b c", "q\"x"}, err), 0) << err;
    // The job ran in the directory of -h with its batch output in the
    // output file; the mail went to the login name.
    const std::string mail = read_all(root_ / "mail-1.eml");
    EXPECT_NE(mail.find("Subject: Output of background job"), std::string::npos) << mail;
    EXPECT_NE(mail.find("Program:\nprog a \"b c\" q\"x\nStart time: "), std::string::npos) << mail;
    EXPECT_NE(mail.find("\n\n-b|prog|a|b c|q\"x|\n" + (root_ / "work").string() + "\nsecond line\n\nEnd time: "),
              std::string::npos)
        << ::testing::PrintToString(mail);
    const std::string calls = read_all(root_ / "mail-calls.txt");
    EXPECT_EQ(calls, std::string("-oi\0", 4) + platform::os_user_name().value_or("unknown") + std::string("\0\n", 2));
    EXPECT_EQ(err, "quobatch: the job's output was mailed to '" + platform::os_user_name().value_or("unknown") +
                       "'; it is kept in '" + output_path() + "'\n");
}

TEST_F(BatchJobs, AMailThatCannotBeSentIsToldInTheOutputFile)
{
    script("quosql", "echo 'the rows'\n");
    extra_env_.push_back("QUOBATCHMAIL=-x");
    EXPECT_EQ(batch({"-q", "q", "-m", "enq"}, err), 0);
    EXPECT_FALSE(fs::exists(root_ / "mail-calls.txt"));
    EXPECT_EQ(err, "Unable to send mail to '-x'\nquobatch: the job's output is in '" + output_path() + "'\n");
    EXPECT_EQ(output_file(), "the rows\nUnable to send mail to '-x'\n");
}

TEST_F(BatchJobs, ACommandGetsItsArgumentsAsTheyAre)
{
    fs::copy_file(recorder, root_ / "bin" / "rec");
    EXPECT_EQ(batch({"-q", "c", "-w", (root_ / "bin" / "rec").string(), " a b", "x;rm -rf y", "$HOME", ""}, err), 0)
        << err;
    EXPECT_EQ(recorded(), (std::vector<std::string>{" a b", "x;rm -rf y", "$HOME", ""}));
    EXPECT_FALSE(fs::exists(root_ / "mail-calls.txt"));  // -w alone waits without mailing
    // A command that cannot start.
    EXPECT_EQ(batch({"-q", "c", "no-such-command-here"}, err), 1);
    EXPECT_NE(err.find("Can't run program (error=2)\nProgram : no-such-command-here"), std::string::npos) << err;
}

TEST_F(BatchJobs, AnOutputFileOfItsOwnIsNotMailed)
{
    ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
    script("quospl", "printf '%s|' \"$@\" \"$QUOBATCHLOG\" > \"$FIFO\"\n");
    ASSERT_EQ(batch({"-q", "s", "-o", "out.log", "prog"}, err), 0) << err;
    EXPECT_EQ(from_fifo(), "-b|prog|out.log|");
    EXPECT_FALSE(fs::exists(root_ / "mail-calls.txt"));
}

}  // namespace
}  // namespace quo::testing
