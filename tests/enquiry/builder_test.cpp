// The expression builder by tables of scripted choices: a chooser that
// answers each question with the next answer of the table and fails the
// test when a menu offers no such item; what the builders write, what they
// refuse, and Go Back.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <sstream>

#include "base/messages.h"
#include "enquiry/builder.h"
#include "enquiry/generator.h"
#include "enquiry/message_numbers.h"
#include "enquiry/wizard_fields.h"

namespace quo::testing {
namespace {

using namespace builder_id;

// The menu items by the names the tables use.
const std::map<std::string, int>& item_names()
{
    static const std::map<std::string, int> names{
        {"field", field},          {"relationship", relationship}, {"literal", literal},     {"not", negation},
        {"like", like},            {"between", between},           {"function", function},  {"expression", expression},
        {"<", less},               {"<=", less_equal},             {">", greater},          {">=", greater_equal},
        {"=", equal},              {"!=", not_equal},              {"input", input},        {"in", in},
        {"abs", abs},              {"substring", substring},       {"concat", concat},      {"back", go_back},
        {"cancel", cancel},        {")", right_bracket},           {"(", left_bracket},     {"operator", operation},
        {"negative", negative},    {"value-field", value_field},   {"value-function", value_function},
        {"value-literal", value_literal}, {"/", divide},           {"*", multiply},         {"+", plus},
        {"-", minus},              {"%", remainder},               {"end", expression_end}, {"value-abs", value_abs},
    };
    return names;
}

// Answers: "menu NAME", "field NAME" / "field back" / "field cancel",
// "literal TEXT" / "literal escape", "input PROMPT|HELP|CASE|JUSTIFY" /
// "input escape", "button N" / "button escape", "source NAME", "type X".
class scripted_chooser : public builder_chooser {
public:
    explicit scripted_chooser(std::vector<std::string> answers) : answers_(answers.begin(), answers.end()) {}

    std::vector<int> messages;
    bool strict = true;          // an item a menu does not offer fails the test
    std::vector<std::string> refused;  // else it is kept here
    std::vector<input_fields> input_defaults;  // what each INPUT VALUE dialog started from
    std::vector<std::string> literal_defaults;
    int open_builders = 0;
    int result_lines_used = 0;

    bool open_builder(builder_state&) override
    {
        ++open_builders;
        return true;
    }
    void show_result(builder_state& s) override
    {
        // The RESULT never holds a line longer than its box but for a dialog's text.
        for (const std::string& l : s.result)
            EXPECT_LE(l.size(), 300u);
        result_lines_used = std::max(result_lines_used, s.line + 1);
    }
    void close_builder(builder_state&) override { --open_builders; }

    int choose_item(builder_state&, int menu, const std::vector<int>& items) override
    {
        const std::string a = next("menu");
        if (a.empty())
            return go_back;
        const auto named = item_names().find(a);
        if (named == item_names().end()) {
            ADD_FAILURE() << "no item named " << a;
            return go_back;
        }
        if (named->second == go_back || named->second == cancel)
            return named->second;
        if (std::find(items.begin(), items.end(), named->second) == items.end()) {
            if (strict)
                ADD_FAILURE() << "menu " << menu << " does not offer " << a;
            refused.push_back(a);
            return go_back;
        }
        return named->second;
    }
    int choose_field(const std::vector<int>& offered, bool, int& row) override
    {
        const std::string a = next("field");
        if (a.empty() || a == "back")
            return 2;
        if (a == "cancel")
            return 3;
        for (int i : offered)
            if (wizard_fields().fields[size_t(i)].name == a) {
                row = i;
                return 1;
            }
        ADD_FAILURE() << "field " << a << " is not offered";
        return 2;
    }
    bool enter_literal(literal_place, dialog_view*, const std::string& initial, std::string& text) override
    {
        literal_defaults.push_back(initial);
        const std::string a = next("literal");
        if (a == "escape" || (a.empty() && answers_.empty()))
            return false;
        text = a;
        return true;
    }
    bool enter_input_fields(input_fields& f, bool) override
    {
        input_defaults.push_back(f);
        const std::string a = next("input");
        if (a.empty() || a == "escape")
            return false;
        std::stringstream parts(a);
        std::getline(parts, f.prompt, '|');
        std::getline(parts, f.help, '|');
        std::getline(parts, f.case_letter, '|');
        std::getline(parts, f.justify, '|');
        return true;
    }
    bool open_dialog(dialog_view&) override { return true; }
    int choose_dialog_button(dialog_view&) override
    {
        const std::string a = next("button");
        return a.empty() || a == "escape" ? -1 : std::stoi(a);
    }
    void close_dialog(dialog_view&) override {}
    int choose_part_source(dialog_view&, int, const std::vector<int>& items) override
    {
        const std::string a = next("source");
        const auto named = item_names().find(a);
        if (named == item_names().end() || std::find(items.begin(), items.end(), named->second) == items.end())
            return go_back;
        return named->second;
    }
    char choose_expression_type() override
    {
        const std::string a = next("type");
        return a.empty() ? 0 : a[0];
    }
    void message(int number, bool) override { messages.push_back(number); }

    bool used_up() const { return answers_.empty(); }

private:
    // The next answer, which must be of the kind asked; "" when none is left.
    std::string next(const std::string& kind)
    {
        if (answers_.empty())
            return "";
        const std::string a = answers_.front();
        if (a.compare(0, kind.size() + 1, kind + " ") != 0 && a != kind) {
            ADD_FAILURE() << "asked for a " << kind << ", the table has " << a;
            return "";
        }
        answers_.pop_front();
        return a.size() > kind.size() ? a.substr(kind.size() + 1) : "";
    }
    std::deque<std::string> answers_;
};

class Builder : public ::testing::Test {
protected:
    void SetUp() override
    {
        use_enquiry_messages();
        // Numeric custno, qty and price, text custname.
        wizard_fields().fields = {{"custno", 'N', true}, {"custname", 'A', true}, {"qty", 'N', false},
                                  {"price", 'N', false}};
    }
    void TearDown() override
    {
        free_field_names();
        reset_messages();
    }
    static int row_of(const std::string& name)
    {
        const auto& f = wizard_fields().fields;
        for (size_t i = 0; i < f.size(); ++i)
            if (f[i].name == name)
                return int(i);
        return -1;
    }
};

TEST_F(Builder, RelationsOfACriteriaCell)
{
    struct {
        const char* field;
        std::vector<std::string> answers;
        const char* relation;
    } cases[] = {
        {"custno", {"menu relationship", "menu >", "menu literal", "literal 100"}, "> 100 "},
        // The And of a Between comes by itself.
        {"custno", {"menu between", "menu literal", "literal 1", "menu literal", "literal 5"}, "BETWEEN 1 AND 5 "},
        {"custname", {"menu like", "menu literal", "literal A%"}, "LIKE \"A%\" "},
        {"custname", {"menu not", "menu like", "menu field", "field custname"}, "NOT LIKE custname "},
        // Each IN value is made by a builder of its own.
        {"custno",
         {"menu in", "button 18", "menu literal", "literal 1", "button 18", "menu literal", "literal 2", "button 6"},
         "IN { 1 , 2  } "},
        {"custno", {"menu relationship", "menu =", "menu input", "input Custno|||"},
         "= INPUT NUMERIC prompt is \"Custno\" "},
        {"custname", {"menu relationship", "menu !=", "menu input", "input Name|Type a name|u|5"},
         "!= INPUT ALPHA uppercase right-justify 5 help is \"Type a name\" prompt is \"Name\" "},
        // An expression as the value, with brackets.
        {"custno",
         {"menu relationship", "menu <=", "menu expression", "menu (", "menu value-field", "field qty", "menu operator",
          "menu +", "menu value-literal", "literal 1", "menu )", "menu operator", "menu *", "menu value-field",
          "field price", "menu end"},
         "<= ( qty + 1 ) * price "},
    };
    for (const auto& c : cases) {
        scripted_chooser ui(c.answers);
        EXPECT_EQ(run_relation_builder(ui, row_of(c.field)), c.relation) << c.relation;
        EXPECT_TRUE(ui.used_up()) << c.relation;
        EXPECT_EQ(ui.open_builders, 0) << c.relation;
    }
}

TEST_F(Builder, CalculationsOfTheCalculationWizard)
{
    struct {
        char type;
        std::vector<std::string> answers;
        const char* expression;
        char chosen;
    } cases[] = {
        {'N',
         {"menu expression", "menu value-field", "field qty", "menu operator", "menu *", "menu value-field",
          "field price", "menu end"},
         "qty * price ", 'N'},
        // A field in the first menu is the whole calculation.
        {'N', {"menu field", "field qty"}, "qty ", 'N'},
        {'N', {"menu function", "menu abs", "button 1", "field qty"}, "ABS ( qty ) ", 'N'},
        {'A',
         {"menu function", "menu substring", "button 15", "source field", "field custname", "button 16",
          "source literal", "literal 1", "button 17", "source literal", "literal 3", "button 6"},
         "SUBSTRING ( custname, 1, 3) ", 'A'},
        {'A',
         {"menu function", "menu concat", "button 15", "menu field", "field custname", "button 15", "menu literal",
          "literal x", "button 6"},
         "CONCAT ( custname , \"x\"  ) ", 'A'},
        // No type given: it is asked.
        {0, {"type N", "menu literal", "literal 7"}, "7 ", 'N'},
    };
    for (const auto& c : cases) {
        scripted_chooser ui(c.answers);
        std::string expression;
        char type = c.type;
        EXPECT_EQ(run_calculation_wizard(ui, expression, type), 1) << c.expression;
        EXPECT_EQ(expression, c.expression);
        EXPECT_EQ(type, c.chosen) << c.expression;
        EXPECT_TRUE(ui.used_up()) << c.expression;
    }
}

TEST_F(Builder, LiteralsAreCheckedByTheType)
{
    struct {
        char type;
        std::vector<std::string> answers;
        const char* expression;
        std::vector<int> messages;
    } cases[] = {
        {'N', {"menu literal", "literal 1.5", "literal -", "literal +12"}, "+12 ", {ENQ_ENTER_NUMERIC, ENQ_ENTER_NUMERIC}},
        {'A', {"menu literal", "literal ABC"}, "\"ABC\" ", {}},
        // An empty text, typed or in quotes, is asked for again.
        {'A', {"menu literal", "literal  ", "literal \"\"", "literal x"}, "\"x\" ", {ENQ_ENTER_TEXT, ENQ_ENTER_TEXT}},
        {'N', {"menu literal", "literal ", "literal 7"}, "7 ", {ENQ_ENTER_NUMERIC}},
        {'A', {"menu literal", "literal 'it'"}, "'it' ", {}},
        {'A', {"menu literal", "literal say \"hi\""}, "'say \"hi\"' ", {}},
        // Both kinds of quote cannot be written: asked again.
        {'A', {"menu literal", "literal it's \"x\"", "literal its"}, "\"its\" ", {ENQ_BOTH_QUOTES}},
        {'A',
         {"menu function", "menu substring", "button 15", "source literal", "literal it's \"x\"", "literal abc",
          "button 16", "source literal", "literal 1", "button 17", "source literal", "literal 2", "button 6"},
         "SUBSTRING ( \"abc\", 1, 2) ", {ENQ_BOTH_QUOTES, ENQ_NUMERIC_OR_EXPRESSION, ENQ_NUMERIC_OR_EXPRESSION}},
        {'A',
         {"menu function", "menu substring", "button 15", "source literal", "literal ''", "literal abc", "button 16",
          "source literal", "literal 1", "button 17", "source literal", "literal 2", "button 6"},
         "SUBSTRING ( \"abc\", 1, 2) ", {ENQ_ENTER_TEXT, ENQ_NUMERIC_OR_EXPRESSION, ENQ_NUMERIC_OR_EXPRESSION}},
        {'D', {"menu literal", "literal 32/13/2024", "literal 15/03/2024"}, "15/03/2024 ", {ENQ_ENTER_DATE}},
        {'T', {"menu literal", "literal 25:99", "literal 10:30"}, "10:30 ", {ENQ_ENTER_TIME}},
    };
    for (const auto& c : cases) {
        scripted_chooser ui(c.answers);
        std::string expression;
        char type = c.type;
        run_calculation_wizard(ui, expression, type);
        EXPECT_EQ(expression, c.expression);
        EXPECT_EQ(ui.messages, c.messages) << c.expression;
    }
    EXPECT_TRUE(is_whole_number(" +12 "));
    for (const char* refused : {"1.5", "-", "+", "", "1 2", "x1"})
        EXPECT_FALSE(is_whole_number(refused)) << refused;
}

TEST_F(Builder, RefusalsAndLimits)
{
    // Sixteen lines of RESULT: "no more space" ends it with what it has,
    // which is then more than 288 characters: "Criteria is too long", nothing.
    std::vector<std::string> answers{"menu expression"};
    for (int i = 0; i < 60; ++i) {
        answers.push_back("menu value-field");
        answers.push_back("field custname");
        answers.push_back("menu operator");
        answers.push_back("menu +");
    }
    scripted_chooser full(answers);
    std::string expression;
    char type = 'N';
    wizard_fields().fields[1].type = 0;  // offered to a numeric expression
    EXPECT_EQ(run_calculation_wizard(full, expression, type), 0);
    EXPECT_EQ(expression, "");
    EXPECT_EQ(full.messages, (std::vector<int>{ENQ_NO_MORE_SPACE, ENQ_CRITERIA_TOO_LONG}));

    // The 300th token: "no more space" with room left in the RESULT.
    wizard_fields().fields.push_back({"q", 'N', false});
    std::vector<std::string> tokens{"menu expression"};
    for (int i = 0; i < 99; ++i)
        for (const char* a : {"menu value-field", "field q", "menu operator", "menu +"})
            tokens.push_back(a);
    tokens.push_back("menu value-field");
    scripted_chooser room(tokens);
    EXPECT_EQ(run_calculation_wizard(room, expression, type), 0);
    EXPECT_TRUE(room.used_up());
    EXPECT_LT(room.result_lines_used, result_lines);
    EXPECT_EQ(room.messages, (std::vector<int>{ENQ_NO_MORE_SPACE, ENQ_CRITERIA_TOO_LONG}));
    wizard_fields().fields.pop_back();

    struct {
        char type;
        std::vector<std::string> answers;
        std::vector<int> messages;
    } cases[] = {
        {'A', {"menu function", "menu substring", "button 15", "source field", "field custname", "button 6",
               "button escape"},
         {ENQ_FINISH_ALL_ENTRIES}},
        {'A', {"menu function", "menu concat", "button 6", "button escape"}, {ENQ_SELECT_STRING}},
        {'A', {"menu input", "input |||", "input escape"}, {ENQ_ENTER_PROMPT}},
        // Go Back or Escape in the first menu: no result.
        {'N', {"menu back"}, {}},
        {'N', {"menu cancel"}, {}},
    };
    for (const auto& c : cases) {
        scripted_chooser ui(c.answers);
        char t = c.type;
        EXPECT_EQ(run_calculation_wizard(ui, expression, t), 0) << c.answers[1];
        EXPECT_EQ(expression, "");
        EXPECT_EQ(ui.messages, c.messages) << c.answers[1];
        EXPECT_TRUE(ui.used_up()) << c.answers[1];
    }
    // An IN list without a value, then Escape.
    scripted_chooser empty_in({"menu in", "button 6", "button escape", "menu back"});
    EXPECT_EQ(run_relation_builder(empty_in, 0), "");
    EXPECT_EQ(empty_in.messages, (std::vector<int>{ENQ_SELECT_VALUE}));
    // A case or a length that cannot be is said so and dropped.
    scripted_chooser input({"menu input", "input p|h|x|0"});
    type = 'A';
    EXPECT_EQ(run_calculation_wizard(input, expression, type), 1);
    EXPECT_EQ(expression, "INPUT ALPHA help is \"h\" prompt is \"p\" ");
    EXPECT_EQ(input.messages, (std::vector<int>{ENQ_ENTER_U_L_SPACE, ENQ_INVALID_LENGTH}));
    // No fields: the builder is cancelled.
    free_field_names();
    scripted_chooser none({"menu field"});
    type = 'N';
    EXPECT_EQ(run_calculation_wizard(none, expression, type), 0);
    EXPECT_EQ(none.messages, (std::vector<int>{ENQ_NO_FIELDS_TO_SELECT}));
}

// Go Back returns to the previous question, with what was given there.
TEST_F(Builder, GoBackAsksThePreviousQuestionAgain)
{
    struct {
        std::vector<std::string> answers;
        const char* expression;
    } cases[] = {
        // From the operator menu after a field: the field chooser again.
        {{"menu expression", "menu value-field", "field qty", "menu back", "field price", "menu end"}, "price "},
        // From the field chooser: the menu before it.
        {{"menu expression", "menu value-field", "field back", "menu value-literal", "literal 4", "menu end"}, "4 "},
        // From the second question: the first menu again.
        {{"menu expression", "menu back", "menu literal", "literal 9"}, "9 "},
        // From a function's dialog: the function menu.
        {{"menu function", "menu abs", "button escape", "menu abs", "button 1", "field qty"}, "ABS ( qty ) "},
        // A closed bracket taken back opens it again: Expression - End waits.
        {{"menu expression", "menu (", "menu value-field", "field qty", "menu )", "menu back", "menu )", "menu end"},
         "( qty ) "},
    };
    for (const auto& c : cases) {
        scripted_chooser ui(c.answers);
        std::string expression;
        char type = 'N';
        run_calculation_wizard(ui, expression, type);
        EXPECT_EQ(expression, c.expression);
        EXPECT_TRUE(ui.used_up()) << c.expression;
    }
    // Back into an INPUT clause: its prompt and help come back, upper-cased,
    // and the literal of a Between comes back as the entry's default.
    scripted_chooser ui({"menu between", "menu input", "input p|h||", "menu back", "input escape", "menu literal",
                         "literal 3", "menu back", "literal 4", "menu literal", "literal 5"});
    EXPECT_EQ(run_relation_builder(ui, row_of("custno")), "BETWEEN 4 AND 5 ");
    ASSERT_EQ(ui.input_defaults.size(), 2u);
    EXPECT_EQ(ui.input_defaults[1].prompt, "\"P\"");
    EXPECT_EQ(ui.input_defaults[1].help, "\"H\"");
    EXPECT_EQ(ui.literal_defaults, (std::vector<std::string>{"", "3", ""}));
}

TEST_F(Builder, MenusOfferWhatTheGrammarAllows)
{
    // Expression - End only when every bracket is closed, Right-Bracket only
    // while one is open; text expressions have no arithmetic Expression.
    EXPECT_EQ(step_menu_items(11, 'N'), (std::vector<int>{operation, expression_end}));
    EXPECT_EQ(step_menu_items(10, 'N'), (std::vector<int>{right_bracket, operation}));
    EXPECT_EQ(step_menu_items(2, 'A'), (std::vector<int>{literal, field, input, function}));
    EXPECT_EQ(step_menu_items(18, 'A'), (std::vector<int>{substring, concat}));
    EXPECT_EQ(step_menu_items(18, 'N'), (std::vector<int>{abs}));
    scripted_chooser ui({"menu expression", "menu (", "menu value-field", "field qty", "menu end"});
    ui.strict = false;
    std::string expression;
    char type = 'N';
    run_calculation_wizard(ui, expression, type);
    EXPECT_EQ(ui.refused, (std::vector<std::string>{"end"}));
}

TEST_F(Builder, ArgumentsTakenBack)
{
    const input_fields f = parse_input_clause("ALPHA UPPERCASE RIGHT-JUSTIFY 12 HELP IS \"H H\" PROMPT IS 'P'");
    EXPECT_EQ(f.case_letter, "U");
    EXPECT_EQ(f.justify, "12");
    EXPECT_EQ(f.help, "\"H H\"");
    EXPECT_EQ(f.prompt, "'P'");
    EXPECT_EQ(parse_input_clause("PROMPT IS \"OPEN").prompt, "");
    EXPECT_EQ(split_substring_args("( custname, 1, 3)"), (std::array<std::string, 3>{"custname", "1", "3"}));
    EXPECT_EQ(split_substring_args("( \"a,b\", 1 + 2 , 3)"), (std::array<std::string, 3>{"\"a,b\"", "1 + 2", "3"}));
    EXPECT_EQ(split_list_items("( custname , \"x\"  )", '(', ')'), (std::vector<std::string>{"custname", "\"x\""}));
    EXPECT_EQ(split_list_items("{ 1 , ABS ( 2 , 3 ) }", '{', '}'), (std::vector<std::string>{"1", "ABS ( 2 , 3 )"}));
}

}  // namespace
}  // namespace quo::testing
