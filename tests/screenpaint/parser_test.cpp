// The block parse, the statement lookup, the fields defined in code and the
// expression analysis.
#include "base/verbs.h"
#include "model_fixture.h"

namespace quo::testing {
namespace {

// Parses small blocks of source held in the model and checks what they leave behind: item tables,
// the cell map, clause values, field definitions and expression types. load() makes a text the
// current block, parse_block() fills the tables, and find_statement() goes back to one item's
// statement. The results stay in shared states such as clauses(), parse() and expr_analysis(), so
// each must be read before the next lookup or analysis overwrites it. Errors reach the fixture's
// list through the diagnostics hook.
class Parser : public PaintModel {
protected:
    void SetUp() override
    {
        PaintModel::SetUp();
        // Set after the base SetUp, so that the resets there cannot undo the hook.
        record_errors();
    }
    void define(const char* name, uint16_t type, char kind)
    {
        field_def f;
        f.name = name;
        f.type = type;
        f.kind = kind;
        // The field goes straight into the table that a parse would fill, so an expression can be
        // analysed without a block around it.
        model().code_fields.push_back(f);
    }
    // The analysis of an expression.
    expr_analysis_state& analyse(const std::string& text)
    {
        // Just the lines are replaced; fields added by define() stay for the next expression.
        model().lines = split_lines(text + "\n", false);
        rewind_lines();
        // analyse_expr adds to the text it finds, so the last expression's text has to go first.
        expr_analysis().text[0] = 0;
        analyse_expr(1);
        return expr_analysis();
    }
};

const char* const block_text =
    "field qty pic 9(5)\n"
    "field price pic 9(7)v99\n"
    "screen s\n"
    "\twindow relative to @2,3\n"
    "\tbefore\n"
    "\tdisplay 'Name:' @3,2\n"
    "\tdisplay 20'-' @4,1\n"
    "\tdetail\n"
    "\taccept custno @5,20 prompt \"Customer\"\n"
    "\taccept city @6,20 prompt \"City\" @6,2\n"
    "\taccept nowhere\n"
    "\taccept custname @7,20 pic x(10) bold help 'a' help 'b'\n"
    "\t\tallowed 1 2 5 to 9 look_up not in customers key is cust_no on index 2\n"
    "\tdisplay qty * price @8,10 'Total' @9,1\n"
    "\tbox @1,1 to @10,40\n"
    "\tif qty > 1\n"
    "\t\tdisplay 'in if' @11,1\n"
    "\tend_if\n"
    "\tconfirm\n"
    "\t\t@20,50 prompt \"OK?\" default yes\n"
    "\tend_confirm\n"
    "\taccept after_confirm @12,9\n"
    "end_screen\n";

TEST_F(Parser, ABlockFillsTheItemTablesAndTheCanvas)
{
    load(block_text);
    parse().reporting = 1;
    // One error (the accept without a position): paint anyway is asked; no
    // window, so the answer is "no" unless the parse reported none.
    parse_block();
    paint_model& m = model();
    // Fatal, because the next checks read the first entry.
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("Row/Column coordinates are mandatory"), std::string::npos) << errors()[0];
    EXPECT_NE(errors()[0].find("line 11: ERROR  Row/Column coordinates are mandatory - 'nowhere'"), std::string::npos) << errors()[0];
    // Name, the dashes, Total and the text inside the if: a condition does not keep an item off
    // the canvas.
    ASSERT_EQ(m.texts.size(), 4u);
    EXPECT_EQ(m.texts[0].text, "Name:");
    EXPECT_EQ(m.texts[0].flags, item_flag::before | item_flag::single_quote);
    // The form 20'-' is stored written out, and the repeated flag keeps the way it was given.
    EXPECT_EQ(m.texts[1].text, std::string(20, '-'));
    EXPECT_EQ(m.texts[1].flags, item_flag::before | item_flag::repeated | item_flag::single_quote);
    EXPECT_EQ(m.texts[2].text, "Total");
    EXPECT_EQ(m.texts[2].seq, 1);
    EXPECT_EQ(m.texts[3].text, "in if");
    // Five accepts give three entries: the one without a position and the one after end_confirm
    // are left out.
    ASSERT_EQ(m.accepts.size(), 3u);
    EXPECT_EQ(m.accepts[0].name, "custno");
    EXPECT_EQ(m.accepts[2].name, "custname");
    EXPECT_EQ(m.accepts[2].seq, 3);  // the accept without a position is not counted
    // Its width is the field's: a picture does not change it.
    EXPECT_EQ(m.accepts[2].width, 1);
    EXPECT_EQ(m.accepts[2].kind, 'A');
    EXPECT_EQ(m.accepts[2].attributes, attr::bold);
    // The prompt before the field, with the origin 2,3.
    const cell_map_state& c = cells();
    // Row 5 plus the origin's 2, less 1 for a map that counts from 0, is 6; column 20 + 3 - 1 is
    // 22. The prompt takes that place, and its eight letters push the field to column 30.
    EXPECT_EQ(c.paint_map[6][22], kind::prompt | 0);
    EXPECT_EQ(c.paint_map[6][30], kind::field | 0);
    // A prompt with its own position.
    EXPECT_EQ(c.paint_map[7][4], kind::prompt | 1);
    // With the prompt placed elsewhere, the field keeps its own column, 22.
    EXPECT_EQ(c.paint_map[7][22], kind::field | 1);
    ASSERT_EQ(m.displays.size(), 1u);
    EXPECT_EQ(m.displays[0].text, "qty * price ");
    EXPECT_EQ(m.displays[0].type, 0x4502);
    EXPECT_EQ(m.displays[0].width, 12);
    ASSERT_EQ(m.boxes.size(), 1u);
    // The table keeps the row as written; the origin is added in the map, where the corner @1,1
    // lands at 2,3.
    EXPECT_EQ(m.boxes[0].bottom, 10);
    EXPECT_EQ(c.paint_map[2][3], kind::box | 0);
    EXPECT_EQ(m.confirm.prompt, "OK?");
    EXPECT_EQ(m.confirm.default_letter, 'Y');
    // The confirm is not moved by the window's origin: @20,50 becomes 19,49 just by counting from
    // 0.
    EXPECT_EQ(c.paint_map[19][49], kind::confirm);
}

TEST_F(Parser, TheLastClauseValuesDescribeTheStatement)
{
    load(block_text);
    parse_block();
    // The number is the item's place in its table, counted from 0, so accept 2 is custname.
    ASSERT_EQ(find_statement(2, lookup::accept), 1);
    const clause_state& c = clauses();
    // Repeated help clauses are joined with their quotes and nothing between them.
    EXPECT_EQ(c.help, "'a''b'");
    EXPECT_EQ(c.allowed, "1 2 5 to 9 ");
    EXPECT_EQ(c.lookup, "not in customers key is cust_no  on index 2");
    EXPECT_EQ(parse().stmt_line, 11);
    EXPECT_EQ(parse().stmt_col, 1);
    // The statement lookup finds each kind at its own statement.
    ASSERT_EQ(find_statement(2, lookup::text), 1);
    EXPECT_EQ(parse().stmt_line, 13);
    // For a second item in one statement the column is the item's own: the quote of 'Total' is
    // character 27 of the line, with the tab as character 0.
    EXPECT_EQ(parse().stmt_col, 27);
    ASSERT_EQ(find_statement(1, lookup::text), 1);
    EXPECT_EQ(parse().stmt_line, 6);
    ASSERT_EQ(find_statement(0, lookup::box), 1);
    EXPECT_EQ(parse().stmt_line, 14);
    // A number past the end of the table gives 0.
    EXPECT_EQ(find_statement(7, lookup::accept), 0);
}

TEST_F(Parser, LevelsAndTheErrorLimit)
{
    load("screen s\n\tend_if\n\tdisplay 'x' @1,1\nend_screen\n");
    parse().reporting = 1;
    parse_block();
    // An end_if without its if is no error, and the display after it is still taken.
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(model().texts.size(), 1u);
    // The 41st error of one parse ends it: the block is refused.
    std::string many = "screen s\n";
    for (int i = 0; i < 45; ++i) many += "\taccept f" + std::to_string(i) + "\n";
    many += "\tdisplay 'late' @1,1\nend_screen\n";
    load(many);
    parse().reporting = 2;
    EXPECT_EQ(parse_block(), 0);
    // The 45 accepts lack positions, but 40 messages are written and the parse ends before it
    // reaches 'late'.
    EXPECT_EQ(errors().size(), 40u);
    // load() does not empty this table, which still held the first block's 'x', so the refused
    // parse must have done it.
    EXPECT_TRUE(model().texts.empty());
}

TEST_F(Parser, FieldsDefinedInCode)
{
    load("field a pic x(10), b type date, c type numeric occurs 5, d like a occurs 2\n"
         "field e occurs 0\n"
         "screen s\n\tlocal field a pic 9(3)\nend_screen\n");
    parse_block();
    const std::vector<field_def>& f = model().code_fields;
    // The field with occurs 0 gets no entry, and the local one goes to its block instead.
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0].type, 10);
    EXPECT_EQ(f[0].kind, 'A');
    EXPECT_EQ(f[1].type, 0x40C0);
    EXPECT_EQ(f[2].type, 0x45C4);
    EXPECT_EQ(f[2].occurs, 5);
    // "like a" takes the type of a, while the occurs is the field's own.
    EXPECT_EQ(f[3].type, 10);
    EXPECT_EQ(f[3].occurs, 2);
    ASSERT_EQ(current_block().local_fields.size(), 1u);
    // The local field hides the global one.
    EXPECT_EQ(find_field_def("a"), 1);
    EXPECT_TRUE(clauses().found_locally);
    EXPECT_EQ(clauses().type, 0x1060);  // the type a picture of three digits gives
    EXPECT_EQ(find_field_def("nowhere"), 0);
    // An unknown name still leaves a numeric type to go on with; the flag below tells it from a
    // real field.
    EXPECT_EQ(clauses().type, 0x4020);
    EXPECT_TRUE(clauses().item_flags & item_flag::unknown);
}

TEST_F(Parser, ExpressionTypes)
{
    define("qty", 0x40A0, 'N');
    define("price", 0x40E2, 'N');
    define("ta", 10, 'A');
    define("tb", 12, 'A');
    define("tn", 30, 'A');
    define("f31", 0x4061, 'N');
    // The function's arguments count among the expression's terms; its
    // result shows in the digits, decimals, text length and kind.
    struct row {
        const char* text;
        uint16_t type;
        char kind;
        int terms, digits, decimals, length;
    };
    // A field alone keeps its type, but a calculated number gets the 0x400 sign bit and one more
    // digit. For qty * price the 7 digits become 8 << 5, which with 2 decimals makes 0x4502.
    const row rows[] = {
        {"qty * price", 0x4502, 'N', 3, 7, 2, 0},
        {"price", 0x40E2, 'N', 1, 7, 2, 0},
        {"'Total'", 5, 'A', 0, 0, 0, 5},
        {"sub_string(tn, 1, 5)", 40, 'A', 4, 0, 0, 40},
        {"idx(3, ta, tb)", 0x4440, 'A', 4, 1, 0, 0},
        {"add_month(ta, tb)", 12, 'A', 3, 0, 0, 12},
        {"add_month(f31)", 0x4481, 'N', 2, 3, 1, 0},
        {"- qty", 0x44C0, 'N', 2, 5, 0, 0},
        {"(qty + 1) * 2", 0x44C0, 'N', 6, 5, 0, 0},
        {"today", 0x40A0, 'D', 1, 5, 0, 0},
    };
    for (const row& r : rows) {
        const expr_analysis_state& e = analyse(r.text);
        // Takes no argument because it reads the shared analysis, so it must follow analyse().
        EXPECT_EQ(expr_type_word(), r.type) << r.text;
        EXPECT_EQ(e.kind, r.kind) << r.text;
        EXPECT_EQ(e.term_count, r.terms) << r.text;
        EXPECT_EQ(e.digits, r.digits) << r.text;
        EXPECT_EQ(e.decimals, r.decimals) << r.text;
        EXPECT_EQ(e.text_length, r.length) << r.text;
    }
    analyse("sub_string(tn, 1, 5) accept");
    // The commas between arguments are dropped and the parentheses kept; the word after the
    // expression is left unread.
    EXPECT_STREQ(expr_analysis().text, "sub_string (tn 1 5 )");
    EXPECT_EQ(read_token(), VERB_CODE_ACCEPT);
    // A missing parenthesis ends the analysis while errors are reported.
    parse().reporting = 1;
    analyse("(qty + 1");
    EXPECT_EQ(errors().size(), 1u);
}

TEST_F(Parser, Coordinates)
{
    struct row {
        const char* text;
        int result, row, col;
    };
    // A bad row does not stop the column from being read: "5.5,20" fails with row 0 but column 20.
    // A name in place of a number is accepted and gives 1.
    const row rows[] = {{"5,20", 1, 5, 20}, {"5.5,20", 0, 0, 20}, {"line_no,20", 1, 1, 20}, {"'a', 3", 0, 0, 3}};
    for (const row& r : rows) {
        load(std::string(r.text) + "\n");
        rewind_lines();
        // Cleared so that values from the row before cannot pass for this one's.
        clauses().row = clauses().col = 0;
        EXPECT_EQ(parse_coordinates(), r.result) << r.text;
        EXPECT_EQ(clauses().row, r.row) << r.text;
        EXPECT_EQ(clauses().col, r.col) << r.text;
    }
}

TEST_F(Parser, Pictures)
{
    struct row {
        uint16_t type;
        int kind;
        const char* plain;
        const char* expanded;
    };
    const row rows[] = {
        {0x44A2, 'N', "S9(5)V9(2)", "S99999.99"},
        {8, 'A', "x(8)", "xxxxxxxx"},
        {0x40C0, 'D', "DD-MMM-YYYY", "DD-MMM-YYYY"},
        {0, 'A', "", ""},
    };
    for (const row& r : rows) {
        // default_picture also looks at the clause's picture, as the unclosed "x(5" below shows by
        // giving "?". Emptied, it leaves the type and kind to decide.
        clauses().picture.clear();
        EXPECT_EQ(default_picture(r.type, r.kind, false), r.plain);
        EXPECT_EQ(default_picture(r.type, r.kind, true), r.expanded);
    }
    clauses().picture = "x(5";
    EXPECT_EQ(default_picture(5, 'A', false), "?");
    EXPECT_EQ(expand_picture("9(3).9(2)"), "999.99");
    EXPECT_EQ(expand_picture("x(3)-x(2)"), "xxx-xx");
    // The v stays here, whereas the expanded default picture above writes its V as a point.
    EXPECT_EQ(expand_picture("99v9"), "99v9");
    // Takes positions counted from 0 and writes them counted from 1.
    EXPECT_EQ(coordinate_text(4, 9), "@5,10");
}

}  // namespace
}  // namespace quo::testing
