// The verb codes of the words the statement and expression compilers test
// for, each the generated constant of base/verbs.def (VERB_CODE_ and the
// name of the verb's first spelling), so that a compiler reads `w.end_if`
// where it means the word END-IF and a word the vocabulary lacks does not
// build.
#pragma once

#include <cstdint>

#include "base/verbs.h"

namespace quo {

// member name, the verb's constant without its VERB_CODE_ prefix
#define QUO_COMPILER_WORDS(X)                                                                             \
    X(lparen, LEFT_PAREN) X(rparen, RIGHT_PAREN) X(lbracket, LEFT_BRACKET) X(rbracket, RIGHT_BRACKET)     \
    X(lbrace, LEFT_BRACE) X(rbrace, RIGHT_BRACE) X(minus, MINUS) X(plus, PLUS) X(times_op, MULTIPLY)      \
    X(slash, DIVIDE) X(percent, REMAINDER) X(equals, EQUAL) X(greater_op, GREATER)                        \
    X(greater_eq, GREATER_EQUAL) X(less_op, LESS) X(less_eq, LESS_EQUAL) X(not_equal, NOT_EQUAL)          \
    X(bang_equal, NOT_EQUAL) X(plus_eq, PLUS_ASSIGN) X(minus_eq, MINUS_ASSIGN)                            \
    X(times_eq, MULTIPLY_ASSIGN) X(slash_eq, DIVIDE_ASSIGN) X(percent_eq, REMAINDER_ASSIGN)               \
    X(greater, GREATER) X(greater_than, GREATER) X(less, LESS) X(less_than, LESS) X(like, LIKE)           \
    X(between, BETWEEN) X(in, IN) X(not_, NOT) X(and_, AND) X(or_, OR) X(collate, COLLATE)                \
    X(ascii, ASCII) X(if_then_else, IF_THEN_ELSE) X(translate, TRANSLATE) X(show, SHOW) X(date, DATE)     \
    X(time, TIME) X(distinct, DISTINCT) X(unique, DISTINCT) X(char_, CHAR)                                \
    /* statements */                                                                                      \
    X(screen, SCREEN) X(menu, MENU) X(procedure, PROC) X(proc, PROC) X(api, API) X(define, DEFINE)        \
    X(field, DEFINE) X(fields, DEFINE) X(mode, MODE) X(modes, MODE) X(object, OBJECT) X(link, LINK)       \
    X(version_number, VERSION_NUMBER) X(accept, ACCEPT) X(check_box, CHECK_BOX)                           \
    X(radio_button, RADIO_BUTTON) X(display, DISPLAY) X(print, PRINT) X(clear, CLEAR)                     \
    X(refresh, REFRESH) X(box, BOX) X(box_character, BOX_CHAR) X(message, MESSAGE) X(abort, ABORT)        \
    X(acknowledge, ACKNOWLEDGE) X(report, REPORT) X(page, PAGE) X(skip, SKIP) X(need, NEED)               \
    X(open, OPEN) X(close, CLOSE) X(insert, INSERT) X(update, UPDATE) X(delete_, DELETE)                  \
    X(unlock, UNLOCK) X(save, SAVE) X(push, PUSH) X(restore, RESTORE) X(pop, POP)                         \
    X(initialise, INITIALISE) X(initialize, INITIALISE) X(transaction, TRANSACTION) X(begin, BEGIN)       \
    X(commit, COMMIT) X(roll_back, ROLL_BACK) X(locking_method, LOCKING_METHOD)                           \
    X(lock_method, LOCKING_METHOD) X(audit, AUDIT) X(get, GET) X(position, POSITION) X(serial, SERIAL)    \
    X(select, SELECT) X(re_select, RE_SELECT) X(if_, IF) X(while_, WHILE) X(repeat, REPEAT) X(for_, FOR)  \
    X(switch_, SWITCH) X(extract, EXTRACT) X(set, SET) X(string, STRING) X(confirm, CONFIRM)              \
    X(option, OPTION) X(do_, DO) X(call, CALL) X(spl, SPL) X(command, COMMAND) X(query, QUERY)            \
    X(enquiry, ENQUIRE) X(enquire, ENQUIRE) X(sql, SQL) X(exit, EXIT) X(re_enter, RE_ENTER)               \
    X(back_to_detail, BACK_TO_DETAIL) X(break_, BREAK) X(continue_, CONTINUE)                             \
    X(continue_entry, CONTINUE_ENTRY) X(pause, PAUSE) X(end_option, END_OPTION) X(end, END)               \
    X(end_if, END_IF) X(else_, ELSE) X(else_if, ELSE_IF) X(end_for, END_FOR) X(end_repeat, END_REPEAT)    \
    X(end_switch, END_SWITCH) X(end_while, END_WHILE) X(end_api, END_API)                                 \
    X(end_check_box, END_CHECK_BOX) X(end_confirm, END_CONFIRM) X(end_extract, END_EXTRACT)               \
    X(end_menu, END_MENU) X(end_on, END_ON) X(end_radio_button, END_RADIO_BUTTON)                         \
    X(end_procedure, END_PROCEDURE) X(end_record, END_RECORD) X(end_screen, END_SCREEN)                   \
    X(end_validation, END_VALIDATION) X(end_validations, END_VALIDATION) X(detail, DETAIL)                \
    X(after, AFTER) X(before, BEFORE) X(until, UNTIL) X(case_, CASE) X(label, LABEL) X(go_to, GO_TO)      \
    X(image, IMAGE)                                                                                       \
    /* clauses */                                                                                         \
    X(then, THEN) X(down, DOWN) X(to, TO) X(step, STEP) X(on, ON) X(of, OF) X(no_warning, NO_TITLE)       \
    X(no_title, NO_TITLE) X(no_warnings, NO_TITLE) X(finish, FINISH) X(finished, FINISH) X(when, WHEN)    \
    X(where, WHEN) X(next, NEXT) X(previous, PREV) X(prev, PREV) X(key, KEY) X(index, INDEX) X(all, ALL)  \
    X(lock, LOCK) X(same, SAME) X(different, DIFFERENT) X(page_no, PAGE_NO) X(page_number, PAGE_NO)       \
    X(drill_down_level, DRILL_DOWN_LEVEL) X(default_, DEFAULT) X(font, FONT) X(pitch, PITCH)              \
    X(point, POINT) X(inserting, INSERTING) X(replacing, REPLACING) X(deleting, DELETING)                 \
    X(appending, APPEND) X(append, APPEND) X(at, AT) X(local, LOCAL) X(sub_screen, SUB_SCREEN)            \
    X(parameters, PARAMETER) X(returning, RETURN) X(return_, RETURN) X(search, SEARCH) X(once, ONCE)      \
    X(initial_mode, INITIAL_MODE) X(is, IS) X(are, ARE) X(no_wait, NO_WAIT) X(background, BACKGROUND)     \
    X(spool, SPOOL) X(no_pause, NO_PAUSE) X(batch, BATCH) X(no_refresh, NO_REFRESH)                       \
    X(no_xterm, NO_XTERM) X(leave_files_open, LEAVE_FILES_OPEN) X(external, EXTERNAL) X(wait, WAIT)       \
    X(home, HOME) X(maximum_parameters, MAXIMUM_PARAMETERS) X(max_parameters, MAXIMUM_PARAMETERS)         \
    X(max_params, MAXIMUM_PARAMETERS) X(error, ERROR)                                                     \
    /* display and report statements */                                                                   \
    X(bitmap, BITMAP) X(blank_when_zero, BLANK_WHEN_ZERO) X(blank_decimals_when_zero, BLANK_DECIMALS_WHEN_ZERO) \
    X(scale, SCALE) X(tag, TAG) X(column_title, COLUMN_TITLE) X(section, SECTION)                         \
    X(no_new_line, NO_NEW_LINE) X(new_line, NEW_LINE) X(left, LEFT) X(right, RIGHT) X(centre, CENTER)     \
    X(right_coordinate, RIGHT_COORD) X(centre_coordinate, CENTER_COORD) X(bold, BOLD) X(italic, ITALIC)  \
    X(underline, UNDERLINE) X(inverse, INVERSE) X(dim, DIM) X(fixed_width_font, FIXED_WIDTH_FONT)        \
    X(bell, BELL) X(blink, BLINK) X(data, DATA) X(sunken, SUNKEN) X(static_, STATIC)                      \
    X(super_script, SUPER_SCRIPT) X(sub_script, SUB_SCRIPT) X(foreground, FOREGROUND) X(col, COL)         \
    X(double_, DOUBLE) X(no_cross, NO_CROSS) X(absolute_coordinates, ABSOLUTE_COORDINATE)                 \
    X(no_aspect_ratio, NO_ASPECT_RATIO) X(line, LINE) X(row, ROW) X(no_bell, NO_BELL) X(form, FORM)       \
    X(header, HEADER) X(footer, FOOTER) X(length, LENGTH) X(depth, DEPTH) X(width, WIDTH)                 \
    X(margin, MARGIN) X(direct, DIRECT) X(no_xml, NO_XML) X(spool_only, SPOOL_ONLY)                      \
    X(full_xml, FULL_XML) X(full_page, FULL_PAGE) X(to_screen, TO_SCREEN) X(no_message, NO_MESSAGE)       \
    X(name, NAME) X(style_class, STYLE_CLASS) X(can_hide, CAN_HIDE) X(hidden, HIDDEN)                     \
    X(no_footer, NO_FOOTER) X(no_header, NO_HEADER) X(no, NO) X(down_arrow, DOWN_ARROW)                   \
    X(help_key, HELP_KEY) X(left_arrow, LEFT_ARROW) X(right_arrow, RIGHT_ARROW) X(up_arrow, UP_ARROW)     \
    /* field and mode definitions */                                                                      \
    X(pic, PIC) X(picture, PIC) X(type, TYPE) X(occurs, OCCURS) X(times, TIMES)                           \
    X(upper_case, UPPER_CASE) X(lower_case, LOWER_CASE) X(justify, JUSTIFY)                               \
    X(data_base_column_name, DATA_BASE_COLUMN_NAME) X(db_column_name, DATA_BASE_COLUMN_NAME)              \
    X(use_name_in_data_base, USE_NAME_IN_DATA_BASE) X(use_name_in_db, USE_NAME_IN_DATA_BASE)              \
    X(drill_back, DRILL_BACK) X(round, ROUND) X(rounded, ROUND) X(alpha, ALPHA) X(number, NUMBER)         \
    X(numeric, NUMBER) X(decimal, DECIMAL) X(money, MONEY) X(float_, FLOAT) X(floating, FLOAT)            \
    X(packed, PACKED) X(zoned, ZONED) X(date_time, DATE_TIME) X(gmt_date_time, DATE_TIME)                 \
    X(local_date_time, LOCAL_DATE_TIME) X(boolean, BOOLEAN) X(binary_large_object, BINARY_LARGE_OBJECT)   \
    X(blob, BLOB) X(color, COLOR) X(colour, COLOR) X(entry, ENTRY) X(entry_once, ENTRY_ONCE)              \
    X(correct, CORRECT) X(duplicate, DUPLICATE) X(find, FIND) X(remove, REMOVE) X(next_scr, NEXT_SCR)     \
    X(prev_scr, PREV_SCR) X(process, PROCESS) X(currency, CURRENCY) X(current, CURRENT)                   \
    X(always_add, ALWAYS_ADD) X(always_show, ALWAYS_SHOW) X(no_hide, NO_HIDE) X(perform, PERFORM)         \
    X(prompt, PROMPT) X(help, HELP) X(security, SECURITY) X(icon, ICON)                                   \
    /* unit headings */                                                                                   \
    X(export_, EXPORT) X(no_override, NO_OVERRIDE) X(no_overrides, NO_OVERRIDE)                           \
    X(can_override, CAN_OVERRIDE) X(leave_parent_screen, LEAVE_PARENT_SCREEN)                             \
    X(stop_exit_all, STOP_EXIT_ALL) X(stop_exit_all_key, STOP_EXIT_ALL_KEY) X(title, TITLE)               \
    X(window_position, WINDOW_POSITION) X(tree_menu, TREE_MENU) X(tree_view, TREE_VIEW)                   \
    X(button_size, BUTTON_SIZE) X(button_width, BUTTON_SIZE) X(tool_tip, HELP)                            \
    X(review_bottom_to_top, REVIEW_BOTTOM_TO_TOP) X(review_from_current, REVIEW_FROM_CURRENT)             \
    X(review_from_end, REVIEW_FROM_END) X(review_from_start, REVIEW_FROM_START)                           \
    X(no_review_row_separators, NO_REVIEW_ROW_SEPARATORS)                                                 \
    X(no_review_column_separators, NO_REVIEW_COLUMN_SEPARATORS)                                           \
    X(no_review_separators, NO_REVIEW_SEPARATORS) X(start_on_current_record, START_ON_CURRENT_RECORD)     \
    X(stay_in_correct, STAY_IN_CORRECT) X(find_for_currency, FIND_FOR_CURRENCY)                           \
    X(prompt_for_search, PROMPT_FOR_SEARCH) X(no_prompt_for_search, NO_PROMPT_FOR_SEARCH)                 \
    X(no_ok_cancel, NO_OK_CANCEL) X(position_on_ok, POSITION_ON_OK) X(form_entry, FORM_ENTRY)             \
    X(sequential_entry, SEQUENTIAL_ENTRY) X(allow, ALLOW) X(allowed, ALLOW) X(window, WINDOW)             \
    X(relative, RELATIVE) X(review, REVIEW) X(data_grid, DATA_GRID) X(by, BY) X(prompts, PROMPT)          \
    X(at_sign, AT_SIGN)                                                                                   \
    /* objects and record statements */                                                                   \
    X(file, FILE) X(separator, SEPARATOR) X(version, VERSION) X(record, RECORD)                           \
    X(field_joins, FIELD_JOINS) X(no_field_joins, NO_FIELD_JOINS) X(no_rowid, NO_ROWID)                   \
    X(compress, COMPRESS) X(db_index_only, DATA_BASE_INDEX_ONLY) X(desc, DESC) X(c_isam_dat, C_ISAM_DAT)  \
    X(db_sequential, DATA_BASE_SEQUENTIAL) X(fixed_length_text, FIXED_LENGTH_TEXT) X(indexed, INDEXED)    \
    X(isam, ISAM) X(memory, MEMORY) X(pipe, PIPE) X(csv, CSV) X(prn, PRN) X(sequential, SEQUENTIAL)       \
    X(text, TEXT) X(into, INTO) X(from, FROM) X(work, WORK) X(free_locks, FREE_LOCKS)                     \
    X(leaving, LEAVING) X(wait_with_timeout, WAIT_WITH_TIMEOUT) X(off, OFF) X(lookup, LOOK_UP)            \
    X(first, FIRST) X(last, LAST) X(read_only, READ_ONLY) X(temporary, TEMP) X(permanent, PERMANENT)      \
    X(create, CREATE) X(truncate, TRUNCATE) X(private_, PRIVATE) X(index_on_close, INDEX_ON_CLOSE)      \
    /* field entry, look-ups, CONFIRM and OPTION */                                                       \
    X(validations, VALIDATION) X(before_accept, BEFORE_ACCEPT) X(end_before_accept, END_BEFORE_ACCEPT)    \
    X(before_check_box, BEFORE_CHECK_BOX) X(end_before_check_box, END_BEFORE_CHECK_BOX)                   \
    X(before_radio_button, BEFORE_RADIO_BUTTON) X(end_before_radio_button, END_BEFORE_RADIO_BUTTON)       \
    X(values, VALUES) X(value_title, VALUE_TITLE) X(optional, OPTIONAL) X(suppress, SUPPRESS)             \
    X(show_value, SHOW_VALUE) X(no_clear, NO_CLEAR) X(blank, BLANK) X(auto_return, AUTO_RETURN)           \
    X(edit, EDIT) X(fill, FILL) X(spaces, SPACE) X(zeros, ZERO) X(leading, LEADING) X(trailing, TRAILING) \
    X(with, WITH) X(timeout, TIME_OUT) X(help_context, HELP_CONTEXT) X(help_screen, HELP_SCREEN)          \
    X(showing, SHOWING) X(using_, USING) X(disallowed, DISALLOW) X(auto_, AUTO) X(no_prompt, NO_PROMPT)   \
    X(no_window, NO_WINDOW) X(confirmed, CONFIRMED) X(not_confirmed, NOT_CONFIRMED)                       \
    X(default_button, DEFAULT_BUTTON) X(hot_key, HOT_KEY) X(text_position, TEXT_POSITION) X(log, LOG)     \
    X(bitmap_pushed, BITMAP_PUSHED) X(bitmap_focus, BITMAP_FOCUS) X(bitmap_greyed, BITMAP_GRAYED)         \
    X(bitmap_hover, BITMAP_HOVER) X(level, LEVEL) X(primary, PRIMARY) X(yes, YES) X(local_yes, LOCAL_YES) \
    X(local_no, LOCAL_NO)   \
    /* SELECT */                                                                                          \
    X(group, GROUP) X(having, HAVING) X(order, ORDER) X(union_, UNION) X(distinctrow, DISTINCTROW)        \
    X(for_update, FOR_UPDATE) X(end_select, END_SELECT) X(join, JOIN) X(inner, INNER) X(outer, OUTER)     \
    X(oj, OJ) X(asc, ASC) X(ascending, ASCEND) X(comma, COMMA) X(as, AS)                                  \
    /* Sub-query operands and INPUT values of the query tools */                                          \
    X(exists, EXISTS) X(any, ANY) X(some, SOME) X(input, INPUT)

// One member per X entry of QUO_COMPILER_WORDS, holding the code of its verb: X(end_if, END_IF)
// becomes a uint32_t end_if that starts as VERB_CODE_END_IF. Member names are unique but codes are
// not. greater_op, greater and greater_than all hold VERB_CODE_GREATER, and where holds the same
// code as when, so a test against one of them matches a word written as any of the others. In a
// chain of tests the first of two such names takes both spellings and the later branch is not
// reached. Code that must know which spelling was written can't learn it from these values.
struct word_codes {
// The ## joins the prefix to the second argument before that argument is macro-expanded, so a name
// such as ERROR or IN stays intact even where an earlier header defines a macro called that. The
// first argument has no such protection: a macro already defined with a member's name would be
// substituted into the declaration. Members whose plain name would be a C++ keyword or operator
// word end in an underscore, as in if_, not_ and delete_; their constants need none, because the
// prefix makes them ordinary identifiers. The semicolon is part of the macro since the list puts
// nothing between its entries.
#define QUO_WORD_MEMBER(name, code) uint32_t name = VERB_CODE_##code;
    // Expands the whole list into member declarations. A new word needs one more X entry in the
    // list and no change here. The same member name twice is a redeclaration and stops the build,
    // while the same constant twice just makes a synonym. The list is a single macro, so each of
    // its lines but the last must end in a backslash, and remarks inside it must stay block
    // comments: once the lines are joined, a line comment would swallow the entries after it. The
    // order of the entries decides the layout of the struct, not the value of a member.
    QUO_COMPILER_WORDS(QUO_WORD_MEMBER)
#undef QUO_WORD_MEMBER
};

// Gives access to the one shared table, to be held as a const word_codes& and read through it. The
// function is inline with external linkage, so the translation units that include this header
// share a single codes object instead of each keeping its own. That also means they must all be
// built from the same word list; objects compiled against an older list would read members at the
// wrong offsets. The members are not constant expressions when read through the reference: they
// serve in comparisons such as code == w.end_if, but not as case labels of a switch or as template
// arguments.
inline const word_codes& words()
{
    // A const object without an initialiser is accepted here only because the member macro gives
    // each member a default value. A member added to word_codes by hand without one would stop
    // this line from compiling, rather than leave a code undefined. The object is set up once, at
    // the latest on the first call, and the language makes that hold even when several threads
    // arrive together. Being const, it needs no lock for reading afterwards.
    static const word_codes codes;
    // The reference stays valid for the rest of the program, so a compiler object may keep it as a
    // member or fetch it again in each function with the same result. The members are plain
    // integers with nothing to destroy, so destructors of other static objects can still read
    // them. Take the result by reference: a variable declared as plain word_codes would copy the
    // whole table, hundreds of codes, each time its function runs.
    return codes;
}

}  // namespace quo
