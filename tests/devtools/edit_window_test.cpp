// The text edit window: its reading and writing of a file in plain and in
// reflow mode, and whole runs through its scripted runner.
#include "copy_fixture.h"

#include "devtools/edit_window.h"

namespace quo::testing {
namespace {

// Reflow settings for the in-process tests below. Reserved columns stay off unless a count is
// given, so the same helper serves lines with and without a prefix.
edit_settings reflow(int text_width, int reserved = 0)
{
    edit_settings s;
    s.reflow = true;
    s.text_width = text_width;
    s.reserved = reserved;
    return s;
}

TEST(EditText, PlainModeDropsCarriageReturnsAndEndsTheLastLine)
{
    const edit_settings plain;
    // The explicit length 6 carries the embedded zero byte and the c after it into the string; a
    // plain literal would end at b. The result shows that the zero byte is dropped along with the
    // carriage return.
    EXPECT_EQ(load_edit_text(std::string("a\r\nb\0c", 6), plain), "a\nbc");
    EXPECT_EQ(edit_file_text("a\nb", "", plain), "a\nb\n");
    EXPECT_EQ(edit_file_text("a\r\nb\n", "", plain), "a\nb\n");
}

TEST(EditText, ReflowWrapsAtTheTextWidthAndJoinsWrappedLinesAgain)
{
    const edit_settings s = reflow(40);
    const std::string paragraph =
        "The quick brown fox jumps over the lazy dog and runs far away into the deep green woods";
    const std::string file = edit_file_text(paragraph + "\nShort line\nnext one\n", "", s);
    // The first line has 39 characters, and " dog" would make it 43. The second has 35, and "
    // green" would make it 41, one more than the width of 40.
    EXPECT_EQ(file,
              "The quick brown fox jumps over the lazy\n"
              "dog and runs far away into the deep\n"
              "green woods\n"
              "Short line\n"
              "next one\n");
    // Loaded again, the wrapped lines join into the paragraph; the short
    // line stays a line of its own, its next word would have fitted.
    EXPECT_EQ(load_edit_text(file, s), paragraph + "\nShort line\nnext one\n");
    // A word longer than the width is cut at the width; a tab goes to the
    // next multiple of four.
    EXPECT_EQ(edit_file_text(std::string(45, 'x'), "", s), std::string(40, 'x') + "\nxxxxx\n");
    // The tab stands at offset 1 and runs to offset 4, which gives three blanks.
    EXPECT_EQ(edit_file_text("a\tb", "", s), "a   b\n");
}

TEST(EditText, ReservedCharactersStayWithTheirLines)
{
    const edit_settings s = reflow(40, 6);
    const std::string image = "000010first line\n000020\n000030second line\n";
    const std::string text = load_edit_text(image, s);
    EXPECT_EQ(text, "first line\n\nsecond line\n");
    // The old image is passed in as the source of the prefixes. The inserted line matches none of
    // its lines and gets six blanks, while "second line" keeps 000030 although it has moved from
    // third to fourth place.
    EXPECT_EQ(edit_file_text("first line\n\nnew line\nsecond line\n", image, s),
              "000010first line\n000020\n      new line\n000030second line\n");
}

class EditWindow : public CopyRuns {
protected:
    int quoed(const std::string& steps, std::vector<std::string> args)
    {
        return scripted("quoed_scripted", steps, std::move(args));
    }
    bool has(const std::string& text) const { return transcript.find(text) != std::string::npos; }
};

TEST_F(EditWindow, AWrongCommandLineEndsWithItsMessage)
{
    write("f", "text\n");
    write("big", std::string(55001, 'x'));
    // The files f and big exist, so each refusal comes from the options or the size and not from a
    // file that can't be opened. A size of 55001 bytes is refused, while the 54000 bytes of
    // AFileOfManyShortLinesFitsTheEditField are taken.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-b", "20", "80", "4", "f"}, "Invalid window coordinates"},
        {{"-b", "20", "80", "3", "50", "f"}, "Invalid window coordinates"},
        {{"-h", "head", "f"}, "Box not specified! Can't draw line or heading"},
        {{"-r", "81", "f"}, "Reserved bytes must be between 0 and 80"},
        {{"-x", "f"}, "Usage:\n"},
        {{"f", "g"}, "Usage:\n"},
        {{}, "quoed_scripted [-h] <heading>"},
        {{"big"}, "File too large"},
        {{"missing"}, "Can't open file (missing)"},
    };
    for (const auto& [args, message] : cases) {
        EXPECT_EQ(quoed("key enter\n", args), 1) << transcript;
        EXPECT_TRUE(has(message)) << message << "\n" << transcript;
    }
    EXPECT_EQ(read_all(root_ / "f"), "text\n");
}

TEST_F(EditWindow, SaveWritesTheTextBackWithItsMode)
{
    write("f", "a\nb");
    fs::permissions(root_ / "f", fs::perms(0640));
    EXPECT_EQ(quoed("key home\nclick Save\n", {"f"}), 0) << transcript;
    EXPECT_EQ(read_all(root_ / "f"), "a\nb\n");
    EXPECT_EQ(fs::status(root_ / "f").permissions(), fs::perms(0640));
    EXPECT_TRUE(has("QUOLAN Edit Window")) << transcript;
    // Cancel leaves the file as it was.
    write("f", "a\nb");
    // The missing newline at the end makes a write visible, because a save would add one. Status 2
    // sets Cancel apart from a save (0) and a wrong command line (1).
    EXPECT_EQ(quoed("key home\nclick Cancel\n", {"f"}), 2) << transcript;
    EXPECT_EQ(read_all(root_ / "f"), "a\nb");
}

TEST_F(EditWindow, ViewingOnlyShowsCancelAndWritesNothing)
{
    write("f", "a\nb");
    // With -n the home key is enough to end the run, with the same status as Cancel.
    EXPECT_EQ(quoed("snap shown\nkey home\n", {"-n", "f"}), 2) << transcript;
    EXPECT_EQ(read_all(root_ / "f"), "a\nb");
    EXPECT_EQ(snap_labelled("shown").find("Save"), std::string::npos) << transcript;
    EXPECT_NE(snap_labelled("shown").find("Cancel"), std::string::npos) << transcript;
}

TEST_F(EditWindow, ReservedColumnsOfUnchangedLinesSurviveASave)
{
    write("f", "000010first line\n000020second line\n");
    EXPECT_EQ(quoed("key home\nclick Save\n", {"-r", "6", "f"}), 0) << transcript;
    EXPECT_EQ(read_all(root_ / "f"), "000010first line\n000020second line\n");
}

TEST_F(EditWindow, AFileOfManyShortLinesFitsTheEditField)
{
    std::string lines;
    for (int i = 0; i < 27000; ++i)
        lines += "x\n";
    write("f", lines);
    // A failure prints just the start of the transcript, which may hold very many lines.
    EXPECT_EQ(quoed("key home\nclick Save\n", {"f"}), 0) << transcript.substr(0, 2000);
    EXPECT_EQ(read_all(root_ / "f"), lines);
}

}  // namespace
}  // namespace quo::testing
