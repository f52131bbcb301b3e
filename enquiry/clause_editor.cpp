// The clause text editor: free text of the enquiry held as lists of lines
// (the having condition, the title lines, the comments, a calculation's
// expression, an object's aliases) edited as a block of one-line fields,
// empty lines removed, and a condition checked with the enquiry reader
// before it is stored; with the screens that call it.
#include <algorithm>
#include <cstring>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/field_groups.h"
#include "base/textwin/screen.h"
#include "enquiry/generator.h"
#include "enquiry/helpers.h"
#include "enquiry/message_numbers.h"
#include "enquiry/reader.h"
#include "enquiry/record.h"
#include "enquiry/screens.h"

namespace quo {

namespace {

// One state shared by the screens below: edit_text_lines reads check_condition from it, so a
// screen that sets the flag must clear it again after its edit.
clause_editor_state the_editor;

// The least size of a row's buffer; a row wider than 99 characters gets width + 1 instead.
constexpr int line_buffer = 100;

// The selected fields as the panel lists them.
std::vector<std::string> selected_names()
{
    const enquiry_record& e = enquiry();
    // For select and remove an array is listed once, at its element 1, with its size: a selected
    // array of 12 shows as "amount[12]". For other statements each selected element has its own
    // entry, such as "amount[3]".
    const bool whole_arrays = e.statement & (stmt_flag::select | stmt_flag::remove);
    std::vector<std::string> names;
    const enq_field* list = (e.statement & stmt_flag::insert) ? e.insert_list : e.select_list;
    for (const enq_field* f = list; f; f = f->next) {
        if (!(f->flags & sel_flag::selected) || all_digits(f->name))
            continue;
        if (whole_arrays && f->element != 1)
            continue;
        std::string name = f->name;
        // The object qualifier wins when a field has both; the alias qualifier is a fallback.
        if (!f->object_qualifier.empty())
            name = f->object_qualifier + "." + name;
        else if (!f->alias_qualifier.empty())
            name = f->alias_qualifier + "." + name;
        if (f->occurs > 1)
            name += "[" + std::to_string(whole_arrays ? f->occurs : f->element) + "]";
        names.push_back(name);
    }
    return names;
}

// The SELECTED FIELDS panel: two columns of eight names and a box.
win_rec* selected_fields_panel()
{
    win_rec* w = open_enq_window(23, screen().screen_columns, 0, 0);
    if (!w)
        return nullptr;
    print_at(w, 0, 0, 31, message_text(ENQ_SELECTED_FIELDS_TITLE));
    const std::vector<std::string> names = selected_names();
    // The panel fills down the left column first: entry 9 (counted from 0) goes to row 2 at column
    // 40. Names after the sixteenth are not shown.
    for (size_t i = 0; i < names.size() && i < 16; ++i)
        put_padded_line(w, 0, 1 + int(i % 8), i < 8 ? 0 : 40, names[i].c_str(), 40);
    draw_box(w, 0, 9, 0, 1, screen().screen_columns);
    return w;
}

std::string joined(const std::vector<std::string>& lines)
{
    // A line feed after each line keeps the last word of one line apart from the first word of the
    // next.
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return text;
}

}  // namespace

clause_editor_state& clause_editor() { return the_editor; }

// Gives 1 for a condition read to its end without error and 0 for one with an error; any other
// value comes from read_work_text itself. Callers must therefore compare with 0 and not treat the
// result as true or false.
int check_condition_lines(const std::string& text)
{
    const int result = read_work_text(text, [] {
        enq_expr_state& s = expr_state();
        // capture is put off for this one expression and put back before the next token is read,
        // so the check leaves the setting as it found it.
        const bool capture = s.capture;
        s.capture = false;
        const int stopped = read_expression(0);
        s.capture = capture;
        const uint32_t next = enquiry_tokenizer();
        const bool at_end = next == enq_token::comment && reader().token.empty();
        // A word the condition cannot take (a misspelt AND) ends it early.
        if (!stopped && !at_end && enquiry().error_line == 0)
            report_enq_message(message_text(ENQ_TEXT_AFTER_QUERY), reader().token.c_str());
        return !stopped && at_end && enquiry().error_line == 0 ? 1 : 0;
    });
    return result;
}

// Copies the list into row buffers, runs the form on them and links the kept lines into a list
// again. The caller must store the returned head: it is the old list after a cancel, and null when
// no line is left.
text_line* edit_text_lines(win_rec* w, text_line* list, int first_row, int last_row, int first_column,
                           int last_column, bool alias_warning, int button_offset)
{
    // Both ends count: rows 12 to 20 give 9 lines, and columns 9 to 77 give 69 characters.
    const int rows = last_row - first_row + 1;
    const int width = last_column - first_column + 1;
    std::vector<std::string> before;
    for (const text_line* l = list; l; l = l->next)
        before.push_back(l->text);
    // The lines beyond the editor's rows are kept after the edited ones.
    std::vector<std::string> beyond;
    if (int(before.size()) > rows) {
        beyond.assign(before.begin() + rows, before.end());
        before.resize(size_t(rows));
        if (std::any_of(beyond.begin(), beyond.end(), [](const std::string& s) { return !s.empty(); }))
            enq_message(message_text(ENQ_LINES_EXCEED_LIMIT));
    }
    std::vector<std::vector<char>> buffers(size_t(rows), std::vector<char>(size_t(std::max(width + 1, line_buffer)), '\0'));
    // strncpy writes no terminator for a text that fills the width. The buffers are zeroed and at
    // least width + 1 long, so the texts still end in a zero.
    for (size_t i = 0; i < before.size(); ++i)
        std::strncpy(buffers[i].data(), before[i].c_str(), size_t(width));
    std::vector<group_field> fields(static_cast<size_t>(rows), group_field{});
    for (int i = 0; i < rows; ++i) {
        fields[size_t(i)].row = first_row + i;
        fields[size_t(i)].column = first_column;
        fields[size_t(i)].text = buffers[size_t(i)].data();
        fields[size_t(i)].buffer_size = width + 1;
    }
    for (;;) {
        // Nothing has been written to the nodes at this point, so a cancel can hand back the list
        // untouched, even after a failed check.
        if (!run_accept_form(w, fields.data(), rows, w->lines - 1 - button_offset))
            return list;
        prompts().screen_changed = true;
        std::vector<std::string> edited;
        for (int i = 0; i < rows; ++i)
            edited.push_back(buffers[size_t(i)].data());
        if (alias_warning) {
            // Rows are compared by position, and edited has at least as many entries as before. An
            // alias typed into an empty row gives no warning, while one moved to another row does;
            // one message covers all changes.
            for (size_t i = 0; i < before.size(); ++i)
                if (!before[i].empty() && edited[i] != before[i]) {
                    enq_message(message_text(ENQ_ALIAS_MODIFIED));
                    break;
                }
        }
        std::vector<std::string> lines;
        // Rows holding only blanks or tabs are dropped and the rest close up: "a", "", "b" is
        // stored as "a", "b".
        for (const std::string& l : edited)
            if (l.find_first_not_of(" \t") != std::string::npos)
                lines.push_back(l);
        // An emptied text skips the check, so that a condition can be removed. After a failed
        // check the form runs again on the same buffers, with the typed text still there.
        if (the_editor.check_condition && !lines.empty() && !alias_warning) {
            // A check that could not be made stores the text unchecked.
            if (check_condition_lines(joined(lines)) == 0) {
                enq_message(message_text(ENQ_ERRORS_IN_EXPRESSION));
                continue;
            }
        }
        lines.insert(lines.end(), beyond.begin(), beyond.end());
        // The nodes of the list are used again in order; more are made.
        text_line* head = nullptr;
        text_line** link = &head;
        text_line* reuse = list;
        for (const std::string& text : lines) {
            text_line* node = reuse ? reuse : new_enq_node<text_line>();
            // The old successor is fetched before the node is relinked, because link soon points
            // at this node's next and the following pass overwrites it. Old nodes left over fall
            // off the chain when the last next is set to null.
            reuse = reuse ? reuse->next : nullptr;
            // Only the text is set: a reused node keeps its old line number, which is why
            // edit_title_lines numbers the lines again.
            node->text = cut_text(text, enq_line_max);
            *link = node;
            link = &node->next;
        }
        *link = nullptr;
        return head;
    }
}

void conditions_screen(int where)
{
    enquiry_record& e = enquiry();
    win_rec* w = selected_fields_panel();
    if (!w)
        return;
    if (where) {
        free_window(w);
        edit_where_conditions();
        return;
    }
    print_at(w, 0, 10, 30, message_text(ENQ_HAVING_TITLE));
    print_at(w, 0, 12, 2, message_text(ENQ_HAVING));
    // Each error of the test shown with its word; names must be selected.
    const int16_t mode = e.message_mode, lookup = e.lookup_mode;
    e.message_mode = -1;
    e.lookup_mode = 1;
    // The flag is on for this one call. Left on, it would make the title and comment editors read
    // free text as a condition.
    the_editor.check_condition = true;
    e.having_lines = edit_text_lines(w, e.having_lines, 12, 20, 9, 77, false, 0);
    the_editor.check_condition = false;
    e.message_mode = mode;
    e.lookup_mode = lookup;
    free_window(w);
}

void edit_title_lines()
{
    enquiry_record& e = enquiry();
    if (e.list_flags & list_flag::label_lines) {
        enq_message(message_text(ENQ_CANNOT_HAVE_LABEL_TITLE));
        return;
    }
    win_rec* w = open_enq_window(11, screen().screen_columns, 12, 0);
    if (!w)
        return;
    print_at(w, 0, 1, 33, message_text(ENQ_TITLE_LINES_TITLE));
    enq_status(message_text(ENQ_QUOTE_TEXT_HINT));
    // The labels land on rows 3 to 8, the same rows the editor below is given; the two must change
    // together.
    for (int i = 1; i <= 6; ++i)
        print_at(w, 0, 2 + i, 2, ("Line " + std::to_string(i)).c_str());
    e.line_items = edit_text_lines(w, e.line_items, 3, 8, 9, 77, false, 0);
    // Dropped blank lines and reused nodes leave gaps or old numbers, so the lines are counted
    // again from 1.
    int n = 0;
    for (text_line* l = e.line_items; l; l = l->next)
        l->line = static_cast<int16_t>(++n);
    // The flag follows the list, so that it is set exactly when there are title lines, after a
    // cancel too.
    if (e.line_items)
        e.list_flags |= list_flag::title_lines;
    else
        e.list_flags &= ~list_flag::title_lines;
    clear_message_line();
    free_window(w);
}

void edit_comments()
{
    enquiry_record& e = enquiry();
    win_rec* w = open_enq_window(13, screen().screen_columns, 10, 0);
    if (!w)
        return;
    print_at(w, 0, 1, 35, message_text(ENQ_COMMENTS_TITLE));
    e.comments = edit_text_lines(w, e.comments, 3, 10, 2, 77, false, 0);
    free_window(w);
}

void edit_field_calculation(enq_field* field)
{
    if (!field || !(field->flags & sel_flag::selected) || !field->expression) {
        enq_message(message_text(ENQ_EXPRESSION_NOT_AVAILABLE));
        return;
    }
    win_rec* w = open_enq_window(11, screen().screen_columns, 12, 0);
    if (!w)
        return;
    // A field whose name is a number is a bare expression, shown as "<expr 3>"; an array element
    // shows as "amount[2]".
    const std::string shown = all_digits(field->name)
                                  ? "<expr " + field->name + ">"
                                  : field->name + (field->occurs > 1 ? "[" + std::to_string(field->element) + "]" : "");
    const std::string title = std::string(message_text(ENQ_FIELD_CALCULATION_TITLE)) + " - " + shown;
    print_at(w, 0, 1, std::max(0, (screen().screen_columns - int(title.size())) / 2), title.c_str());
    print_at(w, 0, 3, 2, message_text(ENQ_EXPRESSION_LABEL));
    // When no line is left the editor returns null without having touched a node, so the old
    // expression is still whole and can stay in place.
    text_line* lines = edit_text_lines(w, field->expression, 3, 8, 13, 77, false, 0);
    // An expression is never left empty: an emptied one keeps its text.
    if (lines)
        field->expression = lines;
    free_window(w);
}

}  // namespace quo
