// The body walk onto the canvas and the statement text updates.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "base/textwin/screen.h"
#include "reportpaint/work_files.h"
#include "rpaint_fixture.h"

namespace quo::testing {
namespace {

namespace fs = std::filesystem;

using Walk = ReportModel;

// A cell combines the item's kind with its index in the list of that kind, so text | 1 is the
// second text on the canvas.
uint16_t cell(int row, int col) { return canvas().cells[row][col]; }

TEST_F(Walk, ItemsOnTheCanvas)
{
    load("\tprint 'Name' x\n\tprint 'A' col 10 'B'\n\tprint 30'='\n\tprint y in col z 'C'\n", false, 2);
    const canvas_state& c = canvas();
    ASSERT_EQ(c.texts.size(), 5u);
    // There is one expression, x, because y has a computed column and is not placed.
    ASSERT_EQ(c.exprs.size(), 1u);
    EXPECT_EQ(cell(0, 2), item_kind::text | 0);  // column 1 stands at the margin
    EXPECT_EQ(cell(0, 7), item_kind::expr | 0);  // 1 + 4 + 1
    // A col clause places the item it follows.
    EXPECT_EQ(cell(1, 11), item_kind::text | 1);
    EXPECT_EQ(cell(1, 13), item_kind::text | 2);
    // A repeat literal is kept expanded, and a flag remembers how it was written.
    EXPECT_EQ(c.texts[3].text, std::string(30, '='));
    EXPECT_EQ(c.texts[3].flags, literal_flag::single_quote | literal_flag::repeat);
    // An item at a computed column is left off; the next starts from 0 + 1.
    EXPECT_EQ(cell(3, 2), item_kind::text | 4);
    EXPECT_EQ(c.texts[4].seq, 5);
}

TEST_F(Walk, BranchesAndSkips)
{
    load("if a\n\tprint x\nelse\n\tprint y\nend_if\n\tprint z\n");
    EXPECT_EQ(cell(0, 0), item_kind::expr | 0);
    // Both branches start from the same row, so x and y overlap at one cell, which shows x. The
    // next print, z, is expression 2 on row 1.
    EXPECT_EQ(canvas().occupants[0][0].count, 2);  // x and y on one line
    EXPECT_EQ(cell(1, 0), item_kind::expr | 2);
    // With this option the else branch goes on below the if branch, and y gets a row of its own.
    canvas().m_option = true;
    load("if a\n\tprint x\nelse\n\tprint y\nend_if\n");
    EXPECT_EQ(cell(1, 0), item_kind::expr | 1);
    // Put back before the next load, whose rows are checked for the usual walk.
    canvas().m_option = false;
    load("\tprint 'a'\n\tskip to line 10\n\tskip 2 lines\n\tprint 'b'\n");
    ASSERT_EQ(canvas().skips.size(), 2u);
    EXPECT_EQ(canvas().skips[0].lines, 8);
    EXPECT_EQ(canvas().skips[0].flags, skip_to_form);
    // The mark of a skip stands in column 50 of its first row.
    EXPECT_EQ(cell(1, 50), item_kind::skip | 0);
    EXPECT_EQ(cell(11, 0), item_kind::text | 1);
    rpaint().reporting = 1;
    load("\tskip 0\n");
    // A count of 0 is reported and leaves no skip behind.
    EXPECT_TRUE(canvas().skips.empty());
    EXPECT_TRUE(reported("Numeric value invalid or out of range"));
    // An end without an opened block is reported with its line; the walk
    // goes on.
    ::testing::internal::CaptureStderr();
    load("\tprint 'a'\nend_if\n\tprint 'b'\n");
    const std::string shown = ::testing::internal::GetCapturedStderr();
    // The line in this message counts from 0: end_if is the second line of the text.
    EXPECT_NE(shown.find("Processing level out - line 1"), std::string::npos) << shown;
    EXPECT_EQ(canvas().texts.size(), 2u);
}

TEST_F(Walk, LimitsAndErrors)
{
    std::string many;
    // With 101 printed lines the section is too long, and the walk returns 0.
    for (int i = 0; i < 101; ++i) many += "\tprint 'x'\n";
    // The lines are set directly because load does not pass on the result of parse_group_body.
    rpaint().lines = split_rp_lines(many);
    EXPECT_EQ(parse_group_body(), 0);
    rpaint().reporting = 2;
    rpaint().lines = split_rp_lines("\tprint sum(average(x))\n");
    parse_group_body();
    EXPECT_TRUE(reported("Aggregate functions cannot be nested"));
    errors().clear();
    // Two aggregates side by side are allowed; it is one inside the other that is refused.
    rpaint().lines = split_rp_lines("\tprint sum(x) + average(y)\n\tprint count(*)\n");
    parse_group_body();
    EXPECT_TRUE(errors().empty());
    // The stored text is put together from tokens and has its own spacing, not that of the source.
    EXPECT_EQ(canvas().exprs[0].text, "sum (x ) + average (y )");
}

TEST_F(Walk, FindingAStatement)
{
    load("\tprint 'a'\n\tskip\n\tif x\n\t\tprint 'b' y\n\tend_if\n");
    // The first argument is the index within the kind, so this asks for the second text, 'b'.
    // Lines and columns found count from 0.
    ASSERT_TRUE(find_statement(1, item_kind::text));
    EXPECT_EQ(walk().found_line, 3);
    EXPECT_EQ(walk().found_col, 2);  // the first item: the word print
    ASSERT_TRUE(find_statement(0, item_kind::expr));
    // For an expression the column is that of the item itself: two tabs, "print ", "'b' " make 2 +
    // 6 + 4 = 12.
    EXPECT_EQ(walk().found_col, 12);
    ASSERT_TRUE(find_statement(0, item_kind::skip));
    EXPECT_EQ(walk().found_line, 1);
    find_statement_end();
    EXPECT_EQ(walk().found_end_line, 3);
}

using Update = ReportModel;

// Each update on its statement, as a table of calls.
TEST_F(Update, Statements)
{
    load("\tprint 'Total' col 5\n\tprint 20'-'\n\tprint x\n\tskip\n");
    ASSERT_TRUE(find_statement(0, item_kind::text));
    // Just the literal is exchanged; the column clause behind it stays.
    EXPECT_TRUE(rewrite_text_literal(walk().found_line, walk().found_col, "Grand total"));
    EXPECT_EQ(line(0), "\tprint 'Grand total' col 5");
    ASSERT_TRUE(find_statement(1, item_kind::text));
    // Fifteen equal characters go back into the short form, because the statement had a repeat
    // literal.
    EXPECT_TRUE(rewrite_text_literal(walk().found_line, walk().found_col, std::string(15, '-')));
    EXPECT_EQ(line(1), "\tprint 15'-'");
    // The text holds a single quote, so the literal changes to double quotes. With both kinds in
    // the text no quote is left to enclose it, and the update is refused.
    EXPECT_TRUE(rewrite_text_literal(0, 0, "it's"));
    EXPECT_EQ(line(0), "\tprint \"it's\" col 5");
    EXPECT_FALSE(rewrite_text_literal(0, 0, "a'b\"c"));
    // The column passed is a canvas column from 0, margin included: 12 - 3 + 1 = 10 and 9 - 3 + 1
    // = 7. An existing clause gets the new number, a missing one is added.
    rpaint().margin = 3;
    EXPECT_TRUE(rewrite_column(2, 1, 12));
    EXPECT_EQ(line(2), "\tprint x in col 10");
    EXPECT_TRUE(rewrite_column(0, 1, 9));
    EXPECT_EQ(line(0), "\tprint \"it's\" col 7");
    // A skip without a number counts as 1, and the 2 is added to it, giving 3.
    EXPECT_TRUE(rewrite_skip_count(3, 1, 2, true));
    EXPECT_EQ(line(3), "\tskip 3");
    EXPECT_FALSE(rewrite_skip_count(2, 1, 2, true));
}

TEST_F(Update, ClausesAndDeletion)
{
    load("\tprint a underline\n\tprint b pic 999 no_new_line\n\tprint 'x' 'y'\n\tprint 'z'\n\tprint q\n");
    EXPECT_TRUE(rewrite_attributes(0, 1, "bold"));
    EXPECT_EQ(line(0), "\tprint a bold");
    EXPECT_TRUE(rewrite_picture(1, 1, "ZZ9.99"));
    EXPECT_EQ(line(1), "\tprint b pic ZZ9.99 no_new_line");
    EXPECT_TRUE(rewrite_picture(1, 1, ""));
    EXPECT_EQ(line(1), "\tprint b no_new_line");
    EXPECT_TRUE(rewrite_attributes(1, 1, "bold"));
    // New clauses go in front of no_new_line, which stays last.
    EXPECT_EQ(line(1), "\tprint b bold no_new_line");
    EXPECT_TRUE(replace_expression(4, 1, "price * qty"));
    EXPECT_EQ(line(4), "\tprint price * qty");
    // The first of two items: PRINT stays with the second; the only item:
    // the whole statement goes.
    EXPECT_TRUE(delete_print_item(2, 1));
    EXPECT_EQ(line(2), "\tprint 'y'");
    // The statement's line goes with it, so the lines below move up by one.
    EXPECT_TRUE(delete_print_item(3, 1));
    EXPECT_EQ(text(), "\tprint a bold\n\tprint b bold no_new_line\n\tprint 'y'\n\tprint price * qty\n");
}

class RoundTrip : public ReportModel {
protected:
    void SetUp() override
    {
        ReportModel::SetUp();
        dir_ = fs::temp_directory_path() / ("rpaint_trip_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // These cases use a real file, because they compare the bytes that write_back_group leaves
        // on disk.
        rpaint().source_path = (dir_ / "r.spl").string();
    }
    void TearDown() override
    {
        fs::remove_all(dir_);
        ReportModel::TearDown();
    }
    void write(const std::string& bytes) { std::ofstream(rpaint().source_path, std::ios::binary) << bytes; }
    std::string read()
    {
        std::ifstream in(rpaint().source_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Parses the source and loads the section of the index.
    void paint(int index)
    {
        // The order matters: the parse needs the scanner, the current index needs the groups found
        // by the parse, and the walk needs the lines loaded for that group.
        install_rpaint_scanner(false);
        reparse_source();
        rpaint().current = index;
        ASSERT_EQ(load_group_lines(), 1);
        rpaint().reporting = 2;
        parse_group_body();
    }
    fs::path dir_;
};

TEST_F(RoundTrip, OnlyTheChangedLineChanges)
{
    // The source mixes what a rewrite could easily lose: a line of over 700 characters, CRLF ends,
    // a tab and double blanks inside a statement, and a last line without an end.
    const std::string comment = "// " + std::string(700, 'c');
    const std::string before = "procedure a\r\n\tprint 'x'\r\nend\r\n";
    const std::string source = before + "procedure b\r\n" + comment + "\r\n\tprint\t'Total'  col 4\r\n\tprint y\r\nend";
    write(source);
    paint(1);
    // Writing back without an edit must give the same bytes.
    EXPECT_EQ(write_back_group(), 1);
    EXPECT_EQ(read(), source);
    paint(1);
    ASSERT_TRUE(find_statement(0, item_kind::expr));
    EXPECT_TRUE(rewrite_column(walk().found_line, walk().found_col, 11));
    // The edit worked on the lines in memory; they are rebuilt before the group is written.
    rebuild_lines();
    EXPECT_EQ(write_back_group(), 1);
    EXPECT_EQ(read(), before + "procedure b\r\n" + comment + "\r\n\tprint\t'Total'  col 4\r\n\tprint y in col 12\r\nend");
}

TEST_F(RoundTrip, AUtf8SourceCountsCharacters)
{
    const std::string source = "procedure b\n\tprint 'caf\xc3\xa9' y\n\t// \xe6\x97\xa5\nend\n";
    write(source);
    // The accented letter is two bytes but one cell. Counted in bytes, y would stand at column 6.
    paint(0);
    // The literal is four cells wide: y stands at column 5 (0-based).
    EXPECT_EQ(kind_of(canvas().cells[0][5]), item_kind::expr);
    ASSERT_TRUE(find_statement(0, item_kind::expr));
    EXPECT_TRUE(rewrite_column(walk().found_line, walk().found_col, 9));
    rebuild_lines();
    EXPECT_EQ(write_back_group(), 1);
    EXPECT_EQ(read(), "procedure b\n\tprint 'caf\xc3\xa9' y in col 10\n\t// \xe6\x97\xa5\nend\n");
    // A line of characters outside the set is not changed.
    paint(0);
    // This is the comment line holding such a character. It passed unharmed above because it was
    // not edited; once changed, the whole write is refused and the file stays as it was.
    rpaint().lines[2].text += " x";
    EXPECT_EQ(write_back_group(), 0);
    EXPECT_EQ(read(), "procedure b\n\tprint 'caf\xc3\xa9' y in col 10\n\t// \xe6\x97\xa5\nend\n");
}

TEST_F(RoundTrip, ASectionOf500LinesIsRefused)
{
    std::string source = "procedure a\n";
    // The heading and 499 prints make exactly 500 lines.
    for (int i = 0; i < 499; ++i) source += "\tprint 'x'\n";
    write(source);
    // The steps of paint are spelled out here, since paint itself expects the load to succeed.
    install_rpaint_scanner(false);
    reparse_source();
    rpaint().current = 0;
    EXPECT_EQ(load_group_lines(), 0);
    EXPECT_EQ(read(), source);
}

}  // namespace
}  // namespace quo::testing
