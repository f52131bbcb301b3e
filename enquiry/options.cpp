// The small screens of an enquiry's options: the report width, the label
// format, the output format (list, Excel, external or spreadsheet file),
// the distinct option of the select and the optional joins of its objects.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/field_groups.h"
#include "base/textwin/keys.h"
#include "base/textwin/menus.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "enquiry/helpers.h"
#include "enquiry/message_numbers.h"
#include "enquiry/record.h"
#include "enquiry/screens.h"
#include "enquiry/writer.h"

namespace quo {

namespace {

bool positive_number(const char* text)
{
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    return *text && !*end && n >= 1;
}

int check_positive_number(char* text)
{
    if (positive_number(text))
        return field_check::accepted;
    enq_message(message_text(ENQ_NUMBER_EXPECTED));
    text[0] = '\0';
    return -1;
}

int check_label_number(char* text)
{
    if (!text[0] && entry().checks_unattended)
        return field_check::accepted;
    return check_positive_number(text);
}

group_field field_at(int row, int column, char* buffer, int width, int (*check)(char*))
{
    group_field g;
    g.row = row;
    g.column = column;
    g.text = buffer;
    g.buffer_size = width + 1;
    g.check = check;
    return g;
}

// OPTIONAL JOINS: the form stands for the current from-object.
struct joins_state {
    from_object* current = nullptr;
    char object[41] = "";
    char optional[2] = "";
};
joins_state joins;

void load_join_form()
{
    std::strcpy(joins.object, "");
    std::strcpy(joins.optional, "");
    if (!joins.current)
        return;
    std::strncpy(joins.object, joins.current->query_name.c_str(), 40);
    std::strcpy(joins.optional, (joins.current->flags & from_flag::optional) ? "Y" : "N");
}

void store_join_form()
{
    if (!joins.current)
        return;
    if (joins.optional[0] == 'Y' || joins.optional[0] == 'y')
        joins.current->flags |= from_flag::optional;
    else
        joins.current->flags &= uint8_t(~from_flag::optional);
}

int check_join_object(char* text)
{
    for (from_object* f = enquiry().from_list; f; f = f->next)
        if (cut_text(text, enq_name_max) == f->query_name) {
            joins.current = f;
            std::strcpy(joins.optional, (f->flags & from_flag::optional) ? "Y" : "N");
            return field_check::redisplay;
        }
    show_message_fmt("%s '%s' %s", message_text(ENQ_OBJECT_WORD), text, message_text(ENQ_NOT_SELECTED));
    std::strncpy(text, joins.current ? joins.current->query_name.c_str() : "", 40);
    return -1;
}

int check_optional_flag(char* text)
{
    const char c = text[0];
    if (!c || c == ' ' || c == 'Y' || c == 'N' || c == 'y' || c == 'n')
        return field_check::accepted;
    enq_message(message_text(ENQ_ENTER_Y_OR_N));
    std::strcpy(text, joins.current && (joins.current->flags & from_flag::optional) ? "Y" : "N");
    return -1;
}

}  // namespace

void edit_report_width()
{
    enquiry_record& e = enquiry();
    win_rec* w = open_enq_window(7, screen().screen_columns, 16, 0);
    if (!w)
        return;
    print_at(w, 0, 1, 33, message_text(ENQ_REPORT_WIDTH_TITLE));
    print_at(w, 0, 3, 2, message_text(ENQ_REPORT_WIDTH_LABEL));
    char width[4] = "";
    std::strncpy(width, e.report_width.c_str(), 3);
    group_field f = field_at(3, 17, width, 3, check_positive_number);
    if (run_accept_form(w, &f, 1, 6))
        e.report_width = width;
    free_window(w);
}

void edit_distinct()
{
    enquiry_record& e = enquiry();
    win_rec* w = open_enq_window(7, screen().screen_columns, 16, 0);
    if (!w)
        return;
    print_at(w, 0, 1, 28, message_text(ENQ_UNIQUE_RECORDS_POPUP_TITLE));
    print_at(w, 0, 3, 2, message_text(ENQ_UNIQUE_RECORDS_YN));
    char answer[2];
    std::strcpy(answer, (e.statement & stmt_flag::distinct) ? "Y" : "N");
    group_field f = field_at(3, 37, answer, 1, check_yes_no_default_no);
    if (run_accept_form(w, &f, 1, 6)) {
        if (answer[0] == 'Y')
            e.statement |= stmt_flag::distinct;
        else
            e.statement &= ~stmt_flag::distinct;
    }
    free_window(w);
}

void edit_label_format()
{
    enquiry_record& e = enquiry();
    if (e.list_flags & list_flag::title_lines) {
        enq_message(message_text(ENQ_CANNOT_HAVE_LABEL_TITLE));
        return;
    }
    win_rec* w = open_enq_window(20, screen().screen_columns, 3, 0);
    if (!w)
        return;
    print_at(w, 0, 1, 33, message_text(ENQ_LABEL_FORMAT_TITLE));
    enq_status(message_text(ENQ_QUOTE_TEXT_HINT));
    for (int i = 1; i <= 10; ++i)
        print_at(w, 0, 2 + i, 2, ("Line " + std::to_string(i)).c_str());
    draw_box(w, 0, 14, 0, 1, screen().screen_columns);
    print_at(w, 0, 16, 1, message_text(ENQ_LABEL_WIDTH_LABEL));
    print_at(w, 0, 18, 3, message_text(ENQ_REPEATING_LABEL));
    // The label lines, then the width and the repeat count in the same form.
    constexpr int rows = 10, width = 69;
    std::vector<std::vector<char>> buffers(rows, std::vector<char>(100, '\0'));
    std::vector<std::string> beyond;
    int i = 0;
    for (const text_line* l = e.line_items; l; l = l->next, ++i) {
        if (i < rows)
            std::strncpy(buffers[size_t(i)].data(), l->text.c_str(), width);
        else
            beyond.push_back(l->text);
    }
    if (!beyond.empty())
        enq_message(message_text(ENQ_LINES_EXCEED_LIMIT));
    char label_width[4] = "", repeat[4] = "";
    std::strncpy(label_width, e.label_width.c_str(), 3);
    std::strncpy(repeat, e.label_repeat.c_str(), 3);
    std::vector<group_field> fields;
    for (int r = 0; r < rows; ++r)
        fields.push_back(field_at(3 + r, 9, buffers[size_t(r)].data(), width, nullptr));
    fields.push_back(field_at(16, 16, label_width, 3, check_label_number));
    fields.push_back(field_at(18, 16, repeat, 3, check_label_number));
    if (run_accept_form(w, fields.data(), int(fields.size()), 14)) {
        prompts().screen_changed = true;
        std::vector<std::string> lines;
        for (const auto& b : buffers)
            if (std::string(b.data()).find_first_not_of(" \t") != std::string::npos)
                lines.push_back(b.data());
        lines.insert(lines.end(), beyond.begin(), beyond.end());
        text_line* head = nullptr;
        text_line** link = &head;
        text_line* reuse = e.line_items;
        int n = 0;
        for (const std::string& text : lines) {
            text_line* node = reuse ? reuse : new_enq_node<text_line>();
            reuse = reuse ? reuse->next : nullptr;
            node->text = cut_text(text, enq_line_max);
            node->line = static_cast<int16_t>(++n);
            *link = node;
            link = &node->next;
        }
        *link = nullptr;
        e.line_items = head;
        e.label_width = label_width;
        e.label_repeat = repeat;
        if (head) {
            e.list_flags |= list_flag::label_lines;
        } else {
            e.list_flags &= ~list_flag::label_lines;
            e.label_width.clear();
            e.label_repeat.clear();
        }
    }
    clear_message_line();
    free_window(w);
}

void choose_output_format()
{
    enquiry_record& e = enquiry();
    win_rec* w = open_enq_window(8, 29, 9, 26);
    if (!w)
        return;
    draw_box(w, 0, 0, 0, 8, 29);
    print_at(w, 0, 1, 5, message_text(ENQ_OUTPUT_FORMAT_TITLE));
    static menu_button items[] = {
        {3, 2, ENQ_LST_REPORT_FORMAT, 0, 0, 1},
        {4, 2, ENQ_DIRECT_TO_EXCEL, 0, 0, 2},
        {5, 2, ENQ_EXTERNAL_FILE, 0, 0, 3},
        {6, 2, ENQ_SPREAD_SHEET_FILE, 0, 0, 4},
    };
    const int start = (e.list_flags & list_flag::external) ? 2 : (e.list_flags & list_flag::spreadsheet) ? 3 : e.excel ? 1 : 0;
    const int chosen = choose_menu_item(w, items, 4, start, 1, 24);
    free_window(w);
    auto clear = [&] {
        e.list_flags &= ~(list_flag::external | list_flag::spreadsheet);
        e.excel = 0;
        e.excel_name.clear();
    };
    if (chosen == 0) {
        clear();
    } else if (chosen == 2) {
        clear();
        e.list_flags |= list_flag::external;
    } else if (chosen == 3) {
        clear();
        e.list_flags |= list_flag::spreadsheet;
    } else if (chosen == 1) {
        win_rec* p = open_enq_window(5, screen().screen_columns, 18, 0);
        if (!p)
            return;
        print_at(p, 0, 1, 30, message_text(ENQ_EXCEL_NAME_LABEL));
        for (;;) {
            prompts().fast_forward = false;
            const int n = prompt_text(p, 3, 1, 0, e.excel_name.empty() ? " " : e.excel_name);
            if (n < 0)
                break;
            std::string name = prompts().scratch;
            // The name is written in the quote it does not hold.
            if (holds_both_quotes(name)) {
                enq_message(message_text(ENQ_BOTH_QUOTES));
                continue;
            }
            clear();
            e.excel = 1;
            e.excel_name = name.find_first_not_of(' ') == std::string::npos ? "" : cut_text(name, enq_excel_max);
            break;
        }
        free_window(p);
    }
}

void edit_optional_joins()
{
    enquiry_record& e = enquiry();
    joins = joins_state{};
    joins.current = e.from_list;
    load_join_form();
    win_rec* w = open_enq_window(8, screen().screen_columns, 15, 0);
    if (!w)
        return;
    print_at(w, 0, 1, 32, message_text(ENQ_OPTIONAL_JOINS_TITLE));
    print_at(w, 0, 3, 4, message_text(ENQ_OBJECT_LABEL));
    print_at(w, 0, 4, 2, message_text(ENQ_OPTIONAL_LABEL));
    group_field fields[2] = {field_at(3, 13, joins.object, 40, check_join_object),
                             field_at(4, 13, joins.optional, 1, check_optional_flag)};
    menu_button buttons[3];
    buttons[0] = {7, 0, MSG_CORRECT, ENQ_CORRECT_HELP, 0, 1};
    buttons[1] = {7, 0, ENQ_NEXT_OBJECT, ENQ_NEXT_OBJECT_HELP, 0, 2};
    buttons[2] = {7, 0, ENQ_PREV_OBJECT, ENQ_PREV_OBJECT_HELP, 0, 3};
    place_buttons(w, buttons, 3, 0);
    show_field_group(w, fields, 2);
    for (;;) {
        const int chosen = choose_button(w, buttons, 3, 0, 1, 0);
        if (chosen == key::home || chosen == key::page_down || chosen == key::page_up || input_not_interactive())
            break;
        if (!joins.current)
            continue;  // no from-object: nothing is stored
        if (chosen == 0) {
            const int r = enter_field_group(w, fields, 2, 0);
            if (r == 0 || r == key::page_down)
                store_join_form();
            else
                load_join_form();
        } else if (chosen == 1 || chosen == 2) {
            store_join_form();
            std::vector<from_object*> all;
            for (from_object* f = e.from_list; f; f = f->next)
                all.push_back(f);
            const auto at = std::find(all.begin(), all.end(), joins.current) - all.begin();
            const long n = long(all.size());
            joins.current = all[size_t(((chosen == 1 ? at + 1 : at - 1) % n + n) % n)];
            load_join_form();
        }
        show_field_group(w, fields, 2);
    }
    free_window(w);
}

}  // namespace quo
