// The WHERE CONDITIONS WIZARD's grid without its screen: where lines
// loaded into cells and written back, the pieces a line is cut into, the
// cell edits' limits; and the where lines checked and stored, and the field
// list the wizards offer.
#include "base/textwin/screen.h"
#include "enquiry/criteria.h"
#include "enquiry/record.h"
#include "enquiry/tables.h"
#include "enquiry/screens.h"
#include "enquiry/wizard_fields.h"
#include "enquiry_fixture.h"

namespace quo::testing {
namespace {

class Criteria : public EnquiryFiles {
protected:
    void SetUp() override
    {
        EnquiryFiles::SetUp();
        messages_state().no_input_mode = 1;  // messages go to the message line
    }
    void TearDown() override
    {
        free_field_names();
        close_criteria_grid();
        reset_message_state();
        EnquiryFiles::TearDown();
    }
    // A field list of numeric fields by name, and an empty grid over it.
    void fields(std::initializer_list<const char*> names)
    {
        free_field_names();
        for (const char* n : names)
            wizard_fields().fields.push_back({n, 'N', true});
        open_criteria_grid();
    }
    static where_lines lines_of(std::initializer_list<std::string> texts)
    {
        where_lines lines;
        size_t i = 0;
        for (const std::string& t : texts)
            lines[i++] = t;
        return lines;
    }
    static std::vector<std::string> written(const where_lines& lines)
    {
        std::vector<std::string> out;
        for (const std::string& l : lines)
            if (!l.empty())
                out.push_back(l);
        return out;
    }
    std::string cell(const std::string& field, int column)
    {
        const auto& f = wizard_fields().fields;
        for (size_t i = 0; i < f.size(); ++i)
            if (f[i].name == field)
                return criteria().cells[i][size_t(column)];
        return "<no row " + field + ">";
    }
    static std::string last_message() { return messages_state().message_copy; }
};

// Where lines into the grid and back: columns are ORs, the cells of a
// column ANDs; a loaded cell has no trailing blank.
TEST_F(Criteria, WhereLinesLoadIntoCellsAndComeBack)
{
    struct {
        std::string where;
        std::vector<std::pair<std::string, int>> cells;  // field and column, then the cell's text
        std::vector<std::string> texts;
        std::vector<std::string> back;
    } cases[] = {
        {"a > 1 and b < 2 or a = 3",
         {{"a", 1}, {"b", 1}, {"a", 2}},
         {"> 1", "< 2", "= 3"},
         {"( ( a > 1 ) AND", "( b < 2 ) ) OR", "( a = 3 )"}},
        {"( a > 1 ) or ( b > 2 )", {{"a", 1}, {"b", 2}}, {"> 1", "> 2"}, {"( a > 1 ) OR", "( b > 2 )"}},
        {"x between 1 and 5", {{"x", 1}}, {"between 1 and 5"}, {"( x between 1 and 5 )"}},
        {"a > 1 and a < 9", {{"a", 1}}, {"> 1[AND]< 9"}, {"( ( a > 1 ) AND", "( a < 9 ) )"}},
        // Quoted texts come back quoted: two characters or more in double
        // quotes, one in single; NOT goes with the relation.
        {"b not like 'A%' or a = 'x'", {{"b", 1}, {"a", 2}}, {"NOT like \"A%\"", "= 'x'"},
         {"( b NOT like \"A%\" ) OR", "( a = 'x' )"}},
        // A name the field list lacks gets a row of its own, in lower case.
        {"ZZ = 1", {{"zz", 1}}, {"= 1"}, {"( zz = 1 )"}},
        // A text on the left keeps its case: only names are lowered.
        {"\"Ab\" = A", {{"\"Ab\"", 1}}, {"= a"}, {"( \"Ab\" = a )"}},
    };
    for (const auto& c : cases) {
        fields({"a", "b", "x"});
        ASSERT_EQ(load_criteria_grid(lines_of({c.where})), 1) << c.where << ": " << last_message();
        for (size_t i = 0; i < c.cells.size(); ++i)
            EXPECT_EQ(cell(c.cells[i].first, c.cells[i].second), c.texts[i]) << c.where;
        where_lines back;
        build_where_from_criteria(back);
        EXPECT_EQ(written(back), c.back) << c.where;
    }
}

TEST_F(Criteria, WhatTheGridCannotHoldIsTooComplex)
{
    for (const std::string where : {"( a > 1 or b > 2 ) and q = 1", "( a > 1", "a", "a > 1 and b",
                                    "a > 1 and ( b > 2 or b < 0 )"}) {
        fields({"a", "b"});
        const where_lines lines = lines_of({where});
        EXPECT_EQ(load_criteria_grid(lines), 0) << where;
        EXPECT_EQ(last_message(), "too complex") << where;
        EXPECT_EQ(wizard_fields().fields.size(), 2u) << where;
        for (const auto& row : criteria().cells)
            for (const std::string& c : row)
                EXPECT_TRUE(c.empty()) << where;
    }
    // Empty lines are an empty grid.
    fields({"a"});
    EXPECT_EQ(load_criteria_grid(where_lines{}), 1);
}

// Cells the relation builder made end with a blank: the blank doubles
// before each closing bracket.
TEST_F(Criteria, BuilderCellsAreWrittenAsLines)
{
    fields({"custno", "custname"});
    criteria().cells[0][1] = "> 100 ";
    criteria().cells[1][1] = "= \"A\" ";
    criteria().cells[0][2] = "< 5 ";
    where_lines lines;
    build_where_from_criteria(lines);
    EXPECT_EQ(written(lines), (std::vector<std::string>{"( ( custno > 100  ) AND", "( custname = \"A\"  ) ) OR",
                                                        "( custno < 5  )"}));
    // Ten conditions need a tenth line: the nine written are closed, and
    // the check of the where screen refuses them.
    fields({"a"});
    for (int column = 1; column <= 9; ++column)
        criteria().cells[0][size_t(column)] = "> " + std::to_string(column);
    criteria().cells[0][9] += "[AND]< 99";
    build_where_from_criteria(lines);
    EXPECT_EQ(last_message(), "Too many criterias.");
    EXPECT_EQ(written(lines).size(), 9u);
    EXPECT_EQ(lines[8], "( ( a > 9 ) AND )");
}

TEST_F(Criteria, LongTextsAreCutAtABreak)
{
    struct {
        std::string text;
        size_t piece;
    } cases[] = {
        {"short", 5},
        // The only AND ends at the 60th character: the piece ends before it.
        {std::string(56, 'a') + " AND " + std::string(19, 'b'), 57},
        // AND inside a word or lower case is no keyword; the last blank is.
        {std::string(50, 'a') + " BRAND and " + std::string(30, 'b'), 61},
        // A keyword at the very start leaves nothing: the blank after it breaks.
        {"SUBSTRING ( custname, 1, 3) " + std::string(60, 'x'), 28},
        // A blank inside quotes is passed over for one outside.
        {"custname = \"" + std::string(30, 'a') + " " + std::string(40, 'b') + "\"", 11},
        // No break at all: two short of the line.
        {std::string(80, 'x'), 68},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cut_line_piece(c.text, 70), c.piece) << c.text;
    }
}

TEST_F(Criteria, CellEditsKeepTheirLimits)
{
    std::string cell = "> 1";
    EXPECT_TRUE(add_cell_condition(cell, "< 9 "));
    EXPECT_EQ(cell, "> 1[AND]< 9 ");
    EXPECT_EQ(split_cell_parts(cell), (std::vector<std::string>{"> 1", "< 9 "}));
    EXPECT_EQ(join_cell_parts({"> 1", "", "= 3"}), "> 1[AND]= 3");
    std::string full(280, 'x');
    EXPECT_FALSE(add_cell_condition(full, "> 12345678"));
    EXPECT_EQ(full, std::string(280, 'x'));
    EXPECT_EQ(last_message(), "Total Criterias is too long");

    // The INPUT VALUE dialog's lines: at most nine of 70.
    std::vector<std::string> lines;
    EXPECT_TRUE(split_criteria_text("= 1 ", lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"= 1 "}));
    std::string many;
    for (int i = 0; i < 20; ++i)
        many += "= " + std::string(40, 'x') + " ";
    EXPECT_FALSE(split_criteria_text(many, lines));
    EXPECT_EQ(last_message(), "Too many criterias.");
    std::string text = "old";
    EXPECT_TRUE(join_criteria_lines({"  = 1  ", "", " AND 2"}, text));
    EXPECT_EQ(text, "= 1 AND 2 ");
    EXPECT_FALSE(join_criteria_lines({std::string(76, 'a'), std::string(76, 'b'), std::string(76, 'c'),
                                       std::string(76, 'd')},
                                      text));
    EXPECT_EQ(text, "= 1 AND 2 ");
    EXPECT_EQ(last_message(), "The criteria is too long.");
}

TEST_F(Criteria, ColumnsAreLaidOutByTheirCells)
{
    fields({"a"});
    criteria_grid& g = criteria();
    g.cells[0][2] = std::string(30, 'x');
    g.cells[0][3] = "> 1[AND]< 9";
    layout_criteria_columns();
    // Name column 25 from 1; criteria from 28, each at least 10 wide.
    EXPECT_EQ(g.start[1], 28);
    EXPECT_EQ(g.start[2], 40);
    EXPECT_EQ(g.width[3], 10);
    EXPECT_EQ(g.last, 2);
    EXPECT_EQ(cell_shown_text("> 100[AND]< 900000", 10), "> 100[..");
    // A current column out of view comes back first.
    g.current = 7;
    layout_criteria_columns();
    EXPECT_EQ(g.first, 7);
    EXPECT_EQ(g.start[7], 28);
}

TEST_F(Criteria, WhereLinesAreCheckedAndStored)
{
    read(file("w.enq", "select custno from customer\nwhere custno > 1\n"));
    where_lines lines = lines_of({"", "custno > 2", "", "and custname = \"A\""});
    EXPECT_EQ(check_where_lines(lines), 1);
    EXPECT_EQ(written(lines), (std::vector<std::string>{"custno > 2", "and custname = \"A\""}));
    EXPECT_EQ(lines[0], "custno > 2");
    // A misspelt word: the reader's message, the lines as they were.
    where_lines bad = lines_of({"", "custno > 2 adn custname = \"A\""});
    EXPECT_EQ(check_where_lines(bad), -1);
    EXPECT_EQ(last_message(), "Unknown text after query - adn");
    EXPECT_EQ(store_where_lines(bad), -1);
    EXPECT_EQ(bad[1], "custno > 2 adn custname = \"A\"");
    EXPECT_EQ(last_message(), "Errors found in expression");
    EXPECT_EQ(enquiry().where_lines->text, "custno > 1 ");
    EXPECT_EQ(store_where_lines(lines), 0);
    EXPECT_EQ(count_of(enquiry().where_lines), 2);
    EXPECT_EQ(enquiry().where_lines->next->text, "and custname = \"A\"");
    // All lines empty: no where clause.
    where_lines none;
    EXPECT_EQ(store_where_lines(none), 0);
    EXPECT_EQ(enquiry().where_lines, nullptr);
}

// A where clause of more lines than the screen's nine is packed into them
// and stored back whole: no condition is lost by opening the screen.
TEST_F(Criteria, ALongWhereClauseKeepsEveryCondition)
{
    std::string where;
    for (int i = 1; i <= 12; ++i)
        where += "custno > " + std::to_string(i) + (i < 12 ? " and\n" : "\n");
    read(file("long.enq", "select custno from customer\nwhere " + where));
    auto clause = [] {
        std::string text;
        for (const text_line* l = enquiry().where_lines; l; l = l->next)
            text += l->text;
        return text;
    };
    const std::string before = clause();
    ASSERT_GT(count_of(enquiry().where_lines), where_line_count);
    where_lines lines;
    load_where_lines(lines);
    std::string shown;
    for (const std::string& l : lines) {
        EXPECT_LE(l.size(), where_line_stored) << l;
        shown += l;
    }
    EXPECT_EQ(shown, before);
    EXPECT_EQ(store_where_lines(lines), 0);
    EXPECT_EQ(clause(), before);
    // A long literal read from the file is a line of its own, stored whole:
    // cut, its quotes would not close.
    const std::string literal = "custname = \"" + std::string(120, 'a') + "\" ";
    read(file("wide.enq", "select custno from customer\nwhere " + literal + "\n"));
    load_where_lines(lines);
    EXPECT_EQ(store_where_lines(lines), 0);
    EXPECT_EQ(clause(), literal);
}

// The field list: qualified by the query name when a selected field is
// qualified, an array of a select once with its count; the selected first.
TEST_F(Criteria, TheFieldListNamesWhatConditionsMayUse)
{
    struct {
        const char* enquiry;
        std::vector<std::string> first;
    } cases[] = {
        {"select custno, phones from customer\n", {"custno", "phones[3]", "custname", "balance", "secret"}},
        {"select c1.custno, c2.custname from c1 = customer, c2 = customer\n",
         {"c1.custno", "c2.custname", "c1.custname", "c1.balance"}},
        {"select customer.custno from customer\n", {"customer.custno", "customer.custname"}},
        {"update customer set balance = 1\n", {"balance", "custno", "custname", "phones[1]", "phones[2]"}},
    };
    for (const auto& c : cases) {
        read(file("f.enq", c.enquiry));
        open_enquiry_dictionaries();
        build_object_table();
        close_dictionaries();
        build_wizard_fields();
        std::vector<std::string> names;
        for (const wizard_field& f : wizard_fields().fields)
            names.push_back(f.name);
        names.resize(std::min(names.size(), c.first.size()));
        EXPECT_EQ(names, c.first) << c.enquiry;
        free_object_tables();
    }
    // A calculation for a target of an update names the target's fields,
    // each element of an array with its index.
    read(file("t.enq", "update customer set balance = 1\n"));
    open_enquiry_dictionaries();
    build_object_table();
    close_dictionaries();
    build_target_fields();
    std::vector<std::string> names;
    for (const wizard_field& f : wizard_fields().fields)
        names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"custno", "custname", "balance", "phones[1]", "phones[2]",
                                               "phones[3]", "secret"}));
    free_object_tables();
}

}  // namespace
}  // namespace quo::testing
