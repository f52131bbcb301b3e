// The copy utility's window, through its scripted runner: the usage of a
// wrong command line, and the message page of a copy.
#include "copy_fixture.h"

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quo::testing {
namespace {

class CopyWindow : public CopyRuns {
protected:
    int quocopy(const std::string& steps, std::vector<std::string> args)
    {
        return scripted("quocopy_scripted", steps, std::move(args));
    }
};

TEST_F(CopyWindow, AWrongCommandLineShowsTheUsage)
{
    // The second line is one character wider than the screen, which cuts it.
    const std::string usage = "Usage:\n\nquocopy [-d dict] [-w dir] [-c <n>] [-rstmnNpb] [-] <source> [-] <dest>\n"
                              "quocopy [-d dict] [-w dir] [-c <n>] [-tspvb] [-u|y|Y|i|x|l] [num-procs] [objects\n"
                              "quocopy [-d dict] [-w dir] [-c <n>] -z [src-dir] dest-dir\n";
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-x", "-u"}, {"-c", "1a", "a", "b"}, {"-l", "-z", "d"}, {"-z"}, {"-z", "a", "b", "c"}, {"-q", "a", "b"},
             {"a"}, {"-f"}, {"-f", "-x", "a"}}) {
        EXPECT_EQ(quocopy("key enter\n", args), 2) << args[0] << "\n" << transcript;
        EXPECT_NE(snap_labelled("wait").find(usage), std::string::npos) << args[0] << "\n" << transcript;
    }
}

TEST_F(CopyWindow, AnExistingDestinationIsTruncatedMergedOrLeft)
{
    make_dictionary("dict", {object_row("lines", 4, 8, 'T', "lines.txt"), field_row("text", 1, 8, 'A', 8),
                             record_row(4, 1, 0)});
    write("in.txt", "new\n");
    write("lines.txt", "old\r\n");
    EXPECT_EQ(quocopy("click Merge\nkey enter\n", {"-", "in.txt", "lines"}), 0) << transcript;
    EXPECT_NE(transcript.find("WARNING: Data file present for object!"), std::string::npos) << transcript;
    EXPECT_EQ(read_all(root_ / "lines.txt"), "old\r\nnew\r\n");
    EXPECT_EQ(quocopy("click Truncate\nkey enter\n", {"-", "in.txt", "lines"}), 0) << transcript;
    EXPECT_EQ(read_all(root_ / "lines.txt"), "new\r\n");
    EXPECT_EQ(quocopy("click Cancel\nkey enter\n", {"-", "in.txt", "lines"}), 2) << transcript;
    EXPECT_NE(transcript.find("Destination file '" + (root_ / "lines.txt").string() + "' remains unchanged."),
              std::string::npos)
        << transcript;
    EXPECT_EQ(read_all(root_ / "lines.txt"), "new\r\n");
    // The interrupt key while the question waits ends the run.
    EXPECT_EQ(quocopy("signal INT\nclick Cancel\nkey enter\n", {"-", "in.txt", "lines"}), 2) << transcript;
    EXPECT_NE(transcript.find("Aborted by signal 2"), std::string::npos) << transcript;
}

}  // namespace
}  // namespace quo::testing
