// The main screen of an enquiry: its header, the object columns with their
// selected fields, and the command row whose commands open the editing
// screens, run the editor or the report painter, and save the enquiry on
// leaving; with the Report and Extra menus.
#include <algorithm>
#include <cstring>

#include "base/messages.h"
#include "base/programs.h"
#include "base/settings.h"
#include "base/textwin/drawing.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/menus.h"
#include "base/textwin/screen.h"
#include "enquiry/generator.h"
#include "enquiry/helpers.h"
#include "enquiry/message_numbers.h"
#include "enquiry/record.h"
#include "enquiry/screens.h"
#include "enquiry/tables.h"
#include "enquiry/to_report.h"
#include "enquiry/writer.h"

namespace quo {

namespace {

// Command ids of the rows.
namespace cmd {
constexpr int select = 1, where = 2, group_by = 3, having = 4, order_by = 5, modify = 8, comment = 9, edit = 10,
              report = 99, extra = 100;
}

constexpr int command_row = 22;

menu_button select_row[] = {
    {command_row, 0, MSG_SELECT, ENQ_SELECT_HELP, 0, cmd::select},
    {-1, 0, ENQ_MODIFY_FIELD, ENQ_MODIFY_FIELD_HELP, 0, cmd::modify},
    {-1, 0, ENQ_WHERE, ENQ_WHERE_HELP, 0, cmd::where},
    {-1, 0, ENQ_GROUP_BY, ENQ_GROUP_BY_HELP, 0, cmd::group_by},
    {-1, 0, ENQ_HAVING, ENQ_HAVING_HELP, 0, cmd::having},
    {-1, 0, ENQ_ORDER_BY, ENQ_ORDER_BY_HELP, 0, cmd::order_by},
    {-1, 0, ENQ_COMMENT, ENQ_COMMENT_HELP, 0, cmd::comment},
    {-1, 0, ENQ_EDIT, ENQ_EDIT_HELP, 0, cmd::edit},
    {-1, 0, ENQ_REPORT, ENQ_REPORT_HELP, 0, cmd::report},
    {-1, 0, ENQ_E_XTRA, ENQ_EXTRA_HELP, 0, cmd::extra},
};
menu_button update_row[] = {
    {command_row, 0, MSG_SELECT, ENQ_SELECT_HELP, 0, cmd::select},
    {-1, 0, ENQ_WHERE, ENQ_WHERE_HELP, 0, cmd::where},
    {-1, 0, ENQ_FIELDS, ENQ_MODIFY_FIELD_HELP, 0, cmd::modify},
    {-1, 0, ENQ_COMMENT, ENQ_COMMENT_HELP, 0, cmd::comment},
    {-1, 0, ENQ_EDIT, ENQ_EDIT_HELP, 0, cmd::edit},
};
menu_button delete_row[] = {
    {command_row, 0, MSG_SELECT, ENQ_SELECT_HELP, 0, cmd::select},
    {-1, 0, ENQ_WHERE, ENQ_WHERE_HELP, 0, cmd::where},
    {-1, 0, ENQ_COMMENT, ENQ_COMMENT_HELP, 0, cmd::comment},
    {-1, 0, ENQ_EDIT, ENQ_EDIT_HELP, 0, cmd::edit},
};

const char* format_name()
{
    const enquiry_record& e = enquiry();
    if (e.report_format)
        return "RPT";
    if (e.list_flags & list_flag::spreadsheet)
        return message_text(ENQ_SPREAD_SHEET);
    if (e.list_flags & list_flag::external)
        return message_text(ENQ_EXTERNAL);
    if (e.excel)
        return message_text(ENQ_EXCEL);
    return "LST";
}

void show_format(win_rec* w)
{
    print_at(w, 0, 1, 14, message_text(ENQ_FORMAT_LABEL));
    put_padded_line(w, 0, 1, 22, format_name(), 12);
}

void draw_header(win_rec* w)
{
    generator_state& g = generator();
    clear_window_area(w, 1, 0, 1, screen().screen_columns, 1);
    print_at(w, 0, 1, 0, message_text(ENQ_TYPE_LABEL));
    put_padded_line(w, 0, 1, 6, statement_word(), 7);
    const int path_length = int(g.display_path.size());
    print_at(w, 0, 1, std::max(0, screen().screen_columns - path_length - 9), message_text(ENQ_ENQUIRY_LABEL));
    print_at(w, 0, 1, std::max(0, screen().screen_columns - path_length), g.display_path.c_str());
}

// The field of the display table under the cursor, or null.
const enq_object_field* current_field()
{
    enq_tables& t = tables();
    if (t.on_heading || t.current < 0 || t.current >= int(t.display.size()))
        return nullptr;
    const enq_object& o = t.display[size_t(t.current)];
    if (o.list.current < 0 || o.list.current >= int(o.fields.size()))
        return nullptr;
    return &o.fields[size_t(o.list.current)];
}

// The select list's node of the field under the cursor: the same name
// (30 characters) and the same alias.
enq_field* field_under_cursor()
{
    enq_tables& t = tables();
    const enq_object_field* f = current_field();
    if (!f)
        return nullptr;
    const enq_object& o = t.display[size_t(t.current)];
    const bool calc = is_calculation_entry(o);
    for (enq_field* s = enquiry().select_list; s; s = s->next) {
        if (!(s->flags & sel_flag::selected) || !same_name(s->name, f->name))
            continue;
        if (s->element != f->element && !(enquiry().statement & stmt_flag::select))
            continue;
        if (calc || s->alias_qualifier.empty() || s->alias_qualifier == o.query_name)
            return s;
    }
    return nullptr;
}

void modify_field()
{
    if (enquiry().excel) {
        enq_message(message_text(ENQ_NOT_IN_EXCEL_FORMAT));
        return;
    }
    enq_field* f = field_under_cursor();
    if (!f) {
        enq_message(message_text(ENQ_PUT_CURSOR_ON_FIELD));
        return;
    }
    // The enquiry is changed only when what it writes changed; the tables
    // are built again (a calculation may have changed its width) with the
    // cursor where it stood.
    const std::string before = compose_enquiry();
    field_modify(f);
    if (compose_enquiry() == before)
        return;
    enquiry().changed = 1;
    enq_tables& t = tables();
    const int current = t.current, first_visible = t.first_visible;
    const enq_list kept = current >= 0 && current < int(t.display.size()) ? t.display[size_t(current)].list : enq_list{};
    build_object_table();
    build_display_table();
    if (current < 0 || current >= int(t.display.size())) {
        generator().screen_state = 4;
        return;
    }
    t.current = current;
    t.first_visible = std::min(first_visible, current);
    enq_list& l = t.display[size_t(current)].list;
    const int count = int(t.display[size_t(current)].fields.size());
    l.current = std::clamp(kept.current, 0, std::max(0, count - 1));
    l.top = std::clamp(kept.top, 0, l.current);
    generator().screen_state = 1;
}

// A move among the columns; false at either end.
void move_column(win_rec* w, int step)
{
    enq_tables& t = tables();
    t.on_heading = false;
    const int next = t.current + step;
    if (next < 0) {
        enq_status(message_text(ENQ_AT_FIRST));
        return;
    }
    if (next >= int(t.display.size())) {
        enq_status(message_text(ENQ_AT_LAST));
        return;
    }
    const int old = t.current;
    t.current = next;
    if (next < t.first_visible || next >= t.first_visible + t.visible) {
        t.first_visible = next < t.first_visible ? next : std::max(0, next - t.visible + 1);
        draw_field_columns(w);
        return;
    }
    // The old column drawn plain, the new one lit.
    const int now = t.current;
    t.current = old;
    t.display[size_t(old)].list.drawn_current = -1;
    draw_object_column(w, false);
    t.current = now;
    draw_object_column(w, false);
}

void move_in_column(win_rec* w, int code)
{
    enq_tables& t = tables();
    t.on_heading = false;
    if (t.display.empty())
        return;
    enq_object& o = t.display[size_t(t.current)];
    const int count = int(o.fields.size());
    if (code == key::up)
        enq_list_up(o.list);
    else if (code == key::down)
        enq_list_down(o.list, count);
    else if (code == key::page_up)
        enq_list_page_up(o.list);
    else if (code == key::page_down)
        enq_list_page_down(o.list, count);
    draw_object_column(w, false);
}

// A click on a column's field makes it current; a click on a heading gives
// that column with heading set.
bool click_display_field(win_rec* w, bool& heading)
{
    enq_tables& t = tables();
    heading = false;
    const int row = events().clicked_row - w->row;
    const int column = events().clicked_column - w->column;
    for (int i = t.first_visible; i < t.first_visible + t.visible && i < int(t.display.size()); ++i) {
        enq_object& o = t.display[size_t(i)];
        if (column < o.x || column >= o.x + o.width)
            continue;
        if (row >= 4 && row < o.list.row) {
            heading = true;
            t.on_heading = true;
            t.current = i;
            return true;
        }
        if (row >= o.list.row && row < o.list.row + o.list.height) {
            const int item = o.list.top + row - o.list.row;
            if (item >= int(o.fields.size()))
                return false;
            const int old = t.current;
            t.current = old;
            t.display[size_t(old)].list.drawn_current = -1;
            draw_object_column(w, false);
            t.current = i;
            t.on_heading = false;
            o.list.current = item;
            draw_object_column(w, false);
            return true;
        }
    }
    return false;
}

void edit_command()
{
    enquiry_record& e = enquiry();
    if (e.changed && write_enquiry_file() == 0)
        e.changed = 0;
    file_identity before, after;
    if (!read_file_identity(e.path, before)) {
        enq_message(message_text(ENQ_STAT_ERROR));
        enq_exit(enq_status_error);
    }
    run_enquiry_editor(e.path);
    clear_std_window();
    if (!read_file_identity(e.path, after)) {
        enq_message(message_text(ENQ_STAT_ERROR));
        enq_exit(enq_status_error);
    }
    if (before == after)
        return;
    e.message_mode = 1;
    reload_enquiry(false);
    e.message_mode = 0;
    generator().screen_state = e.error_line ? -1 : 4;
    if (e.error_line)
        enq_message(message_text(ENQ_ERRORS_CANT_MODIFY));
}

// The enquiry read again after it was written; errors end the program.
void reload_or_exit()
{
    enquiry_record& e = enquiry();
    e.message_mode = 1;
    reload_enquiry(false);
    e.message_mode = 0;
    if (e.error_line) {
        enq_message(message_text(ENQ_ERRORS_CANT_MODIFY));
        enq_exit(enq_status_error);
    }
}

void report_painter()
{
    enquiry_record& e = enquiry();
    write_enquiry_file();
    const std::string painter = found_roots().install_bin + "quor_pnt";
    const char* argv[] = {painter.c_str(), e.path.c_str(), nullptr};
    run_screen_command(argv);
    clear_std_window();
    reload_or_exit();
    generator().screen_state = 4;
}

// Lst->Rpt: the list enquiry becomes a report-format one in the same file,
// the old one kept above it as comment lines. The main screen's state (4
// once the enquiry was read again); converted tells whether it was.
int convert_to_report(win_rec* main, bool& converted)
{
    enquiry_record& e = enquiry();
    converted = false;
    if ((e.list_flags & (list_flag::external | list_flag::spreadsheet | list_flag::label_lines)) || e.excel) {
        enq_message(message_text(ENQ_CANT_CONVERT));
        return 0;
    }
    if (confirm_box(message_text(ENQ_CONVERT_QUESTION), 0) != 1)
        return 0;
    enq_status(message_text(ENQ_CONVERTING));
    // The conversion reads what the file holds.
    if (write_enquiry_file() != 0)
        return 0;
    reload_or_exit();
    converted = write_converted_enquiry();
    if (converted) {
        messages_state().msg_state = 1;
        ack_message();
    }
    // Read again: the converted enquiry, or after a failed write the list
    // enquiry as the file still holds it (the layout changed the record).
    reload_or_exit();
    e.changed = 0;
    if (converted)
        put_padded_line(main, 0, 1, 22, "RPT", 12);
    return 4;
}

}  // namespace

void run_main_screen()
{
    generator_state& g = generator();
    enquiry_record& e = enquiry();
    win_rec* w = g.main_window;
    g.screen_state = 4;
    for (;;) {
        draw_header(w);
        if (g.screen_state == 2 || g.screen_state == 4) {
            enq_status(message_text(ENQ_LOADING));
            if (g.screen_state == 4)
                build_object_table();
            build_display_table();
            clear_message_line();
            if (tables().display.empty()) {
                // Nothing selected: the enquiry is kept as it stands.
                if (e.changed)
                    write_enquiry_file();
                return;
            }
            show_format(w);
            draw_field_columns(w);
        } else if (g.screen_state == 1) {
            // The header line was drawn again: its format with it.
            show_format(w);
            draw_field_columns(w);
        } else {
            show_format(w);
        }
        g.screen_state = 0;
        menu_button* row = select_row;
        int count = int(std::size(select_row));
        if (e.statement & stmt_flag::update) {
            row = update_row;
            count = int(std::size(update_row));
        } else if (e.statement & stmt_flag::remove) {
            row = delete_row;
            count = int(std::size(delete_row));
        }
        const int code = choose_button_key(w, row, count, 0, 1, 0);
        int id = code >= 0 ? row[code].id : 0;
        if (code == key::end)
            id = cmd::modify;
        if (code == key::home) {
            if (e.changed) {
                const int answer = confirm_box(message_text(ENQ_SAVE_CHANGES), 1);
                if (answer < 0)
                    continue;
                // A save that fails keeps the main screen: the question comes again.
                if (answer == 1 && write_enquiry_file() != 0)
                    continue;
            }
            return;
        }
        if (code == key::up || code == key::down || code == key::page_up || code == key::page_down) {
            move_in_column(w, code);
            continue;
        }
        if (code == key::left || code == key::right) {
            move_column(w, code == key::left ? -1 : 1);
            continue;
        }
        if (code == key::cell_click || code == key::text_double_click) {
            const uint32_t clicked = events().clicked_control;
            enq_tables& t = tables();
            if (clicked == 101 || clicked == 102) {
                t.first_visible = clicked == 102 ? t.first_visible + std::max(1, t.visible) : std::max(0, t.first_visible - 1);
                t.first_visible = std::min(t.first_visible, std::max(0, int(t.display.size()) - 1));
                t.current = t.first_visible;
                g.screen_state = 1;
                continue;
            }
            bool heading = false;
            if (click_display_field(w, heading) && code == key::text_double_click) {
                if (heading) {
                    const enq_object& o = t.display[size_t(t.current)];
                    const std::string q = o.query_name, r = o.object_name;
                    if (select_fields_screen(q.c_str(), r.empty() ? nullptr : r.c_str()) != 0) {
                        e.changed = 1;
                        g.screen_state = 2;
                    }
                } else {
                    id = cmd::modify;
                }
            }
            if (id != cmd::modify)
                continue;
        }
        if ((e.statement & stmt_flag::insert) && (id == cmd::order_by || id == cmd::report)) {
            enq_message(message_text(ENQ_INVALID_FOR_INSERT));
            continue;
        }
        switch (id) {
        case cmd::select:
            if (select_fields_screen(nullptr, nullptr) != 0) {
                e.changed = 1;
                g.screen_state = 2;
            }
            break;
        case cmd::where:
        case cmd::having:
        case cmd::group_by:
        case cmd::order_by:
        case cmd::comment:
            // The enquiry is changed when the screen changed something.
            prompts().screen_changed = false;
            if (id == cmd::where || id == cmd::having)
                conditions_screen(id == cmd::where ? 1 : 0);
            else if (id == cmd::comment)
                edit_comments();
            else
                edit_field_list(id == cmd::group_by ? list_mode::group_by : list_mode::order_by);
            if (prompts().screen_changed)
                e.changed = 1;
            g.screen_state = 1;
            break;
        case cmd::modify:
            modify_field();
            break;
        case cmd::edit:
            edit_command();
            if (g.screen_state < 0)
                return;
            break;
        case cmd::report:
            if (e.report_format)
                report_painter();
            else
                g.screen_state = int16_t(report_menu(w));
            break;
        case cmd::extra:
            g.screen_state = int16_t(extra_menu());
            break;
        default:
            break;
        }
    }
}

int extra_menu()
{
    enquiry_record& e = enquiry();
    static menu_button items[] = {
        {1, 1, ENQ_OUTER_JOIN, ENQ_OUTER_JOIN_HELP, 0, 1},
        {2, 1, ENQ_DISTINCT, ENQ_DISTINCT_HELP, 0, 2},
    };
    win_rec* w = open_enq_window(4, 15, 18, 65, message_text(ENQ_EXTRA_MENU));
    if (!w)
        return 0;
    draw_box(w, 0, 0, 0, 4, 15);
    for (int last = 0;;) {
        const int chosen = choose_menu_item(w, items, 2, last, 1, 13);
        last = std::max(chosen, 0);
        if (chosen == 0) {
            edit_optional_joins();
            e.changed = 1;
        } else if (chosen == 1) {
            edit_distinct();
            e.changed = 1;
        } else {
            break;
        }
    }
    free_window(w);
    return 0;
}

int report_menu(win_rec* main)
{
    enquiry_record& e = enquiry();
    if (e.excel) {
        choose_output_format();
        e.changed = 1;
        if (e.excel) {
            put_padded_line(main, 0, 1, 22, message_text(ENQ_EXCEL), 12);
            return 0;
        }
        return 4;
    }
    static menu_button items[] = {
        {1, 1, ENQ_UNIQUE_RECORD, ENQ_UNIQUE_RECORD_HELP, 0, 1}, {2, 1, ENQ_REPORT_TITLE, ENQ_REPORT_TITLE_HELP, 0, 2},
        {3, 1, ENQ_FIELD_ORDER, ENQ_FIELD_ORDER_HELP, 0, 3},     {4, 1, ENQ_PAGE_BREAKS, ENQ_PAGE_BREAKS_HELP, 0, 4},
        {5, 1, ENQ_REPORT_WIDTH, ENQ_REPORT_WIDTH_HELP, 0, 5},   {6, 1, ENQ_LABEL_FORMAT, ENQ_LABEL_FORMAT_HELP, 0, 6},
        {7, 1, ENQ_OUTPUT_FORMAT, ENQ_OUTPUT_FORMAT_HELP, 0, 7}, {8, 1, ENQ_LST_RPT, ENQ_LST_RPT_HELP, 0, 9},
    };
    win_rec* w = open_enq_window(10, 19, 12, 61, message_text(ENQ_REPORT_MENU));
    if (!w)
        return 0;
    draw_box(w, 0, 0, 0, 10, 19);
    int state = 0;
    int last = 0;
    for (;;) {
        // Lst->Rpt is offered to list formats only.
        const bool list = !(e.list_flags & (list_flag::external | list_flag::spreadsheet));
        const int chosen = choose_menu_item(w, items, int(std::size(items)) - (list ? 0 : 1), last, 1, 17);
        if (chosen < 0)
            break;
        last = chosen;
        const int id = items[chosen].id;
        if (id == 9) {
            bool converted = false;
            state = std::max(state, convert_to_report(main, converted));
            if (converted)
                break;
            continue;
        }
        e.changed = 1;
        if (id == 1) {
            edit_field_list(list_mode::unique_record);
        } else if (id == 2) {
            edit_title_lines();
        } else if (id == 3) {
            edit_field_list(list_mode::field_order);
        } else if (id == 4) {
            edit_field_list(list_mode::new_page);
        } else if (id == 5) {
            edit_report_width();
        } else if (id == 6) {
            edit_label_format();
        } else if (id == 7) {
            choose_output_format();
            if (e.excel) {
                put_padded_line(main, 0, 1, 22, message_text(ENQ_EXCEL), 12);
                break;
            }
            const char* name = (e.list_flags & list_flag::spreadsheet) ? message_text(ENQ_SPREAD_SHEET)
                               : (e.list_flags & list_flag::external) ? message_text(ENQ_EXTERNAL_PADDED)
                                                                        : "LST         ";
            put_padded_line(main, 0, 1, 22, name, 12);
        }
        state = std::max(state, 1);
    }
    free_window(w);
    return state;
}

}  // namespace quo
