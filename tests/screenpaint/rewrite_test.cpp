// Statement text rewriting: each routine's result on the block's lines.
#include "base/verbs.h"
#include "screenpaint/rewrite.h"
#include "model_fixture.h"

namespace quo::testing {
namespace {

class Rewrite : public PaintModel {
protected:
    // The block is parsed first, as painting parses it.
    void start(const std::string& text, int16_t kind = block_kind::screen)
    {
        load(text, kind);
        parse_block();
    }
};

TEST_F(Rewrite, ItemTexts)
{
    start("screen s\n\tdisplay 20\"-\" @3,1\n\tdisplay 'Name:' @4,1 \"x\" @5,1\nend_screen\n");
    ASSERT_TRUE(find_statement(0, lookup::text));
    EXPECT_TRUE(replace_item_text(parse().stmt_line, parse().stmt_col, "0123456789"));
    EXPECT_EQ(line_text(1), "\tdisplay 10\"-\" @3,1");
    // A literal keeps its quote unless the text holds it; both are refused.
    ASSERT_TRUE(find_statement(1, lookup::text));
    EXPECT_TRUE(replace_item_text(parse().stmt_line, parse().stmt_col, "it's"));
    EXPECT_EQ(line_text(2), "\tdisplay \"it's\" @4,1 \"x\" @5,1");
    parse().found_code = 0;
    ASSERT_TRUE(find_statement(2, lookup::text));
    EXPECT_FALSE(replace_item_text(parse().stmt_line, parse().stmt_col, "a'b\"c"));
    EXPECT_EQ(line_text(2), "\tdisplay \"it's\" @4,1 \"x\" @5,1");
    EXPECT_TRUE(replace_item_text(parse().stmt_line, parse().stmt_col, "y"));
    EXPECT_EQ(line_text(2), "\tdisplay \"it's\" @4,1 \"y\" @5,1");
}

TEST_F(Rewrite, OptionTexts)
{
    start("menu m\n\toption 'Quit' @3,10 help 'x'\n\t\texit\nend_menu\n", block_kind::menu);
    ASSERT_TRUE(find_statement(0, lookup::option));
    EXPECT_TRUE(replace_item_text(parse().stmt_line, parse().stmt_col, "'Exit'"));
    EXPECT_EQ(line_text(1), "\toption 'Exit' @3,10 help 'x'");
}

TEST_F(Rewrite, PositionsMoveWithTheOrigin)
{
    start("screen s\n\taccept custno @5,20 optional\n\taccept custname @r+1,20\nend_screen\n");
    ASSERT_TRUE(find_statement(0, lookup::accept));
    EXPECT_TRUE(move_statement(parse().stmt_line, parse().stmt_col, 7, 30));
    EXPECT_EQ(line_text(1), "\taccept custno @8,31 optional");
    // A position written as an expression is not rewritten.
    ASSERT_TRUE(find_statement(1, lookup::accept));
    EXPECT_FALSE(move_statement(parse().stmt_line, parse().stmt_col, 7, 30));
    EXPECT_EQ(line_text(2), "\taccept custname @r+1,20");
    start("screen s\n\twindow relative to @2,3\n\taccept custno @5,20\nend_screen\n");
    ASSERT_TRUE(find_statement(0, lookup::accept));
    EXPECT_TRUE(move_statement(parse().stmt_line, parse().stmt_col, 7, 30));
    EXPECT_EQ(line_text(2), "\taccept custno @6,28");
}

TEST_F(Rewrite, Clauses)
{
    start("screen s\n\taccept custno @5,20 help 'h' optional\n\taccept city @6,20\n"
          "\taccept custname @7,20 display 'x' @1,1\nend_screen\n");
    const int line1 = 1;
    ASSERT_TRUE(find_statement(0, lookup::accept));
    EXPECT_TRUE(set_clause(line1, 1, VERB_CODE_HELP, ""));
    EXPECT_EQ(line_text(1), "\taccept custno @5,20 optional");
    EXPECT_TRUE(set_clause(line1, 1, VERB_CODE_OPTIONAL, ""));
    EXPECT_EQ(line_text(1), "\taccept custno @5,20");
    // A clause added after a statement that ends its line takes a line of
    // its own; one followed on its line by the next statement goes before it.
    EXPECT_TRUE(set_clause(2, 1, VERB_CODE_HELP, "'City name'"));
    EXPECT_EQ(line_text(3), "\t\thelp 'City name'");
    EXPECT_TRUE(set_clause(4, 1, VERB_CODE_DEFAULT, "'x'"));
    EXPECT_EQ(line_text(4), "\taccept custname @7,20 default 'x'");
    EXPECT_EQ(line_text(5), "display 'x' @1,1");
    EXPECT_TRUE(set_clause(2, 1, VERB_CODE_PIC, "x(5)"));
    EXPECT_EQ(line_text(2), "\taccept city @6,20 pic x(5)");
    EXPECT_TRUE(set_clause(2, 1, VERB_CODE_HELP, "'Town'"));
    EXPECT_EQ(line_text(3), "\t\thelp 'Town'");
}

TEST_F(Rewrite, AttributeWords)
{
    start("screen s\n\tdisplay 'a' @5,20 dim bold\n\tdisplay 'b' @6,20\nend_screen\n");
    EXPECT_TRUE(set_attribute_clauses(1, 1, attr::bold | attr::underline));
    EXPECT_EQ(line_text(1), "\tdisplay 'a' @5,20 bold underlined");
    EXPECT_TRUE(set_attribute_clauses(2, 1, attr::inverse));
    EXPECT_EQ(line_text(2), "\tdisplay 'b' @6,20 inverse");
    EXPECT_TRUE(set_attribute_clauses(1, 1, 0));
    EXPECT_EQ(line_text(1), "\tdisplay 'a' @5,20");
    EXPECT_EQ(attribute_letters(attr::bold | attr::underline), "BU");
}

TEST_F(Rewrite, DeletingItemsAndStatements)
{
    start("screen s\n\tdisplay 'a' @1,1 'b' @2,2\n\taccept x @3,3\n\t\thelp 'h'\n\t// kept\n\taccept y @4,4\nend_screen\n");
    EXPECT_TRUE(delete_statement_item(1, 1));
    EXPECT_EQ(line_text(1), "\tdisplay 'b' @2,2");
    EXPECT_TRUE(delete_statement_item(2, 1));
    EXPECT_EQ(text(), "screen s\n\tdisplay 'b' @2,2\n\t// kept\n\taccept y @4,4\nend_screen\n");
    EXPECT_TRUE(replace_expression(1, 1, "total"));
    EXPECT_EQ(line_text(1), "\tdisplay total @2,2");
}

TEST_F(Rewrite, ShiftingARectangle)
{
    start("screen s\n\twindow relative to @1,1\n\tdisplay 'a' @3,10 'b' @3,30\n\taccept x @r,12\nend_screen\n");
    // Canvas row 3 (0-based), columns from 11: 'a' and the expression stay.
    EXPECT_TRUE(shift_block_items(3, 11, 3, 131, 0, -12));
    EXPECT_EQ(line_text(1), "\twindow relative to @1,1");
    EXPECT_EQ(line_text(2), "\tdisplay 'a' @3,10 'b' @3,18");
    EXPECT_EQ(line_text(3), "\taccept x @r,12");
    // The window's corners are screen positions: a rectangle that holds
    // the items written at 2,3 leaves the window's corner at 2,3 alone, and
    // moves one that lies inside it on the screen.
    start("screen s\n\twindow @2,3 to @8,40 relative to @2,3\n\taccept x @2,3\nend_screen\n");
    EXPECT_TRUE(shift_block_items(3, 4, 3, 10, 4, 1));
    EXPECT_EQ(line_text(1), "\twindow @2,3 to @8,40 relative to @2,3");
    EXPECT_EQ(line_text(2), "\taccept x @6,4");
    EXPECT_TRUE(shift_block_items(7, 30, 7, 39, 1, 1));
    EXPECT_EQ(line_text(1), "\twindow @2,3 to @9,41 relative to @2,3");
}

TEST_F(Rewrite, UnchangedLinesKeepTheirBytes)
{
    const std::string source = "screen s\r\n\taccept x @5,20\r\n\t// caf\xc3\xa9\r\nend_screen";
    model().lines = split_lines(source, true);
    block_rec b;
    b.name = "s";
    b.start_line = 1;
    b.flags = block_kind::screen;
    model().blocks = {b};
    model().current = 0;
    parse_block();
    ASSERT_TRUE(find_statement(0, lookup::accept));
    EXPECT_TRUE(move_statement(parse().stmt_line, parse().stmt_col, 7, 30));
    EXPECT_EQ(join_lines(model().lines, true), "screen s\r\n\taccept x @8,31\r\n\t// caf\xc3\xa9\r\nend_screen");
    insert_line(4, "x");
    EXPECT_EQ(join_lines(model().lines, true), "screen s\r\n\taccept x @8,31\r\n\t// caf\xc3\xa9\r\nend_screen\r\nx");
}

}  // namespace
}  // namespace quo::testing

#include "screenpaint/commands.h"

namespace quo::testing {
namespace {

TEST_F(Rewrite, HelpAndOptionTextsAreQuotedUnlessWholeExpressions)
{
    start("screen s\nend_screen\n");
    struct row {
        const char* typed;
        const char* written;
    };
    const row rows[] = {
        {"Enter the customer", "'Enter the customer'"},
        {"  \"in quotes\" and more", "\"in quotes\""},
        {"'unclosed", "'unclosed'"},
        {"login_id", "login_id"},
        {"sub_string(login_id, 1, 3)", "sub_string(login_id, 1, 3)"},
        {"login_id and more words", "'login_id and more words'"},
        {"abc'", "'abc'"},
        {"", ""},
    };
    for (const row& r : rows) EXPECT_EQ(quote_text(r.typed, 80), r.written) << r.typed;
    // Cut to the field's room, a quoted text keeps its closing quote.
    EXPECT_EQ(quote_text("Enter the customer", 8), "'Enter'");
    EXPECT_EQ(quote_text(std::string(79, 'h'), 80), "'" + std::string(77, 'h') + "'");
    EXPECT_EQ(line_count(), 2);
}

}  // namespace
}  // namespace quo::testing
