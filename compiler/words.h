// The verb codes of the words the statement and expression compilers test
// for, looked up once in the verb table (base/verbs.h) by their text, so that
// a compiler reads `w.end_if` where it means the word END-IF.
#pragma once

#include <cstdint>

namespace quo {

// member name, word as the verb table holds it
#define QUO_COMPILER_WORDS(X)                                                                           \
    X(lparen, "(") X(rparen, ")") X(lbracket, "[") X(rbracket, "]") X(lbrace, "{") X(rbrace, "}")       \
    X(minus, "-") X(plus, "+") X(times_op, "*") X(slash, "/") X(percent, "%") X(equals, "=")            \
    X(greater_op, ">") X(greater_eq, ">=") X(less_op, "<") X(less_eq, "<=") X(not_equal, "<>")           \
    X(bang_equal, "!=") X(plus_eq, "+=") X(minus_eq, "-=") X(times_eq, "*=") X(slash_eq, "/=")          \
    X(percent_eq, "%=") X(greater, "greater") X(greater_than, "greater_than") X(less, "less")            \
    X(less_than, "less_than") X(like, "like") X(between, "between") X(in, "in") X(not_, "not")          \
    X(and_, "and") X(or_, "or") X(collate, "collate") X(ascii, "ascii") X(if_then_else, "if_then_else") \
    X(translate, "translate") X(show, "show") X(date, "date") X(time, "time") X(distinct, "distinct")   \
    X(unique, "unique") X(char_, "char")                                                                \
    /* statements */                                                                                    \
    X(screen, "screen") X(menu, "menu") X(procedure, "procedure") X(proc, "proc") X(api, "api")          \
    X(define, "define") X(field, "field") X(fields, "fields") X(mode, "mode") X(modes, "modes")          \
    X(object, "object") X(link, "link") X(version_number, "version_number") X(accept, "accept")         \
    X(check_box, "check_box") X(radio_button, "radio_button") X(display, "display") X(print, "print")   \
    X(clear, "clear") X(refresh, "refresh") X(box, "box") X(box_character, "box_character")             \
    X(message, "message") X(abort, "abort") X(acknowledge, "acknowledge") X(report, "report")           \
    X(page, "page") X(skip, "skip") X(need, "need") X(open, "open") X(close, "close")                   \
    X(insert, "insert") X(update, "update") X(delete_, "delete") X(unlock, "unlock") X(save, "save")     \
    X(push, "push") X(restore, "restore") X(pop, "pop") X(initialise, "initialise")                     \
    X(initialize, "initialize") X(transaction, "transaction") X(begin, "begin") X(commit, "commit")      \
    X(roll_back, "roll_back") X(locking_method, "locking_method") X(lock_method, "lock_method")         \
    X(audit, "audit") X(get, "get") X(position, "position") X(serial, "serial") X(select, "select")     \
    X(re_select, "re_select") X(if_, "if") X(while_, "while") X(repeat, "repeat") X(for_, "for")        \
    X(switch_, "switch") X(extract, "extract") X(set, "set") X(string, "string") X(confirm, "confirm")  \
    X(option, "option") X(do_, "do") X(call, "call") X(spl, "spl") X(command, "command")                \
    X(query, "query") X(enquiry, "enquiry") X(enquire, "enquire") X(sql, "sql") X(exit, "exit")         \
    X(re_enter, "re_enter") X(back_to_detail, "back_to_detail") X(break_, "break")                      \
    X(continue_, "continue") X(continue_entry, "continue_entry") X(pause, "pause")                      \
    X(end_option, "end_option") X(end, "end") X(end_if, "end_if") X(else_, "else") X(else_if, "else_if") \
    X(end_for, "end_for") X(end_repeat, "end_repeat") X(end_switch, "end_switch")                       \
    X(end_while, "end_while") X(end_api, "end_api") X(end_check_box, "end_check_box")                   \
    X(end_confirm, "end_confirm") X(end_extract, "end_extract") X(end_menu, "end_menu")                 \
    X(end_on, "end_on") X(end_radio_button, "end_radio_button") X(end_procedure, "end_procedure")       \
    X(end_record, "end_record") X(end_screen, "end_screen") X(end_validation, "end_validation")         \
    X(end_validations, "end_validations") X(detail, "detail") X(after, "after") X(before, "before")     \
    X(until, "until") X(case_, "case") X(label, "label") X(go_to, "go_to") X(image, "image")            \
    /* clauses */                                                                                       \
    X(then, "then") X(down, "down") X(to, "to") X(step, "step") X(on, "on") X(of, "of")                 \
    X(no_warning, "no_warning") X(no_title, "no_title") X(no_warnings, "no_warnings")                   \
    X(finish, "finish") X(finished, "finished") X(when, "when") X(where, "where") X(next, "next")       \
    X(previous, "previous") X(prev, "prev") X(key, "key") X(index, "index") X(all, "all")               \
    X(lock, "lock") X(same, "same") X(different, "different") X(page_no, "page_no")                     \
    X(page_number, "page_number") X(drill_down_level, "drill_down_level") X(default_, "default")        \
    X(font, "font") X(pitch, "pitch") X(point, "point") X(inserting, "inserting")                       \
    X(replacing, "replacing") X(deleting, "deleting") X(appending, "appending") X(append, "append")     \
    X(at, "at") X(local, "local") X(sub_screen, "sub_screen") X(parameters, "parameters")               \
    X(returning, "returning") X(return_, "return") X(search, "search") X(once, "once")                  \
    X(initial_mode, "initial_mode") X(is, "is") X(are, "are") X(no_wait, "no_wait")                     \
    X(background, "background") X(spool, "spool") X(no_pause, "no_pause") X(batch, "batch")             \
    X(no_refresh, "no_refresh") X(no_xterm, "no_xterm") X(leave_files_open, "leave_files_open")         \
    X(external, "external") X(wait, "wait") X(home, "home") X(maximum_parameters, "maximum_parameters") \
    X(max_parameters, "max_parameters") X(max_params, "max_params") X(error, "error")    \
    /* field and mode definitions */                                                                    \
    X(pic, "pic") X(picture, "picture") X(type, "type") X(occurs, "occurs") X(times, "times")          \
    X(upper_case, "upper_case") X(lower_case, "lower_case") X(justify, "justify")                       \
    X(data_base_column_name, "data_base_column_name") X(db_column_name, "db_column_name")               \
    X(use_name_in_data_base, "use_name_in_data_base") X(use_name_in_db, "use_name_in_db")               \
    X(drill_back, "drill_back") X(round, "round") X(rounded, "rounded") X(alpha, "alpha")               \
    X(number, "number") X(numeric, "numeric") X(decimal, "decimal") X(money, "money")                   \
    X(float_, "float") X(floating, "floating") X(packed, "packed") X(zoned, "zoned")                    \
    X(date_time, "date_time") X(gmt_date_time, "gmt_date_time") X(local_date_time, "local_date_time")   \
    X(boolean, "boolean") X(binary_large_object, "binary_large_object") X(blob, "blob")                 \
    X(color, "color") X(colour, "colour") X(entry, "entry") X(entry_once, "entry_once")                 \
    X(correct, "correct") X(duplicate, "duplicate") X(find, "find") X(remove, "remove")                 \
    X(next_scr, "next_scr") X(prev_scr, "prev_scr") X(process, "process") X(currency, "currency")      \
    X(current, "current") X(always_add, "always_add") X(always_show, "always_show")                     \
    X(no_hide, "no_hide") X(perform, "perform") X(prompt, "prompt") X(help, "help")                     \
    X(security, "security") X(icon, "icon")                                                             \
    /* unit headings */                                                                                 \
    X(export_, "export") X(no_override, "no_override") X(no_overrides, "no_overrides")                  \
    X(can_override, "can_override") X(leave_parent_screen, "leave_parent_screen")                       \
    X(stop_exit_all, "stop_exit_all") X(stop_exit_all_key, "stop_exit_all_key") X(title, "title")       \
    X(window_position, "window_position") X(tree_menu, "tree_menu") X(tree_view, "tree_view")           \
    X(button_size, "button_size") X(button_width, "button_width") X(tool_tip, "tool_tip")               \
    X(review_bottom_to_top, "review_bottom_to_top") X(review_from_current, "review_from_current")       \
    X(review_from_end, "review_from_end") X(review_from_start, "review_from_start")                     \
    X(no_review_row_separators, "no_review_row_separators")                                             \
    X(no_review_column_separators, "no_review_column_separators")                                       \
    X(no_review_separators, "no_review_separators") X(start_on_current_record, "start_on_current_record") \
    X(stay_in_correct, "stay_in_correct") X(find_for_currency, "find_for_currency")                     \
    X(prompt_for_search, "prompt_for_search") X(no_prompt_for_search, "no_prompt_for_search")           \
    X(no_ok_cancel, "no_ok_cancel") X(position_on_ok, "position_on_ok") X(form_entry, "form_entry")     \
    X(sequential_entry, "sequential_entry") X(allow, "allow") X(allowed, "allowed")                        \
    X(window, "window") X(relative, "relative") X(review, "review") X(data_grid, "data_grid")           \
    X(by, "by") X(prompts, "prompts") X(at_sign, "@")

struct word_codes {
#define QUO_WORD_MEMBER(name, word) uint32_t name = 0;
    QUO_COMPILER_WORDS(QUO_WORD_MEMBER)
#undef QUO_WORD_MEMBER
};

// The codes, looked up on first use.
const word_codes& words();
// The first word of the list the verb table does not know, or nullptr.
const char* missing_compiler_word();

}  // namespace quo
