// Local program copies: a workstation's own installation (QUOLAN) beside a
// shared one (NETQUOLAN, given as a share name "//..."), the program found
// along QUOPATH copied in with its times or brought up to date, and the
// engine version check, all through quospl in batch mode.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "batch_runs.h"

namespace quo::testing {
namespace {

class LocalCopies : public BatchRuns {
protected:
    fs::path shared;

    void SetUp() override
    {
        BatchRuns::SetUp();
        // The share lies beside the installation, not under it.
        shared = root_.string() + "_net";
        fs::create_directories(shared / "lib");
        fs::create_directories(shared / "apps");
        fs::copy_file(root_ / "lib" / "quouser", shared / "lib" / "quouser");
        write("prog.spl", "procedure main returning r pic 99\nset r = 42\nend\n");
        compile_ok("prog.spl");
        fs::rename(root_ / "prog.op6", shared / "apps" / "prog.op6");
        set_time(shared / "apps" / "prog.op6", 1000000000);
        // The user's settings live in the scratch directory too.
        extra_env_ = {"XDG_CONFIG_HOME=" + (root_ / "config").string()};
    }
    void TearDown() override
    {
        fs::remove_all(shared);
        BatchRuns::TearDown();
    }
    void share_root() { extra_env_.push_back("NETQUOLAN=/" + shared.string()); }
    static void set_time(const fs::path& p, time_t when)
    {
        const struct timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    }
    static time_t time_of(const fs::path& p)
    {
        struct stat st;
        return ::stat(p.c_str(), &st) == 0 ? st.st_mtime : -1;
    }
    void runs_and_gives_42()
    {
        std::string out;
        std::vector<std::string> values;
        EXPECT_EQ(run_batch("prog", out, values), 0) << out;
        EXPECT_EQ(values, std::vector<std::string>{"42"}) << out;
    }
};

TEST_F(LocalCopies, OneRootTouchesNothing)
{
    extra_env_.push_back("QUOPATH=" + (shared / "apps").string());
    runs_and_gives_42();
    EXPECT_FALSE(fs::exists(root_ / "apps"));
    EXPECT_EQ(time_of(shared / "apps" / "prog.op6"), 1000000000);
}

TEST_F(LocalCopies, ASharedProgramRunsFromItsLocalCopy)
{
    share_root();
    extra_env_.push_back("QUOPATH=" + (shared / "apps").string());
    runs_and_gives_42();
    const fs::path copy = root_ / "apps" / "prog.op6";
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(read_all(copy), read_all(shared / "apps" / "prog.op6"));
    EXPECT_EQ(time_of(copy), 1000000000);
    EXPECT_EQ(time_of(shared / "apps" / "prog.op6"), 1000000000);  // the source stays as it was

    // A copy whose twin on the share has another time is replaced by it.
    write("apps/prog.op6", "an older table");
    set_time(copy, 900000000);
    extra_env_.back() = "QUOPATH=" + (root_ / "apps").string();
    runs_and_gives_42();
    EXPECT_EQ(read_all(copy), read_all(shared / "apps" / "prog.op6"));
    EXPECT_EQ(time_of(copy), 1000000000);
}

TEST_F(LocalCopies, WithCopiesSwitchedOffTheShareIsUsed)
{
    fs::create_directories(root_ / "config" / "quolan");
    write("config/quolan/registry", "QUOLAN registry 1\n[Software/QUOLAN/Settings]\ncopy_progs=s:false\n");
    share_root();
    extra_env_.push_back("QUOPATH=" + (shared / "apps").string());
    runs_and_gives_42();
    EXPECT_FALSE(fs::exists(root_ / "apps"));
}

TEST_F(LocalCopies, ANewerSharedEngineEndsABatchRun)
{
    fs::create_directories(shared / "bin");
    write("bin/quospl", "local engine");
    std::ofstream(shared / "bin" / "quospl") << "shared engine";
    set_time(root_ / "bin" / "quospl", 1000000000);
    set_time(shared / "bin" / "quospl", 1100000000);
    share_root();
    extra_env_.push_back("QUOPATH=" + (shared / "apps").string());
    std::string out;
    std::vector<std::string> values;
    EXPECT_EQ(run_batch("prog", out, values), 255) << out;
    // The question goes to the batch output, laid out as its lines are.
    for (const std::string& part : {std::string("ATTENTION: The version of QUOLAN-4GL on your server is newer than "
                                                "the version on your local PC!  You should update your local "
                                                "version before continuing.  To do this run:"),
                                    "/" + shared.string() + "/setup", std::string("Continue anyway?")})
        EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
    // An older shared engine says nothing.
    set_time(shared / "bin" / "quospl", 900000000);
    runs_and_gives_42();
}

}  // namespace
}  // namespace quo::testing
