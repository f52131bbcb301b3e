// The expression builder: an expression of the query language assembled step
// by step from menus that offer only what the grammar allows next
// ("expression = [-] operand [ operator expression ]"), shown as it grows in
// a RESULT of 15 lines of 42 characters, with Go Back to the previous
// question. Five builders run the one engine with their own first menu: the
// CALCULATION WIZARD, the relation of a criteria cell, the expression inside
// ABS or SUBSTRING, a CONCAT argument and an IN value. The steps that need
// more than a menu (a field, a literal, an INPUT clause, the arguments of
// ABS, SUBSTRING, CONCAT and IN) are dialogs of the same engine.
//
// Every question goes to the user through one chooser: the screens answer
// it with windows, tests with a table of answers. No window calls here.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace quo {

// Item ids of the menus, and the codes of the tokens they give.
namespace builder_id {
inline constexpr int field = 1, relationship = 2, literal = 4, negation = 7, like = 9, conjunction = 10,
                     between = 11, function = 14, expression = 15, less = 17, less_equal = 18, greater = 19,
                     greater_equal = 20, equal = 21, not_equal = 22, input = 23, in = 24, abs = 26,
                     substring = 27, concat = 28, go_back = 113, cancel = 114, finish = 115;
// The arithmetic level inside an Expression.
inline constexpr int right_bracket = 201, left_bracket = 202, operation = 203, negative = 204, value_field = 205,
                     value_function = 206, value_literal = 207, divide = 208, multiply = 209, plus = 210,
                     minus = 211, remainder = 212, expression_end = 213, value_abs = 214, value_substring = 215,
                     value_concat = 216;
// The dialogs.
inline constexpr int input_dialog = 29, substring_dialog = 30, concat_dialog = 31, abs_dialog = 33, in_dialog = 34,
                     value_substring_dialog = 217, value_concat_dialog = 218, value_abs_dialog = 219;
// The builders' start codes, and the first token each records.
inline constexpr int start_calculation = -4, start_relation = 0, start_concat = -1, start_sub_expression = -2,
                     start_in = -3;
inline constexpr int first_relation = 16, first_concat = 32, first_in = 35, first_calculation = 36;
}  // namespace builder_id

inline constexpr int result_lines = 15;
inline constexpr size_t result_width = 42;
inline constexpr int builder_token_room = 299;
inline constexpr size_t builder_output_max = 288;

struct builder_token {
    int code = -1;
    int line = -1;  // where its text begins in the RESULT; -1 no text
    size_t offset = 0;
};

struct builder_state {
    int start = 0;            // the builder's start code
    int title = 0;            // the screen's title (a message)
    std::string example;      // the example line
    int depth = 0;            // "(" not yet closed
    int count = 0;            // tokens 1..count
    std::array<builder_token, builder_token_room + 1> tokens{};
    std::string restore;      // the text of a step taken back: its default when redone
    int line = 0;             // the current RESULT line
    std::array<std::string, result_lines> result{};
    void* window = nullptr;   // the screen's
};

// The function dialogs as the chooser shows them.
enum class dialog_kind { abs, substring, concat, in };
struct dialog_view {
    dialog_kind kind = dialog_kind::abs;
    std::vector<std::string> items;   // CONCAT and IN
    int current = 0;
    std::array<std::string, 3> parts{};  // SUBSTRING: string, from, to
    int preselected = 0;  // index of the button the dialog offers first
    void* window = nullptr;
};

// Which entry a literal is typed in.
enum class literal_place { step, abs, string_part, from_part, to_part };

// The INPUT VALUE dialog's fields.
struct input_fields {
    std::string prompt, help;
    std::string case_letter;  // "U", "L" or ""
    std::string justify;      // a length, or ""
};

// Button ids of the dialogs.
namespace dialog_button {
inline constexpr int field = 1, literal = 4, expression = 15, string = 15, from = 16, to = 17, value = 18,
                     remove = 12, accept = 6;
}

class builder_chooser {
public:
    virtual ~builder_chooser() = default;
    // A builder's screen: false when it cannot be made (said so).
    virtual bool open_builder(builder_state& s) = 0;
    virtual void show_result(builder_state& s) = 0;
    virtual void close_builder(builder_state& s) = 0;
    // A menu's items: the id chosen, go_back for Go Back or Escape, cancel
    // when the user chose Cancel and confirmed leaving the expression.
    virtual int choose_item(builder_state& s, int menu, const std::vector<int>& items) = 0;
    // A field among the offered rows of the wizard field list (the step's
    // chooser, or the dialogs' own): 1 with the row, 2 Back or Escape, 3 Cancel.
    virtual int choose_field(const std::vector<int>& offered, bool dialog, int& row) = 0;
    // A literal typed, starting from initial: false when cancelled.
    virtual bool enter_literal(literal_place place, dialog_view* view, const std::string& initial,
                               std::string& text) = 0;
    // The INPUT VALUE fields (case and justify only for an alpha type):
    // false when cancelled.
    virtual bool enter_input_fields(input_fields& fields, bool alpha) = 0;
    // A function dialog: opened (false when it cannot be), each button
    // chosen (-1 Escape; the view shows what the dialog holds), closed.
    virtual bool open_dialog(dialog_view& view) = 0;
    virtual int choose_dialog_button(dialog_view& view) = 0;
    virtual void close_dialog(dialog_view& view) = 0;
    // Where a SUBSTRING part comes from (part 0 string, 1 from, 2 to): the id
    // chosen, or go_back.
    virtual int choose_part_source(dialog_view& view, int part, const std::vector<int>& items) = 0;
    // The CALCULATION WIZARD's type: 'A', 'N', 'T', 'D', or 0 on Escape.
    virtual char choose_expression_type() = 0;
    // A message by number: shown and acknowledged, or on the message line.
    virtual void message(int number, bool on_line = false) = 0;
};

// The builders. Each gives its expression (every token followed by a blank)
// or an empty text when the user left it.
// The CALCULATION WIZARD over the wizard field list: type is the caller's
// letter, or the one chosen when it is 0. 1 with an expression.
int run_calculation_wizard(builder_chooser& ui, std::string& expression, char& type);
// The relation of a criteria cell for the field list's row.
std::string run_relation_builder(builder_chooser& ui, int row);

// The menus' items for an expression of the type (the alpha menus differ).
std::vector<int> step_menu_items(int menu, char type);
// The label message of an item, and its help message (0 none).
int item_label(int id);
int item_help(int id);

// Literal checks. quote_literal: a text in quotes (false when it holds both
// kinds of quote); is_whole_number: digits after one optional sign.
bool quote_literal(const std::string& text, std::string& quoted);
bool is_whole_number(const std::string& text);
// A literal with no text: nothing typed, or two quotes with nothing between.
bool is_empty_literal(const std::string& text);
// An INPUT clause taken back, upper-cased: its fields.
input_fields parse_input_clause(const std::string& clause);
// The INPUT clause the dialog writes after the word INPUT.
std::string input_clause_text(const input_fields& fields, char type);
// A SUBSTRING's arguments taken back: string, from, to.
std::array<std::string, 3> split_substring_args(const std::string& text);
// The items of a CONCAT ("(" ... ")") or IN ("{" ... "}") list taken back.
std::vector<std::string> split_list_items(const std::string& text, char open, char close);

}  // namespace quo
