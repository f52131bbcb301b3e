// The language files through quocmp and the language mapping tool
// quocmpnls, which the compiler starts for every table it writes.
#include <gtest/gtest.h>

#include "base/bytes.h"
#include "base/nls_file.h"
#include "batch_runs.h"

namespace quo::testing {
namespace {

// Runs with a language directory of their own under root_. QUOLANGUAGE is the second entry of
// extra_env_, and the first test replaces it by that index, so the order of the two settings
// matters.
class Languages : public BatchRuns {
protected:
    // The base set-up goes first because create_symlink makes no directories: root_/bin has to
    // exist by then.
    void SetUp() override
    {
        BatchRuns::SetUp();
        fs::create_symlink(fs::path(bin_) / "quocmpnls", root_ / "bin" / "quocmpnls");
        fs::create_directories(root_ / "lang");
        extra_env_ = {"QUOLANGDIR=" + (root_ / "lang").string(), "QUOLANGUAGE=fr"};
    }
    std::string lang(const char* name) { return read_all(root_ / "lang" / name); }
};

TEST_F(Languages, ACompileRegistersTheProgramAndItsTexts)
{
    fs::create_directories(root_ / "dir1" / "dir2");
    write("dir1/dir2/prog.spl", "procedure main\nend\n");
    std::string out;
    ASSERT_EQ(compile("dir1/dir2/prog.spl", out), 0) << out;
    // The first field is only the directory holding the source: dir1/dir2/prog.spl is entered
    // under dir2, without dir1.
    EXPECT_EQ(lang("LANGPROG"), "QUOLAN LANGPROG 1\ndir2\tprog\t1\n");
    // The default modes' names and help texts, each used once.
    EXPECT_NE(lang("LANGfr1").find("\n1\tN\tY\tNext-scr\t\n"), std::string::npos) << lang("LANGfr1");
    EXPECT_TRUE(fs::exists(root_ / "dir1" / "dir2" / "prog_fr.nls"));

    // A bad language code is reported, yet the compile still exits with 0.
    extra_env_[1] = "QUOLANGUAGE=fren";
    ASSERT_EQ(compile("dir1/dir2/prog.spl", out), 0) << out;
    EXPECT_NE(out.find("Invalid foreign language code in QUOLANGUAGE"), std::string::npos) << out;
}

TEST_F(Languages, TwoCompilesAtOnceKeepBothEntries)
{
    std::string text = "procedure main\nend\n";
    for (int i = 0; i < 4; ++i)
        text += "procedure p" + std::to_string(i) + "\nend\n";
    write("one.spl", text);
    write("two.spl", text);
    // Both compiles are started before either is waited for, so that their updates of LANGPROG can
    // overlap. Each has its own output file.
    pid_t a = start_program("quocmp", {"-ln", "one.spl"}, "one.txt");
    pid_t b = start_program("quocmp", {"-ln", "two.spl"}, "two.txt");
    std::string out_a, out_b;
    EXPECT_EQ(wait_program(a, "one.txt", out_a), 0) << out_a;
    EXPECT_EQ(wait_program(b, "two.txt", out_b), 0) << out_b;
    const std::string programs = lang("LANGPROG");
    // The sources lie directly in root_, so its name is the first field, cut to ten characters.
    // The number after the program name is left out of the comparison, as either compile may
    // register first.
    const std::string system = root_.filename().string().substr(0, 10);
    EXPECT_NE(programs.find(system + "\tone\t"), std::string::npos) << programs;
    EXPECT_NE(programs.find(system + "\ttwo\t"), std::string::npos) << programs;
}

TEST_F(Languages, TheMappingToolWritesTheTranslations)
{
    write("prog.spl", "procedure main\nend\n");
    std::string out;
    ASSERT_EQ(compile("prog.spl", out), 0) << out;
    // A translator fills one in, for every program.
    std::string texts = lang("LANGfr1");
    const std::string entry = "\tN\tY\tNext-scr\t\n";
    const size_t at = texts.find("\n1" + entry);
    ASSERT_NE(at, std::string::npos) << texts;
    // The length is entry plus two, for the newline and the digit 1 matched before it. The new
    // text ends in a newline too, so the next line stays whole.
    texts.replace(at, entry.size() + 2, "\n0\tN\tY\tNext-scr\tSuivant\n");
    write("lang/LANGfr1", texts);
    ASSERT_EQ(run_program("quocmpnls", {"-v", "prog.spl"}, out), 0) << out;
    EXPECT_EQ(out, "prog.spl:\n    1:N 'Next-scr'\n        'Suivant'\n");
    const std::string nls = read_all(root_ / "prog_fr.nls");
    const std::string table = read_all(root_ / "prog.op6");
    // This check must stop the test on failure, since the calls below read the header through a
    // bare pointer.
    ASSERT_GE(nls.size(), nls_header_size);
    const auto* f = reinterpret_cast<const uint8_t*>(nls.data());
    EXPECT_TRUE(nls_has_magic(f));
    // The stamp equals the first four bytes of prog.op6, which ties the mapping to that table.
    EXPECT_EQ(nls_stamp(f), get_ube32(reinterpret_cast<const uint8_t*>(table.data())));
    EXPECT_STREQ(nls_text(f, nls.size(), 1), "Suivant");
    // Only one translation was filled in; number 2 gives null, not an empty text.
    EXPECT_EQ(nls_text(f, nls.size(), 2), nullptr);

    // A table that is not there is passed over; the run still succeeds.
    EXPECT_EQ(run_program("quocmpnls", {"missing", "prog"}, out), 0) << out;
    EXPECT_NE(out.find("missing:\nCan't open 'missing.op6' (errno=2)\nprog:\n"), std::string::npos) << out;
    // A line the tool cannot read is named, and the files stay as they are.
    write("lang/LANGfr1", "QUOLAN LANG 1\nSuivant\n");
    EXPECT_EQ(run_program("quocmpnls", {"prog"}, out), 1);
    EXPECT_EQ(out.rfind("Line 2 of '" + (root_ / "lang" / "LANGfr1").string() + "' is not a line of a language file\n", 0),
              0u)
        << out;
    EXPECT_EQ(read_all(root_ / "lang" / "LANGfr1"), "QUOLAN LANG 1\nSuivant\n");
    extra_env_.clear();
    EXPECT_EQ(run_program("quocmpnls", {"prog"}, out), 1);
    EXPECT_EQ(out, "Language mapping not set up (correctly).\n"
                   "Ensure the QUOLANGDIR and QUOLANGUAGE environments are set\n");
}

}  // namespace
}  // namespace quo::testing
