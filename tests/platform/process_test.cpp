/*
 * Starts real programs and checks what reaches them and how their end is reported. Most tests run
 * a small shell script that writes what it sees to a file in a scratch directory, wait for it, and
 * compare the file or the wait status. The status has the form of waitpid: an exit code in the
 * second byte, a signal in the low seven bits. A status can be taken once, so the order of waits
 * matters.
 */
#include "platform/process.h"

#include "platform/files.h"
#include "platform/scratch_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <sys/wait.h>
#include <unistd.h>

using namespace quo::platform;

namespace {

// Runs sh with a fixed script and its arguments, and waits for it.
int run_sh(const char* script, std::vector<const char*> args, const char* const* envp = nullptr)
{
    // After "-c script" the shell takes the first further argument as $0 and the rest as "$@".
    // That is why the scripts below write to "$0": it is the output file, and stays out of the
    // arguments under test.
    std::vector<const char*> argv = {"sh", "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(nullptr);
    int pid = spawn_process("/bin/sh", argv.data(), envp);
    if (pid < 0) return -1;
    int status = -1;
    // A timeout of -1 waits without limit. Any other result than the pid is turned into -1, which
    // no expected status equals.
    return wait_process(pid, &status, -1) == pid ? status : -1;
}

std::string contents(const std::string& file)
{
    std::string text;
    read_file(file, text);
    return text;
}

}  // namespace

TEST(Process, ArgumentsAndEnvironmentArriveUnchanged)
{
    quo::testing::scratch_dir dir;
    std::string out = dir.file("args");
    // Blanks, quotes, shell characters and empty arguments are plain text.
    EXPECT_EQ(run_sh("printf '%s|' \"$@\" > \"$0\"", {out.c_str(), "a b", "q\"x", "", "$HOME;`x`", "*"}), 0);
    // printf repeats its format for each argument, so every one ends with a bar and the empty one
    // shows as two bars in a row.
    EXPECT_EQ(contents(out), "a b|q\"x||$HOME;`x`|*|");

    // The given list replaces the whole environment: HOME is not in it and reads as "none". The
    // form ${QUO_TWO-unset} falls back only for an unset name, so the empty value arriving as
    // empty proves it was passed.
    const char* env[] = {"QUO_ONE=1 2", "QUO_TWO=", nullptr};
    EXPECT_EQ(run_sh("printf '%s,%s,%s' \"$QUO_ONE\" \"${QUO_TWO-unset}\" \"${HOME-none}\" > \"$0\"", {out.c_str()}, env),
              0);
    EXPECT_EQ(contents(out), "1 2,,none");
}

TEST(Process, ExitCodesAndSignalsAsWaitStatus)
{
    // An exit code of 3 is 768 in the status.
    EXPECT_EQ(run_sh("exit 3", {}), 3 << 8);
    EXPECT_EQ(run_sh("exit 0", {}), 0);
    int status = run_sh("kill -TERM $$", {});
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(status & 0x7F, SIGTERM);
}

TEST(Process, AProgramThatCannotStartFails)
{
    const char* argv[] = {"none", nullptr};
    errno = 0;
    EXPECT_EQ(spawn_process("/nonexistent/program", argv, nullptr), -1);
    EXPECT_EQ(errno, ENOENT);
    quo::testing::scratch_dir dir;
    std::string plain = dir.file("plain");
    // The file exists but has no execute permission, so the failure is EACCES and not ENOENT.
    ASSERT_EQ(replace_file(plain, "#!/bin/sh\n"), 0);  // not executable
    EXPECT_EQ(spawn_process(plain.c_str(), argv, nullptr), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(wait_process(-1, nullptr, 0), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(Process, TimedWaitsReportARunningProgram)
{
    const char* argv[] = {"sleep", "1000", nullptr};
    int pid = spawn_process("/bin/sleep", argv, nullptr);
    ASSERT_GT(pid, 0);
    int status = -1;
    // 0 means still running. The program is not reaped by it, so later waits can still collect the
    // status.
    EXPECT_EQ(wait_process(pid, &status, 0), 0);
    EXPECT_EQ(wait_process(pid, &status, 5), 0);
    kill(pid, SIGKILL);
    EXPECT_EQ(wait_process(pid, &status, 10000), pid);
    EXPECT_EQ(status & 0x7F, SIGKILL);
    // The status was taken by the wait before, so the pid is no longer a child.
    EXPECT_EQ(wait_process(pid, &status, 0), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(Process, DescriptorsAreNotInherited)
{
    quo::testing::scratch_dir dir;
    int fd = open(dir.file("open").c_str(), O_CREAT | O_RDWR, 0600);  // deliberately without O_CLOEXEC
    ASSERT_GE(fd, 3);
    // /proc/self is resolved by the process that looks, here the shell, so this asks about the
    // child's descriptors and not the test's.
    std::string name = "/proc/self/fd/" + std::to_string(fd);
    EXPECT_EQ(run_sh("test -e \"$0\"", {name.c_str()}), 1 << 8);
    // The counter-check: standard error is passed on, so the failure above does not come from the
    // way of asking.
    EXPECT_EQ(run_sh("test -e /proc/self/fd/2", {}), 0);
    close(fd);
}

namespace {
// The callback receives only a pid, so it finds the promise of the running test through this
// pointer.
std::promise<int>* watch_end = nullptr;
void note_end(int pid) { watch_end->set_value(pid); }
}  // namespace

TEST(Process, AWatchedProgramKeepsItsStatusForALaterWait)
{
    std::promise<int> ended;
    // Set before the watch begins, since the program may end and the callback run at once.
    watch_end = &ended;
    const char* argv[] = {"sh", "-c", "exit 5", nullptr};
    int pid = spawn_process("/bin/sh", argv, nullptr);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(watch_process(pid, note_end), 0);
    EXPECT_EQ(ended.get_future().get(), pid);  // the watcher saw the end
    // The watcher stores the status just after its callback: the wait may
    // have to block for that moment.
    int status = -1;
    EXPECT_EQ(wait_process(pid, &status, -1), pid);
    EXPECT_EQ(status, 5 << 8);
    EXPECT_EQ(wait_process(pid, &status, 0), -1);  // taken once only

    // A wait that comes first is woken by the watcher.
    const char* sleeper[] = {"sleep", "1000", nullptr};
    pid = spawn_process("/bin/sleep", sleeper, nullptr);
    // Watching without a callback is allowed; the status is still kept for the wait.
    ASSERT_EQ(watch_process(pid, nullptr), 0);
    EXPECT_EQ(wait_process(pid, &status, 0), 0);
    kill(pid, SIGTERM);
    EXPECT_EQ(wait_process(pid, &status, -1), pid);
    EXPECT_EQ(status & 0x7F, SIGTERM);
}

TEST(Process, DocumentsGoToTheOpenerAsOneArgument)
{
    quo::testing::scratch_dir dir;
    std::string opener = dir.file("opener"), out = dir.file("out");
    // The opener writes the number of its arguments and then each one, so a name split at its
    // blanks or semicolon would show a count above 1.
    ASSERT_EQ(replace_file(opener, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$OUT\"\n", 0700), 0);
    set_document_opener(opener);
    // env holds a pointer into this string, which must therefore live until the start.
    std::string env_out = "OUT=" + out;
    const char* env[] = {env_out.c_str(), nullptr};
    int pid = open_document("my report; rm -rf x.pdf", env);
    ASSERT_GT(pid, 0);
    int status = -1;
    EXPECT_EQ(wait_process(pid, &status, -1), pid);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(contents(out), "1|my report; rm -rf x.pdf|");

    set_document_opener(dir.file("no-such-opener"));
    EXPECT_EQ(open_document("x.pdf", nullptr), -1);
    set_document_opener("");
    EXPECT_EQ(open_document("", nullptr), -1);
}

TEST(Process, ASetUpStartTakesFilesADirectoryAndASessionOfItsOwn)
{
    quo::testing::scratch_dir dir;
    const std::string in = dir.file("in"), out = dir.file("out");
    {
        // The output file gets a line beforehand; its survival shows that output is appended and
        // the file not truncated.
        std::FILE* f = std::fopen(in.c_str(), "w");
        std::fputs("from the file\n", f);
        std::fclose(f);
        f = std::fopen(out.c_str(), "w");
        std::fputs("kept\n", f);
        std::fclose(f);
    }
    spawn_setup setup;
    setup.input_file = in.c_str();
    setup.output_file = out.c_str();
    setup.directory = dir.path().c_str();
    setup.new_session = true;
    setup.search_path = true;
    // Output and error are appended to what the file holds; the program
    // runs in the directory, leads a session of its own, and was found
    // along PATH.
    const char* argv[] = {"sh", "-c", "cat; pwd; echo err >&2; set -- $(cat /proc/$$/stat); [ \"$6\" -eq $$ ] && echo leader", nullptr};
    const int pid = spawn_process_with("sh", argv, nullptr, setup);
    ASSERT_GT(pid, 0);
    int status = -1;
    ASSERT_EQ(wait_process(pid, &status, -1), pid);
    EXPECT_EQ(status, 0);
    // In order: the old line, the input copied by cat, the directory from pwd, the error output,
    // and "leader". The last appears only if field 6 of /proc/PID/stat, the session id, equals the
    // shell's own pid.
    EXPECT_EQ(contents(out), "kept\nfrom the file\n" + dir.path() + "\nerr\nleader\n");

    // A file or directory that is not there fails the start.
    spawn_setup missing;
    // Only the directory is wrong here; the shell itself exists, so ENOENT can come from nothing
    // else.
    missing.directory = "/no/such/directory";
    EXPECT_EQ(spawn_process_with("/bin/sh", argv, nullptr, missing), -1);
    EXPECT_EQ(errno, ENOENT);
}
