// The language files in process: opening them by QUOLANGUAGE and
// QUOLANGDIR, the program entries of LANGPROG, the registration of texts
// with their translations own and shared, the storing of translations, and
// the files' text form on disk.
#include "compiler/language_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/bytes.h"
#include "base/fatal.h"
#include "platform/env.h"

namespace quo::testing {
namespace {

namespace fs = std::filesystem;

std::string& messages()
{
    static std::string text;
    return text;
}

class LanguageFiles : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("quo_lang_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        platform::set_env("QUOLANGDIR", dir.c_str());
        platform::set_env("QUOLANGUAGE", "fr");
        reset_lang_files();
        messages().clear();
        hooks().show_message = [](const char* text) { messages() += std::string(text) + "\n"; };
    }
    void TearDown() override
    {
        reset_lang_files();
        hooks() = fatal_hooks();
        platform::unset_env("QUOLANGDIR");
        platform::unset_env("QUOLANGUAGE");
        fs::remove_all(dir);
    }
    std::string file(const std::string& name)
    {
        std::ifstream f(dir / name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    void put(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    // The files open with the program's entry made.
    void open_for(const char* system, const char* source)
    {
        ASSERT_EQ(open_lang_files(), 1) << messages();
        lang_prog_entry(system, source);
    }
};

TEST_F(LanguageFiles, TheLanguageCodeNamesTheFile)
{
    struct {
        const char* code;
        int result;
    } cases[] = {{"fr", 1}, {"abc", 1}, {"abcd", -1}, {"f1", -1}};
    for (const auto& c : cases) {
        platform::set_env("QUOLANGUAGE", c.code);
        messages().clear();
        EXPECT_EQ(open_lang_files(), c.result) << c.code;
        if (c.result < 0) {
            EXPECT_EQ(messages(), "Invalid foreign language code in QUOLANGUAGE\n") << c.code;
        }
        close_lang_files();
    }
    EXPECT_TRUE(fs::exists(dir / "LANGfr1"));
    EXPECT_TRUE(fs::exists(dir / "LANGabc1"));
    EXPECT_EQ(file("LANGPROG"), "QUOLAN LANGPROG 1\n");
    platform::unset_env("QUOLANGUAGE");
    EXPECT_EQ(open_lang_files(), 0);
}

TEST_F(LanguageFiles, ProgramsAreNumberedBySystemAndName)
{
    open_for("", "dir1/dir2/prog.spl");
    EXPECT_EQ(get_ube32(lang_files().current + langprog_record::sp_prog_id), 1u);
    lang_prog_entry("accounts-and-more", "other.x.spl");
    EXPECT_EQ(get_ube32(lang_files().current + langprog_record::sp_prog_id), 2u);
    lang_prog_entry("", "/src/dir2/prog.spl");
    EXPECT_EQ(get_ube32(lang_files().current + langprog_record::sp_prog_id), 1u);
    close_lang_files();
    // Key order: system, then program; the system name cut to 10.
    EXPECT_EQ(file("LANGPROG"), "QUOLAN LANGPROG 1\naccounts-a\tother\t2\ndir2\tprog\t1\n");
    // A source without a directory belongs to the current directory's system.
    open_for("", "prog.spl");
    EXPECT_EQ(get_ube32(lang_files().current + langprog_record::sp_prog_id), 3u);
}

TEST_F(LanguageFiles, TextsAreRegisteredAndTranslatedOwnBeforeShared)
{
    put("LANGfr1",
        "QUOLAN LANG 1\n"
        "0\tD\t\tName:\tNom:\n"
        "0\tM\t\tSaved\tEnregistré\n"
        "1\tM\t\tSaved\tSauvé\n"
        "0\tP\t\tTotal\tSomme\n"
        "1\tP\t\tTotal\t\n");
    open_for("", "d/prog.spl");
    struct {
        const char* text;
        char kind;
        const char* result;  // null: the text itself
    } cases[] = {
        {"Saved", 'M', "Sauvé"},        // the program's own translation
        {"Name   :", 'D', "Nom    :"},  // a label keeps its colon's column
        {"Name:  ", 'P', nullptr},      // not a label, and not known: registered
        {"Total  ", 'P', "Somme  "},    // the shared one, with the text's blanks
        {"1234", 'M', nullptr},         // no letter: left alone
        {"----", 'D', nullptr},
    };
    for (const auto& c : cases) {
        const char* got = lang_add_text(c.text, -1, c.kind);
        if (c.result)
            EXPECT_STREQ(got, c.result) << c.text;
        else
            EXPECT_EQ(got, c.text) << c.text;
    }
    close_lang_files();
    // Every entry used is marked; the program's untranslated "Total" gave
    // way to the shared translation; "Name:" of kind P is new.
    EXPECT_EQ(file("LANGfr1"),
              "QUOLAN LANG 1\n"
              "0\tD\tY\tName:\tNom:\n"
              "0\tM\t\tSaved\tEnregistré\n"
              "0\tP\tY\tTotal\tSomme\n"
              "1\tM\tY\tSaved\tSauvé\n"
              "1\tP\tY\tName:\t\n");
}

TEST_F(LanguageFiles, ATranslationOfAnUntranslatedTextIsShared)
{
    put("LANGfr1", "QUOLAN LANG 1\n1\tM\t\tOwn\tPropre\n");
    open_for("", "d/prog.spl");
    EXPECT_EQ(lang_add_text("Fresh", -1, 'M'), std::string_view("Fresh"));
    EXPECT_EQ(lang_set_translation("Fresh", -1, "Neuf", -1, 'M'), 0);
    EXPECT_STREQ(lang_add_text("Own", -1, 'M'), "Propre");
    EXPECT_EQ(lang_set_translation("Own", -1, "A soi", -1, 'M'), 0);
    EXPECT_EQ(lang_set_translation("42", -1, "Quarante-deux", -1, 'M'), -1);
    EXPECT_EQ(lang_set_translation(std::string(81, 'a').c_str(), -1, "x", -1, 'M'), -1);
    close_lang_files();
    EXPECT_EQ(file("LANGfr1"), "QUOLAN LANG 1\n0\tM\tY\tFresh\tNeuf\n1\tM\tY\tOwn\tA soi\n");
}

TEST_F(LanguageFiles, FieldsKeepTabsAndBackslashes)
{
    open_for("", "d/prog.spl");
    lang_add_text("a\tb\\c", -1, 'M');
    close_lang_files();
    EXPECT_NE(file("LANGfr1").find("1\tM\tY\ta\\tb\\\\c\t\n"), std::string::npos);
    open_for("", "d/prog.spl");
    EXPECT_EQ(lang_set_translation("a\tb\\c", -1, "x\ty", -1, 'M'), 0);
    EXPECT_STREQ(lang_add_text("a\tb\\c", -1, 'M'), "x\ty");
}

TEST_F(LanguageFiles, AFileThatIsNoLanguageFileIsLeftAlone)
{
    put("LANGfr1", "QUOLAN LANG 1\n0\tM\t\tSaved\tSauv\xe9\nnot a record\n");
    EXPECT_EQ(open_lang_files(), -1);
    EXPECT_EQ(messages(), "Line 3 of '" + (dir / "LANGfr1").string() + "' is not a line of a language file\n");
    EXPECT_FALSE(lang_files_open());
    EXPECT_EQ(file("LANGfr1"), "QUOLAN LANG 1\n0\tM\t\tSaved\tSauv\xe9\nnot a record\n");
    EXPECT_EQ(file("LANGPROG"), "");  // not made either
}

// A file as an editor may leave it: the last line without its end, and a
// line whose empty translation lost its tab (blanks at the end stripped).
TEST_F(LanguageFiles, ALastLineWithoutItsEndIsRead)
{
    put("LANGPROG", "QUOLAN LANGPROG 1\nd\tprog\t1");
    put("LANGfr1", "QUOLAN LANG 1\n1\tM\tY\tOpen\n1\tM\tY\tSaved\tSauv\xe9");
    ASSERT_EQ(open_lang_files(), 1) << messages();
    open_for("", "d/prog.spl");
    EXPECT_STREQ(lang_add_text("Saved", -1, 'M'), "Sauv\xe9");
    EXPECT_STREQ(lang_add_text("Open", -1, 'M'), "Open");
    close_lang_files();
    EXPECT_EQ(messages(), "");
}

TEST_F(LanguageFiles, AnotherRunsLockIsWaitedForAndThenGivenUp)
{
    int fd = ::open((dir / "LANG.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    lang_files().lock_wait_ms = 0;
    EXPECT_EQ(open_lang_files(), -1);
    EXPECT_EQ(messages(), "Can't open/create '" + (dir / "LANGPROG").string() + "' (iserrno=107)\n");
    ::close(fd);
    EXPECT_EQ(open_lang_files(), 1);
}

}  // namespace
}  // namespace quo::testing
