// The development menu through its scripted runner: its start, the work
// file, the browser and the commands on files (stand-ins in bin/ record
// what the programs it starts were given).
#include "copy_fixture.h"

#include <sys/stat.h>

#include "devtools/man_state.h"

namespace quo::testing {
namespace {

class DevelopmentMenu : public CopyRuns {
protected:
    void SetUp() override
    {
        CopyRuns::SetUp();
        fs::create_directories(root_ / "src");
        // Kept with a closing slash, so tests can append a file name directly; checks of the list
        // heading that expect no slash cut it off again.
        src = (root_ / "src").string() + "/";
        // Opening the file for writing empties it, so a later rights() call in a test replaces
        // this record instead of adding one.
        rights(4);
    }
    int quoman(const std::string& steps, std::vector<std::string> args = {})
    {
        // A test that passes its own arguments must give -s itself when it wants the scratch
        // sources.
        if (args.empty())
            args = {"-s", src};
        return scripted("quoman_scripted", steps, std::move(args));
    }
    bool has(const std::string& text) const { return transcript.find(text) != std::string::npos; }
    // The operator's rights flags in the registration file.
    void rights(int flags)
    {
        const std::string user = platform::os_user_name().value_or("unknown");
        std::ofstream(root_ / "lib" / "quouser") << user << ":9:E:tester::::::" << flags << ":\n";
    }
    void source(const std::string& name, const std::string& text = "x\n") { write("src/" + name, text); }
    // A program of bin/ that writes its arguments into a FIFO, which
    // started() reads until the program closes it.
    void fake_started(const std::string& program)
    {
        if (!fs::exists(root_ / "fifo")) {
            // A failed ASSERT in a helper leaves only the helper; the test itself goes on, marked
            // as failed.
            ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
        }
        // If the entry is a symbolic link, writing without removing it first would overwrite the
        // link's target.
        fs::remove(root_ / "bin" / program);
        std::ofstream(root_ / "bin" / program) << "#!/bin/sh\nprintf '%s|' \"$@\" > \"$QUOLAN/fifo\"\n";
        fs::permissions(root_ / "bin" / program, fs::perms(0755));
    }
    // Opening a FIFO for reading waits for a writer, so call this only after a run that starts a
    // program set up by fake_started().
    std::string started() { return read_all(root_ / "fifo"); }
    std::string src;
};

TEST_F(DevelopmentMenu, AWrongCommandLineEndsWithItsMessage)
{
    EXPECT_EQ(quoman("key enter\n", {"-x"}), 255) << transcript;
    EXPECT_TRUE(has("Usage: quoman_scripted [-epr] [-s source directory] [-w work file]")) << transcript;
    // The options are well formed here; the run ends because the directory was never created.
    EXPECT_EQ(quoman("key enter\n", {"-s", (root_ / "none").string()}), 255) << transcript;
    EXPECT_TRUE(has("Directory '" + (root_ / "none").string() + "' not found")) << transcript;
}

TEST_F(DevelopmentMenu, TheSourcesOfTheModeAreListed)
{
    source("prog.spl");
    source("Other.SPL");
    // Shares its stem with prog.spl, but must not add a second prog to the list.
    source("prog.op6");
    fs::create_directories(root_ / "src" / "sub");
    fs::create_directories(root_ / "src" / "my.dir");
    EXPECT_EQ(quoman("key down\nsnap list\nkey escape\n"), 0) << transcript;
    // Down the first column in byte order; a directory with a point in its
    // name is left out.
    const std::string list = snap_labelled("list");
    EXPECT_NE(list.find("SPL files in  " + src.substr(0, src.size() - 1)), std::string::npos) << transcript;
    // Byte order puts 'O' (0x4F) before '[' (0x5B) and that before 'p' (0x70), so the directories
    // stand between Other and prog. Other also shows that an upper-case extension is accepted and
    // cut from the name.
    EXPECT_NE(list.find("\n  Other\n  [..]\n  [sub]\n  prog\n"), std::string::npos) << transcript;
    EXPECT_EQ(list.find("my.dir"), std::string::npos) << transcript;
}

TEST_F(DevelopmentMenu, TheWorkFileRoundTrips)
{
    std::vector<work_entry> entries;
    // Fills every slot with a distinct name and cycles through the modes S, E, O and H, so each
    // mode passes through the file.
    for (int i = 0; i < work_entries; ++i)
        entries.push_back({"e" + std::to_string(i), src, "/data", "/g/", "/l/", "SEOH"[i % 4], ' '});
    const std::string image = work_file_image(entries);
    ASSERT_EQ(image.size(), 16080u);
    write("work.dat", image);
    EXPECT_EQ(quoman("key escape\n", {"-s", src, "-w", (root_ / "work.dat").string()}), 0) << transcript;
    // Escape alone changes no entry, so the file must stay the same byte for byte. Comparing
    // inside EXPECT_TRUE keeps a failure from printing both images.
    EXPECT_TRUE(read_all(root_ / "work.dat") == image);
    // A record of an unknown mode is dropped when read.
    std::string bad = image;
    // This offset holds the mode of the first record, e0.
    bad[1070] = 'X';
    // The dropped record leaves no gap: e1 moves into the first place.
    EXPECT_EQ(work_entries_of(bad)[0].name, "e1");
    // A work file that does not exist yet is made at the end.
    EXPECT_EQ(quoman("key escape\n", {"-s", src, "-w", (root_ / "new.dat").string()}), 0) << transcript;
    // The size does not depend on how many entries are in use; a new file is as long as the full
    // one above.
    EXPECT_EQ(fs::file_size(root_ / "new.dat"), 16080u);
}

TEST_F(DevelopmentMenu, AnOutOfDateProgramIsOfferedACompile)
{
    source("prog.op6");
    source("prog.spl");
    // Sets the table an hour behind its source explicitly, since two files written in quick
    // succession may carry times too close to tell apart.
    fs::last_write_time(root_ / "src" / "prog.op6",
                        fs::last_write_time(root_ / "src" / "prog.spl") - std::chrono::hours(1));
    fake_started("quospl");
    // Down reaches prog, Enter runs it, and the answer n declines the compile.
    EXPECT_EQ(quoman("key down\nkey enter\nsnap asked\nline n\nkey escape\n"), 0) << transcript;
    EXPECT_NE(snap_labelled("asked").find("*** OPERATIONS TABLE OUT OF DATE ***"), std::string::npos) << transcript;
    // Declining does not cancel the run: the old table is still started, with its full path as the
    // only argument.
    EXPECT_EQ(started(), src + "prog.op6|");
}

TEST_F(DevelopmentMenu, WithoutRightsOnlyEnquiriesAreOffered)
{
    rights(0);
    source("q.enq");
    source("prog.spl");
    EXPECT_EQ(quoman("key down\nsnap list\nclick Edit\nsnap refused\nkey escape\n"), 0) << transcript;
    // With no rights the menu opens on ENQ files, where the other tests start on SPL files.
    EXPECT_NE(snap_labelled("list").find("ENQ files in"), std::string::npos) << transcript;
    EXPECT_NE(snap_labelled("refused").find("status: Sorry, you do not have permission to develop 4GL applications"),
              std::string::npos)
        << transcript;
}

TEST_F(DevelopmentMenu, BatchCompilesGoToTheBackgroundJobTool)
{
    source("prog.spl");
    fake_started("quobatch");
    EXPECT_EQ(quoman("key down\nclick Tcomp\nsnap sent\nkey escape\n"), 0) << transcript;
    // The batch tool's own options come first, then the command it is to run: quocmp with its
    // option and the source path without .spl.
    EXPECT_EQ(started(), "-q|c|-m|-b|2|quocmp|-ls|" + src + "prog|");
    EXPECT_NE(snap_labelled("sent").find("status: Output will be in mail"), std::string::npos) << transcript;
}

TEST_F(DevelopmentMenu, DeleteRemovesTheCompanionsOfTheMode)
{
    for (const char* f : {"x.spl", "x.op6", "x.hlp"})
        source(f);
    // Enter at the name prompt takes the current file, x, which Down selected; y confirms the
    // deletion.
    EXPECT_EQ(quoman("key down\nclick Filing\nclick Delete a file\nkey enter\nline y\nkey escape\nkey escape\n"
                     "key escape\n"),
              0)
        << transcript;
    EXPECT_FALSE(fs::exists(root_ / "src" / "x.spl")) << transcript;
    EXPECT_FALSE(fs::exists(root_ / "src" / "x.op6"));
    EXPECT_FALSE(fs::exists(root_ / "src" / "x.hlp"));
    // In mode O only the operations table goes.
    for (const char* f : {"x.spl", "x.op6", "x.hlp"})
        source(f);
    // The first run removed all three files, so they were written again. Select with o changes the
    // mode before Down picks x, now standing for x.op6.
    EXPECT_EQ(quoman("click Select\nline o\nkey down\nclick Filing\nclick Delete a file\nkey enter\nline y\n"
                     "key escape\nkey escape\nkey escape\n"),
              0)
        << transcript;
    EXPECT_TRUE(fs::exists(root_ / "src" / "x.spl")) << transcript;
    EXPECT_FALSE(fs::exists(root_ / "src" / "x.op6"));
    EXPECT_TRUE(fs::exists(root_ / "src" / "x.hlp"));
}

TEST_F(DevelopmentMenu, AFileIsNeverCopiedOntoItself)
{
    source("a.spl", "keep me\n");
    // Running in the source directory makes ./a.spl and a.spl two spellings of one file.
    cwd_ = root_ / "src";
    EXPECT_EQ(quoman("click Filing\nclick Copy a file\nline ./a.spl\nline a.spl\nsnap same\nkey escape\nkey escape\n"
                     "key escape\n"),
              0)
        << transcript;
    EXPECT_NE(transcript.find("status: Can't copy to same file"), std::string::npos) << transcript;
    // The content is checked as well as the message, because opening the target for writing before
    // the comparison would already have emptied the source.
    EXPECT_EQ(read_all(root_ / "src" / "a.spl"), "keep me\n");
    // A hard link is the same file under another name.
    fs::create_hard_link(root_ / "src" / "a.spl", root_ / "src" / "b.spl");
    // Comparing paths, even resolved ones, would not catch this case; the two names share only the
    // file's identity.
    EXPECT_EQ(quoman("click Filing\nclick Copy a file\nline a.spl\nline b.spl\nkey escape\nkey escape\nkey escape\n"),
              0)
        << transcript;
    EXPECT_NE(transcript.find("status: Can't copy to same file"), std::string::npos) << transcript;
    EXPECT_EQ(read_all(root_ / "src" / "a.spl"), "keep me\n");
    // To a new name the copy is made.
    EXPECT_EQ(quoman("click Filing\nclick Copy a file\nline a.spl\nline c.spl\nkey escape\nkey escape\nkey escape\n"),
              0)
        << transcript;
    EXPECT_EQ(read_all(root_ / "src" / "c.spl"), "keep me\n");
}

TEST_F(DevelopmentMenu, JumpGoesToADirectoryAndAName)
{
    fs::create_directories(root_ / "src" / "sub");
    write("src/sub/zeta.spl", "x\n");
    write("src/sub/alpha.spl", "x\n");
    extra_env_.push_back("WHERE=" + src);
    // Since src ends in a slash, the typed path expands to src//sub/../sub/zeta. The heading must
    // still show plain src + "sub", and zeta is given without its extension.
    EXPECT_EQ(quoman("click Jump\nline $WHERE/sub/../sub/zeta\nsnap there\nkey escape\n"), 0) << transcript;
    const std::string there = snap_labelled("there");
    EXPECT_NE(there.find("SPL files in  " + src + "sub"), std::string::npos) << transcript;
    // The name does not filter the list: alpha is shown too.
    EXPECT_NE(there.find("\n  [..]\n  alpha\n  zeta\n"), std::string::npos) << transcript;
    // An unknown variable is reported and the menu carries on, ending normally with status 0.
    EXPECT_EQ(quoman("click Jump\nline $NOSUCHVARIABLE/x\nkey enter\nkey escape\n"), 0) << transcript;
    EXPECT_TRUE(has("Environment variable 'NOSUCHVARIABLE' not found")) << transcript;
}

TEST_F(DevelopmentMenu, APrintedFileHasAHeadingOnEveryPage)
{
    std::string lines;
    for (int i = 1; i <= 130; ++i)
        lines += "line " + std::to_string(i) + "\n";
    source("big.spl", lines);
    fs::create_directories(root_ / "reports");
    extra_env_.push_back("REPORTDIR=" + (root_ / "reports").string());
    EXPECT_EQ(quoman("click Filing\ntype p\nline big\nkey escape\nkey escape\nkey escape\n"), 0)
        << transcript;
    std::string spool, seen;
    for (const auto& e : fs::directory_iterator(root_ / "reports")) {
        // Collects the names found, so that a failure shows what was in the directory.
        seen += e.path().filename().string() + " ";
        if (e.path().filename().string().rfind("#P", 0) == 0)
            spool = e.path().string();
    }
    // Stops here when no spool file was found, as the checks below need its content.
    ASSERT_FALSE(spool.empty()) << seen << transcript;
    const std::string bytes = spool_body(read_all(spool));
    // Page length 60: two heading lines and 58 numbered lines a page.
    size_t headings = 0;
    // Counts the headings by their full path and the word page; starting again at at + 1 moves
    // past the match just found.
    for (size_t at = bytes.find(src + "big.spl page "); at != std::string::npos;
         at = bytes.find(src + "big.spl page ", at + 1))
        ++headings;
    // 130 lines fill two pages of 58, which makes 116, and leave 14 for a third.
    EXPECT_EQ(headings, 3u) << seen;
    EXPECT_NE(bytes.find(src + "big.spl page 3"), std::string::npos);
    EXPECT_NE(bytes.find("130"), std::string::npos);
}

TEST_F(DevelopmentMenu, AGroupCommandRunsOnEveryMarkedSource)
{
    source("a.spl");
    source("b.spl");
    source("c.spl");
    // Appends one line per call to a plain file instead of using the FIFO, because quocmp is run
    // several times in this test.
    std::ofstream(root_ / "bin" / "quocmp") << "#!/bin/sh\nprintf '%s|' \"$@\" >> \"$QUOLAN/calls\"\necho >> \"$QUOLAN/calls\"\n";
    fs::permissions(root_ / "bin" / "quocmp", fs::perms(0755));
    // The first Group marks a, two Downs lead to c and the second Group marks it, so b stays
    // unmarked between them.
    EXPECT_EQ(quoman("key down\nclick Group\nkey down\nkey down\nclick Group\nsnap marked\nclick Compile\n"
                     "click Compile\nkey escape\n"),
              0)
        << transcript;
    EXPECT_NE(snap_labelled("marked").find("\n* a\n  b\n* c\n"), std::string::npos) << transcript;
    // The marks are cleared after the group's compile: the second Compile
    // runs on the current source alone.
    EXPECT_EQ(read_all(root_ / "calls"), "-s|" + src + "a|\n-s|" + src + "c|\n-s|" + src + "c|\n");
}

TEST_F(DevelopmentMenu, TheWorkListGoesBackToAFile)
{
    fs::create_directories(root_ / "src" / "sub");
    write("src/sub/deep.spl", "x\n");
    std::vector<work_entry> entries = {{"first", src, "/", "", "", 'S', ' '},
                                       {"gone", src, "/", "", "", 'S', ' '},
                                       {"deep", src + "sub/", (root_).string(), "/g/", "", 'S', ' '}};
    write("work.dat", work_file_image(entries));
    // The second entry marked for removal, the third chosen.
    EXPECT_EQ(quoman("click Work\nkey down\nclick Delete\nkey down\nkey enter\nsnap there\nkey escape\n",
                     {"-s", src, "-w", (root_ / "work.dat").string()}),
              0)
        << transcript;
    EXPECT_NE(snap_labelled("there").find("SPL files in  " + src + "sub"), std::string::npos) << transcript;
    // Choosing an entry brings back its dictionary setting along with its directory.
    EXPECT_NE(snap_labelled("there").find("Global dictionary : /g/"), std::string::npos) << transcript;
    const std::vector<work_entry> after = work_entries_of(read_all(root_ / "work.dat"));
    // The chosen entry moves to the front, the marked one disappears and first slides down to
    // second place.
    EXPECT_EQ(after[0].name, "deep");
    EXPECT_EQ(after[1].name, "first");
    EXPECT_FALSE(after[2].in_use());
}

TEST(SourceTokens, WordsQuotesBracketsAndComments)
{
    EXPECT_EQ(source_tokens("screen one // screen two\nmenu 'my menu',x;y\n\tproc(a)@1 /* c\n\"q\"z"),
              (std::vector<std::string>{"screen", "one", "menu", "my menu", "x", "y", "proc", "(", "a", ")", "@", "1",
                                        "q", "z"}));
}

}  // namespace
}  // namespace quo::testing
