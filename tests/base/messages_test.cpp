#include "base/messages.h"

#include "base/settings.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

using namespace quo;

namespace {

class Messages : public test::installation_test {
protected:
    // Writes a translation file of language "xx".
    void translation(const std::string& file, const std::string& text) { dir.write("nls/xx/" + file, text); }
    void use_language(const char* language = "xx") { env.set("QUOLANGUAGE", language); }

    const msg_entry& engine_entry(int number)
    {
        for (const msg_entry& e : engine_message_table())
            if (e.number == number) return e;
        throw std::runtime_error("no such message");
    }
};

}  // namespace

TEST_F(Messages, DefaultTextsByNumber)
{
    struct row {
        int number;
        const char* text;
    };
    const row rows[] = {
        {0, ""},
        {-5, ""},
        {1, "At start"},
        {MSG_DATA_MANDATORY, "Data mandatory"},
        {5002, "Name "},  // trailing blanks belong to the text
        {MSG_USER_NOT_REGISTERED, "Sorry, user is not registered in the system"},
        {10000, "Do not reposition"},
        {10103, "(Customised & Filtered Screen!)"},
        {27, "27: No Text!"},
        {12345, "12345: No Text!"},
        {10010, "10010: No Text!"},
    };
    for (const row& r : rows) EXPECT_STREQ(message_text(r.number), r.text) << r.number;
}

TEST_F(Messages, TablesAscendAndSplitAtTenThousand)
{
    EXPECT_EQ(MSG_USER_NOT_REGISTERED, 5022);
    EXPECT_EQ(MSG_FIELD_MANDATORY, 10017);
    int last = 0;
    for (const msg_entry& e : shared_message_table()) {
        EXPECT_GT(e.number, last);
        EXPECT_LT(e.number, 10000);
        ASSERT_NE(e.default_text, nullptr);
        last = e.number;
    }
    for (const msg_entry& e : engine_message_table()) {
        EXPECT_GT(e.number, last);
        last = e.number;
    }
    // Every message line of the data file is in one of the tables.
    std::ifstream data(QUO_SOURCE_DIR "/base/messages.txt");
    size_t lines = 0;
    for (std::string line; std::getline(data, line);)
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
            ++lines;
    EXPECT_GT(lines, 0u);
    EXPECT_EQ(shared_message_table().size() + engine_message_table().size(), lines);
}

TEST_F(Messages, TextsOfUnknownNumbersStayValid)
{
    // Callers keep message texts (captions, prompts) as long as they like:
    // the text of an unknown number is not overwritten by later ones.
    const char* a = message_text(20001);
    const char* b = message_text(20002);
    EXPECT_STREQ(a, "20001: No Text!");
    EXPECT_STREQ(b, "20002: No Text!");
    for (int i = 0; i < 1000; ++i) message_text(30000 + i);
    EXPECT_STREQ(a, "20001: No Text!");
    EXPECT_STREQ(b, "20002: No Text!");
    // Nothing is remembered of such a number: each call makes its own text.
    const char* again = message_text(20001);
    EXPECT_NE(again, a);
    EXPECT_STREQ(again, "20001: No Text!");
    EXPECT_STREQ(message_text(2147483647), "2147483647: No Text!");
}

TEST_F(Messages, NoLanguageMeansDefaultTextsAndNoFileRead)
{
    translation("0999.txt", "24 \"Daten zwingend\"\n");
    EXPECT_STREQ(message_text(24), "Data mandatory");
    // The language is decided once: setting it later changes nothing.
    use_language();
    EXPECT_STREQ(message_text(25), "Please acknowledge message");
}

TEST_F(Messages, LanguageWithoutDirectoryMeansDefaultTexts)
{
    use_language("zz");
    EXPECT_STREQ(message_text(24), "Data mandatory");
    EXPECT_STREQ(message_text(10017), "Field is mandatory");
}

TEST_F(Messages, TranslatedMessageFromItsThousandsFile)
{
    translation("0999.txt",
                "# German texts\n"
                "\n"
                " \t24   \"Daten \\\"zwingend\\\" \\\\ \\q\"  trailing words\n");
    translation("5999.txt", "5022 \"Benutzer nicht registriert\"\n");
    translation("10999.txt", "10017 \"Feld ist Pflicht\"\n");
    use_language();
    EXPECT_STREQ(message_text(24), "Daten \"zwingend\" \\ \\q");
    EXPECT_STREQ(message_text(5022), "Benutzer nicht registriert");
    EXPECT_STREQ(message_text(10017), "Feld ist Pflicht");
    EXPECT_STREQ(message_text(25), "Please acknowledge message");  // no line: the default
}

TEST_F(Messages, LineWithoutUsableTextKeepsTheDefault)
{
    translation("0999.txt", "24 no quotes here\n25 \"\"\n26 \"never closed\n");
    use_language();
    EXPECT_STREQ(message_text(24), "Data mandatory");
    EXPECT_STREQ(message_text(25), "Please acknowledge message");
    EXPECT_STREQ(message_text(26), "Press OK to continue");
}

TEST_F(Messages, FirstUseReadsFromItsLineToTheEnd)
{
    translation("10999.txt", "10018 \"Tage falsch\"\n10017 \"Pflichtfeld\"\n10019 \"Monat falsch\"\n");
    use_language();
    EXPECT_STREQ(message_text(10017), "Pflichtfeld");
    EXPECT_EQ(engine_entry(10018).translated, nullptr);  // stood before 10017: not read
    ASSERT_NE(engine_entry(10019).translated, nullptr);  // after it: filled on the way
    EXPECT_STREQ(engine_entry(10019).translated, "Monat falsch");
    // 10018 is found by a new pass over the file.
    EXPECT_STREQ(message_text(10018), "Tage falsch");
}

TEST_F(Messages, ATranslationIsReadOnceAndKept)
{
    translation("0999.txt", "24 \"erste\"\n25 \"zweite\"\n");
    use_language();
    const char* first = message_text(24);
    EXPECT_STREQ(first, "erste");
    // Changing or removing the file changes nothing any more: no file is read again.
    translation("0999.txt", "24 \"andere\"\n25 \"andere\"\n");
    EXPECT_EQ(message_text(24), first);
    EXPECT_STREQ(message_text(25), "zweite");  // taken in with 24
}

TEST_F(Messages, TranslationFilesLiveUnderTheSharedRoot)
{
    test::temp_dir net;
    net.write("nls/xx/0999.txt", "3 \"Gut\"\n");
    env.set("NETQUOLAN", "/" + net.path());  // a share name: taken without a file-system check
    use_language();
    EXPECT_STREQ(message_text(MSG_OK), "Gut");
}

TEST_F(Messages, ProgramsInstallTheirOwnTable)
{
    static msg_entry own[] = {{10000, "Own first", nullptr}, {10500, "Own second", nullptr}};
    use_program_messages(own);
    EXPECT_STREQ(message_text(10000), "Own first");
    EXPECT_STREQ(message_text(10500), "Own second");
    EXPECT_STREQ(message_text(10017), "10017: No Text!");
    EXPECT_STREQ(message_text(24), "Data mandatory");  // the shared table stays
}

TEST(MessageLines, NumberAtTheStart)
{
    struct row {
        const char* line;
        int number;
    };
    const row rows[] = {
        {"42 \"x\"", 42},
        {" \t 42\"x\"", 42},
        {"007 x", 7},
        {"12345678901 x", 1234567890},  // only the first 10 digits count
        {"99999999999", -1},            // beyond a 32-bit number: no message
        {"x42", -1},
        {"# 42", -1},
        {"", -1},
        {"   \n", -1},
        {"-5 \"x\"", -1},
    };
    for (const row& r : rows) EXPECT_EQ(parse_msg_number(r.line), r.number) << r.line;
}

TEST(MessageLines, QuotedText)
{
    struct row {
        const char* line;
        const char* text;  // nullptr: none
    };
    const row rows[] = {
        {"1 \"abc\"", "abc"},
        {"1 \"abc\" rest", "abc"},
        {"1 \"\"", ""},
        {"1 \"a\\\"b\"", "a\"b"},
        {"1 \"a\\\\b\"", "a\\b"},
        {"1 \"a\\\\\"", "a\\"},        // \\ then the closing quote
        {"1 \"a\\\\\\\"b\"", "a\\\"b"},  // \\ then \"
        {"1 \"a\\qb\"", "a\\qb"},      // any other backslash stays
        {"1 \"abc\"\n", "abc"},
        {"1 abc", nullptr},
        {"1 \"abc", nullptr},
        {"1 \"ab\ncd\"", nullptr},  // the line ends before the closing quote
        {"1 abc\n\"x\"", nullptr},  // a quote on the next line does not count
    };
    for (const row& r : rows) {
        const auto got = parse_msg_quoted(r.line);
        if (r.text) {
            ASSERT_TRUE(got.has_value()) << r.line;
            EXPECT_EQ(*got, r.text) << r.line;
        } else {
            EXPECT_FALSE(got.has_value()) << r.line;
        }
    }
}

// Runs the message generator with argv after its name; its exit status.
int run_generator(std::vector<std::string> args)
{
    const std::string generator = std::string(QUO_BINARY_DIR) + "/tools/quo_msggen";
    args.insert(args.begin(), generator);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, generator.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string file_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(MessageGenerator, RefusesMalformedDataFiles)
{
    test::temp_dir dir;
    auto run = [&](const std::string& data) {
        const std::string in = dir.write("messages.txt", data);
        return run_generator({in, dir.path() + "numbers.h", dir.path() + "tables.inc", "program_messages"});
    };
    EXPECT_EQ(run("# fine\n1 MSG_A \"a \\\"b\\\" \\\\\"\n10000 MSG_B \"b\"\n"), 0);
    const char* bad[] = {
        "2 MSG_A \"a\"\n1 MSG_B \"b\"\n",   // out of order
        "1 MSG_A \"a\"\n1 MSG_B \"b\"\n",   // twice the same number
        "1 MSG_A \"a\"\n2 MSG_A \"b\"\n",   // twice the same name
        "1 MSG_A \"a\\q\"\n",               // an escape C++ would read differently
        "1 MSG_A \"a\n",                    // no closing quote
        "1 \"a\"\n",                        // no name
        "0 MSG_A \"a\"\n",                  // numbers start at 1
        "1 MSG_A \"\"\n",                   // no text
    };
    for (const char* data : bad) EXPECT_EQ(run(data), 1) << data;
}

// A tool's table: its own numbers under an enum of its own, and chosen lines
// of another program's file merged in by number.
TEST(MessageGenerator, MergesChosenLinesOfAnotherFileIntoAToolsTable)
{
    test::temp_dir dir;
    const std::string own = dir.write("own.txt", "20000 TOOL_A \"a\"\n20002 TOOL_C \"c\"\n");
    const std::string other = dir.write("other.txt", "20001 OTHER_B \"b\"\n20005 OTHER_D \"d\"\n");
    const std::string header = dir.path() + "numbers.h", tables = dir.path() + "tables.inc";
    ASSERT_EQ(run_generator({own, header, tables, "tool_messages", "own.txt", "--enum=tool_message",
                             "--also=" + other + "@20001"}),
              0);
    EXPECT_NE(file_text(header).find("enum tool_message : int {\n    TOOL_A = 20000,\n    OTHER_B = 20001,\n"
                                     "    TOOL_C = 20002,\n};"),
              std::string::npos)
        << file_text(header);
    const std::string t = file_text(tables);
    EXPECT_NE(t.find("msg_entry tool_messages[] = {\n    {20000, \"a\", nullptr},\n    {20001, \"b\", nullptr},\n"
                     "    {20002, \"c\", nullptr},\n};"),
              std::string::npos)
        << t;
    EXPECT_EQ(t.find("shared_messages"), std::string::npos);

    // A number that stands in both files, or a bad list, fails the build.
    const std::string twice = dir.write("twice.txt", "20000 TWICE \"x\"\n");
    EXPECT_EQ(run_generator({own, header, tables, "tool_messages", "--also=" + twice}), 1);
    EXPECT_EQ(run_generator({own, header, tables, "tool_messages", "--also=" + other + "@2x"}), 2);
}

