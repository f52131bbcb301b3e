/*
 * Checks the language's word table and the program that generates it. A word's code carries its
 * verb number in the low 16 bits and its classes in the high 16, and 0 means no word, so the loops
 * over the table run until a code of 0. The tests compare the table with a word list kept here,
 * then look words up, turn codes back into names and check numbers and classes against each other.
 * The last two run the built generator as a child process on a small definition, first as it
 * stands and then spoiled in one way at a time.
 */
#include "base/verbs.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace quo;

namespace {

// Every word of the language in table order, as the language defines it.
// Each word is followed by a comma, the last excepted; the word "," itself
// is written ",,".
const char* const language_words = R"words(
    !=, %, %=, (, ), *, *=, +, +=, ,, -, -=, /, /=, <, <=, <>, =, >, >=, @, [, ], a_and, abort, abs,
    absolute_coordinate, absolute_coordinates, accept, acknowledge, active_pid, add_month, add_months,
    admin_folder_icon, admin_icon, after, all, allow, allowed, alpha, alter, always_add, always_show,
    and, a_not, any, a_or, api, append, appending, aqua, are, as, asc, ascend, ascending, ascii,
    ascii_char, ascii_num, at, attach, audit, auto, automatic, automatically, auto_return, average, avg,
    background, back_to_detail, batch, batched, before, before_accept, before_check_box,
    before_radio_button, begin, bell, between, binary_large_object, bitmap, bitmap_focus, bitmap_grayed,
    bitmap_greyed, bitmap_hover, bitmap_pushed, black, blank, blank_decimals_when_zero, blank_icon,
    blank_when_zero, blink, blinking, blob, blue, blue_folder_icon, bold, boolean, box, box_bottom,
    box_char, box_character, box_left, box_right, box_top, break, breaks, brown, button_size,
    button_width, by, call, can_do_graphics, can_hide, can_ole, can_override, case, cd,
    cd_without_close_all, center, center_coord, center_coordinate, centre, centre_coord,
    centre_coordinate, change_db_schema_password, change_db_user_password, char, check, check_box, chr,
    c_isam_dat, clear, close, close_clip_board, col, collate, col_no, color, color_picker, colour,
    colour_picker, column, column_number, column_title, command, commit, compress, concat, concatinate,
    confirm, confirmed, continue, continue_entry, correct, cos, count, create, create_clip_board,
    create_db_schema, create_db_user, csv, currency, currency_sign, current, cursor, cyan, data,
    data_base, data_base_column_name, data_base_command, data_base_index_only, data_base_sequential,
    data_base_table_name, data_base_type, data_grid, date, date2julian, date_from_date_time, date_time,
    date_to_julian, day, day_name, days, days_in_month, db_column_name, db_command, db_index_only,
    db_sequential, db_table_name, db_type, dde_error_status, dde_execute, dde_initiate, dde_poke,
    dde_request, dde_terminate, decimal, default, default_button, define, delete, delete_registry_value,
    deleting, depth, desc, descending, detach, detail, diary, different, dim, dir, direct, directory,
    disallow, disallowed, display, distinct, distinctrow, do, double, double_box_bottom,
    double_box_left, double_box_right, double_box_top, dow, down, down_arrow, drill_back,
    drill_down_level, drop, duplicate, edit, edits, else, else_if, enable_status_bar,
    enable_system_menu, enable_tool_bar, end, end_api, end_before_accept, end_before_check_box,
    end_before_radio_button, end_check_box, end_confirm, end_extract, end_for, end_if, end_loop,
    end_menu, end_on, end_option, end_procedure, end_radio_button, end_record, end_repeat, end_screen,
    end_select, end_switch, end_validation, end_validations, end_while, enquire, enquiry,
    enquiry_folder_icon, entry, entry_once, error, error_description, escape, excel, exists, exit,
    exit_status, export, external, extract, false, favourites_folder_icon, fetch, field, field_joins,
    fields, file, file_exists, file_name, file_status, file_version, fill, find, find_for_currency,
    find_param, find_parameter, finish, finish_dir_search, finished, first, fixed_length_text,
    fixed_width_font, flash, flashing, float, floating, folder_icon, font, footer, footing, for,
    foreground, form, format, format_pic, format_picture, form_entry, forms, for_update, fraction,
    free_locks, from, fstr, full_page, full_xml, function_key, fushia, get, get_clip_board, get_env,
    get_environment, get_field_value, get_field_value_alpha, get_field_value_numeric, get_param,
    get_parameter, get_registry_value, get_system_metrics, gid, giving, gmt, gmt_date_time, gm_time,
    go_to, grant, grant_db_schema, gray, greater, greater_than, green, green_folder_icon, grey, group,
    have_mouse, having, header, heading, headings, help, help_context, help_key, help_screen, hidden,
    hide, home, hot_key, hour, hours, icon, idx, if, if_then_else, image, in, index, indexed,
    index_on_close, info, information, initialise, initialize, initial_mode, inner, input, insert,
    inserting, integer, into, inverse, is, is_a_dir, is_a_directory, isam, italic, italics, join,
    julian, julian2date, julian_date, julian_to_date, justify, key, label, last, leading, leap_year,
    leave_files_open, leave_parent_screen, leaving, left, left_arrow, left_justify, length, less,
    less_than, level, like, lime, line, line_no, line_number, lines, link, load, local, local_cd,
    local_cd_without_close_all, local_date_time, local_dir, local_no, local_yes, lock,
    locked-folder-icon, locking_method, lock_method, log, login_id, logon_id, look_up, loop, lotus,
    lower_case, l_shift, lst, magenta, mail, mail_add_line, mail_at_end, mail_attach, mail_cancel,
    mail_login, mail_logoff, mail_logon, mail_read, mail_read_line, mail_send, mail_start, margin,
    maroon, max, maximum, maximum_parameters, max_parameters, max_params, max_screen_columns,
    max_screen_lines, max_screen_rows, max_value, memory, menu, message, min, minimum, minute, minutes,
    min_value, mk_dir, mode, mode_name, modes, modification_time, money, month, month_name, months,
    mouse_column, mouse_row, name, navy, need, new, new_line, next, next_dir_entry, next_scr, no,
    no_aspect_ratio, no_bell, no_clear, no_cross, node_name, no_field_joins, no_footer, no_footing,
    no_header, no_heading, no_hide, no_join, no_joins, no_message, no_new_line, no_offset, no_ok_cancel,
    no_override, no_overrides, no_pause, no_prompt, no_prompt_for_search, no_refresh,
    no_review_column_separators, no_review_row_separators, no_review_separators, no_rowid, not,
    not_confirmed, no_title, no_wait, no_warning, no_warnings, no_window, no_xml, no_xterm, num, number,
    numeric, object, occurance, occurence, occurrance, occurrence, occurs, of, off, oj, ole_call_method,
    ole_dispatch_id, ole_error_status, ole_get_date, ole_get_date_time, ole_get_number, ole_get_string,
    ole_get_time, ole_initiate, ole_interface_no, ole_put_date, ole_put_date_time, ole_put_number,
    ole_put_string, ole_put_time, ole_terminate, olive, on, once, open, open_clip_board,
    operating_system, option, optional, or, order, outer, packed, page, page_no, page_number, param_cnt,
    param_count, parameter, parameters, pattern, pause, perform, period_end_icon, permanent, pic,
    picture, pid, pipe, pitch, point, pop, position, position_on_ok, power_of, prev, previous, prev_scr,
    primary, print, private, prn, proc, procedure, process, prompt, prompt_for_search, prompts,
    prompt_search, pr_test, purple, push, put_clip_board, query, question_icon, quolan_release,
    quolan_user_flags, quouser_flags, radio_button, random, read_only, record, recover, red,
    red_folder_icon, re_enter, refresh, refresh_quick_links, relative, remove, rename, repair, repeat,
    repeating, replacing, report, report_folder_icon, report_icon, report_is_xml, re_select, reserved,
    restore, return, returning, review, review_bottom_to_top, review_from_current, review_from_end,
    review_from_start, review_row, revoke, revoke_db_schema, rgb_to_color, rgb_to_colour, right,
    right_arrow, right_coord, right_coordinate, right_justify, rm_dir, roll_back, round, rounded, row,
    row_no, row_number, rows, rpt, r_shift, same, save, scale, screen, screen_icon, screen_mode, scroll,
    search, search_mode, second, seconds, section, security, security_level, select, send_signal,
    separator, sequential, sequential_entry, serial, set, set_background, set_background_image,
    set_data_area_name, set_env, set_environment, set_foreground_image, set_function_code,
    set_help_context, set_module_code, set_quolan_name, set_registry_value, set_window_title, shade,
    show, showing, show_value, sign_of, silver, sin, size_of, skip, sleep, smallest_increment, some,
    sort, space, spaces, spl, spool, spool_file_name, spool_only, sql, square_root, stack, start,
    start_dir_search, start_on_current_record, static, stay_in_correct, step, stop_exit_all,
    stop_exit_all_key, str, str_concat, string, string_concat, string_length, str_len, style_class,
    sub_screen, sub_script, sub_string, sub_total, sum, sum_array, sunken, super_script, suppress,
    switch, system_time, sys_time, tag, tan, teal, temp, temporary, text, text_position, then, time,
    time_elapsed, time_from_date_time, time_out, times, time_zone, title, to, tod, today, tool_tip,
    to_screen, total, trailing, transaction, transaction_icon, translate, tree_menu, tree_view, true,
    truncate, tty, type, uid, underline, underlined, union, unique, unload, unlock, until, up_arrow,
    update, upper_case, use, use_name_in_data_base, use_name_in_db, user_group, using, val, validation,
    validations, valid_num, valid_number, value, values, value_title, version, version_number, wait,
    wait_for_input, wait_with_timeout, when, where, while, white, width, window, window_position, with,
    within, work, year, years, yellow, yes, zero, zeros, zoned, zstr, {, }
)words";

// Splits the list at white space, so line breaks in it carry no meaning. Words come back in the
// order listed, which the table test needs as it compares entry by entry.
std::vector<std::string> listed_words()
{
    std::istringstream in(language_words);
    std::vector<std::string> words;
    for (std::string token; in >> token;) {
        // Takes off the separating comma, but just from a token of more than one character: ",,"
        // becomes the word ",", "!=," becomes "!=", and the closing "}" has no comma to lose.
        if (token.size() > 1 && token.back() == ',') token.pop_back();
        words.push_back(token);
    }
    return words;
}

// Drops the verb number and keeps the class bits. An unknown word gives 0, the same as a word
// without classes, so a check for absent classes also passes for a misspelt word.
uint32_t classes_of(const char* word)
{
    return find_verb(word) & 0xFFFF0000u;
}

// True when the word has every one of the bits, not just some of them. EXPECT_FALSE with a mask of
// several classes would thus accept a word that has one of them; the negative checks below name a
// single class.
bool has(const char* word, uint32_t bits)
{
    return (find_verb(word) & bits) == bits;
}

}  // namespace

TEST(Verbs, TableHoldsEveryWordOfTheLanguageInOrder)
{
    const auto words = listed_words();
    // These stop the test at once if the sizes differ, because the loop below reads as many table
    // entries as the list has words. The table has one entry more, the sentinel.
    ASSERT_EQ(words.size(), 829u);
    ASSERT_EQ(verb_table_size, words.size() + 1);
    EXPECT_EQ(VERB_WORD_COUNT, 829);
    for (size_t i = 0; i < words.size(); ++i) {
        EXPECT_STREQ(verb_table[i].name, words[i].c_str()) << "entry " << i;
        EXPECT_NE(verb_table[i].code, 0u) << words[i];
    }
    // The sentinel's name is the character 0x7F, which sorts after "}" (0x7D), the last word, so
    // the table stays in order up to its end.
    EXPECT_STREQ(verb_table[words.size()].name, "\x7F");
    EXPECT_EQ(verb_table[words.size()].code, 0u);
    EXPECT_EQ(check_verb_order(), nullptr);
}

TEST(Verbs, FindVerbFollowsTheSpellingRules)
{
    // An underscore of the table's spelling may be written as '-' or left out, so end_if, end-if
    // and endif are one word. An underscore the table does not have, doubled or at the end, makes
    // the word unknown, and so does a missing or extra letter.
    struct {
        const char* word;
        const char* as;  // the table word it must find; nullptr: not found
    } cases[] = {
        {"color", "color"},
        {"colour", "colour"},
        {"end_if", "end_if"},
        {"end-if", "end_if"},
        {"endif", "end_if"},
        {"end__if", nullptr},
        {"end_if_", nullptr},
        {"re-select", "re_select"},
        {"reselect", "re_select"},
        {"locked-folder-icon", "locked-folder-icon"},
        {"!=", "!="},
        {"-", "-"},
        {"-=", "-="},
        {"}", "}"},
        {"a_and", "a_and"},
        {"aand", "a_and"},
        {"colo", nullptr},
        {"colors", nullptr},
        {"COLOR", nullptr},  // the lexers lower-case a word before they look it up
        {"customer_name", nullptr},
        {"", nullptr},
        {"\x7F", nullptr},  // the sentinel is no word
    };
    for (const auto& c : cases) {
        const uint32_t code = find_verb(c.word);
        if (c.as == nullptr) {
            EXPECT_EQ(code, 0u) << c.word;
            continue;
        }
        // Finds the expected code by plain text comparison, without the spelling rules under test.
        // Spellings of one verb share a code, so the row for colour shows that it is found, not
        // which of the two entries matched.
        uint32_t expected = 0;
        for (size_t i = 0; verb_table[i].code != 0; ++i) {
            if (std::strcmp(verb_table[i].name, c.as) == 0) expected = verb_table[i].code;
        }
        // A row whose expected word is not in the table fails here rather than comparing against
        // 0.
        ASSERT_NE(expected, 0u) << c.as;
        EXPECT_EQ(code, expected) << c.word;
    }
    EXPECT_EQ(find_verb(nullptr), 0u);
}

TEST(Verbs, EveryWordFindsItsOwnEntry)
{
    // Goes through the table with its own spellings, so a word that the lookup cannot reach shows
    // up by name. It compares codes, which a synonym's entry would satisfy as well.
    for (size_t i = 0; verb_table[i].code != 0; ++i) {
        EXPECT_EQ(find_verb(verb_table[i].name), verb_table[i].code) << verb_table[i].name;
    }
}

TEST(Verbs, CompareVerbOrdersAndMatches)
{
    // The first argument is the word looked up, the second the table's name. A single underscore
    // inside a word does not count in the order: lst comes after l_shift because t follows h, and
    // abort after a_and because b follows the second a. In end__if the second underscore meets the
    // i of the name and sorts below it. A '-' in front is an ordinary character, so -x does not
    // match x.
    struct {
        const char* word;
        const char* name;
        int sign;
    } cases[] = {
        {"end_if", "end_if", 0},   {"end-if", "end_if", 0},  {"endif", "end_if", 0},
        {"end__if", "end_if", -1}, {"a_and", "@", 1},        {"abort", "a_and", 1},
        {"abort", "abs", -1},      {"-", "-", 0},            {"-x", "x", -1},
        {"lst", "l_shift", 1},     {"l_shift", "lower_case", 1},
        {"end", "end_if", -1},     {"\x7F", "}", 1},
    };
    for (const auto& c : cases) {
        const int r = compare_verb(c.word, c.name);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.word << " / " << c.name;
    }
    EXPECT_EQ(compare_verb("end__if", "end_if"), -1);
}

TEST(Verbs, VerbNameGivesTheFirstSpelling)
{
    // The name is that of the first table entry with the number: color stands before colour, proc
    // before procedure, average before avg and != before <>, so the synonyms come back as those.
    EXPECT_STREQ(verb_name(700), "color");
    EXPECT_STREQ(verb_name(find_verb("colour")), "color");
    EXPECT_STREQ(verb_name(VERB_CLASS_CLAUSE | 700), "color");  // class bits do not count
    EXPECT_STREQ(verb_name(3380), "proc");
    EXPECT_STREQ(verb_name(find_verb("add_months")), "add_month");
    EXPECT_STREQ(verb_name(find_verb("<>")), "!=");
    EXPECT_STREQ(verb_name(find_verb("avg")), "average");
    // A number that no word has gives nullptr, not an empty string, so callers must test for it
    // before they print the name.
    EXPECT_EQ(verb_name(0), nullptr);
    EXPECT_EQ(verb_name(1), nullptr);
    EXPECT_EQ(verb_name(0xFFFF), nullptr);
    // Round trip for every word: the name of its code is a spelling of the
    // same verb, and the first one in the table.
    for (size_t i = 0; verb_table[i].code != 0; ++i) {
        const char* name = verb_name(verb_table[i].code);
        ASSERT_NE(name, nullptr) << verb_table[i].name;
        EXPECT_EQ(find_verb(name), verb_table[i].code) << verb_table[i].name;
        // Stops when the pointers are equal, not the texts, so verb_name must return the name
        // string of the table itself. The entries passed on the way must have other numbers, which
        // proves that the name found is the first with its number.
        for (size_t j = 0; verb_table[j].name != name; ++j) {
            EXPECT_NE(verb_number(verb_table[j].code), verb_number(verb_table[i].code)) << verb_table[i].name;
        }
    }
}

TEST(Verbs, CheckVerbOrderFindsTheFirstWordOutOfOrder)
{
    const verb_entry ordered[] = {{"abort", 1}, {"accept", 2}, {"\x7F", 0}};
    EXPECT_EQ(check_verb_order(ordered), nullptr);
    // abs belongs before accept, so it is the first word not above the one before it; add after it
    // is in order again. The answer is the misplaced word's name, or nullptr for a table in order.
    const verb_entry swapped[] = {{"abort", 1}, {"accept", 2}, {"abs", 3}, {"add", 4}, {"\x7F", 0}};
    EXPECT_STREQ(check_verb_order(swapped), "abs");
    // endif equals end_if by the spelling rules, so it counts as a word given twice although the
    // texts differ.
    const verb_entry doubled[] = {{"abort", 1}, {"end_if", 2}, {"endif", 3}, {"\x7F", 0}};
    EXPECT_STREQ(check_verb_order(doubled), "endif");
    const verb_entry only_sentinel[] = {{"\x7F", 0}};
    EXPECT_EQ(check_verb_order(only_sentinel), nullptr);
}

TEST(Verbs, FixedNumbersAndCodes)
{
    // Literal numbers rather than the generated constants, so that renumbering a verb fails here
    // even though the table and the constants would still agree with each other.
    struct {
        const char* word;
        uint16_t number;
    } numbers[] = {
        {"color", 700},    {"colour", 700},     {"add_month", 150}, {"add_months", 150}, {"procedure", 3380},
        {"proc", 3380},    {"!=", 3000},        {"<>", 3000},       {"(", 2370},         {")", 3730},
        {"[", 2590},       {"]", 3800},         {"*", 2780},        {",", 715},          {"avg", 350},
        {"average", 350},  {"count", 820},      {"max", 2630},      {"maximum", 2630},   {"min", 2690},
        {"minimum", 2690}, {"sum", 4240},       {"translate", 4455}, {"=", 1510},        {"<", 2400},
        {"less", 2400},    {"less_than", 2400}, {"<=", 2410},        {">", 1950},         {"greater", 1950},
        {"greater_than", 1950}, {">=", 1960},
    };
    for (const auto& n : numbers) EXPECT_EQ(verb_number(find_verb(n.word)), n.number) << n.word;

    // Whole codes the compiled programs and the SELECT engine carry.
    EXPECT_EQ(find_verb("count"), 0x09100334u);
    // The code is class bits plus number: 0x1090 is 4240, the number of sum above, and 0x0910 its
    // classes.
    EXPECT_EQ(find_verb("sum"), 0x09101090u);
    EXPECT_EQ(find_verb("avg"), 0x0910015Eu);
    EXPECT_EQ(find_verb("min"), 0x09100A82u);
    EXPECT_EQ(find_verb("max"), 0x09100A46u);
    EXPECT_EQ(find_verb("!="), 3000u);
    EXPECT_EQ(classes_of("abort"), 0x30000000u);
    EXPECT_EQ(classes_of("color"), 0x10000000u);
    // abs has 0x0002 over average in its high half, the class for functions of a list section,
    // which the aggregates lack. dde_execute keeps 0x0800, the operand class, since the enquiry
    // tools do not know it. abort's 0x3000 is statement and clause together, color's 0x1000 clause
    // alone.
    EXPECT_EQ(classes_of("abs"), 0x09120000u);
    EXPECT_EQ(classes_of("average"), 0x09100000u);
    EXPECT_EQ(classes_of("dde_execute"), 0x08000000u);

    // The generated constants say the same.
    EXPECT_EQ(VERB_COLOR, 700);
    EXPECT_EQ(VERB_PROC, 3380);
    EXPECT_EQ(VERB_NOT_EQUAL, 3000);
    EXPECT_EQ(VERB_LEFT_PAREN, 2370);
    EXPECT_EQ(VERB_COMMA, 715);
    EXPECT_EQ(VERB_TRANSLATE, 4455);
    EXPECT_EQ(VERB_CODE_COUNT, find_verb("count"));
    // The constant's name comes from the table's spelling end_if; the lookup uses another spelling
    // of it and must reach the same code.
    EXPECT_EQ(VERB_CODE_END_IF, find_verb("end-if"));
    EXPECT_EQ(VERB_LOCKED_FOLDER_ICON, verb_number(find_verb("locked-folder-icon")));
}

TEST(Verbs, NumbersAreDistinctPerVerbAndAvoidTheReservedOnes)
{
    std::map<uint16_t, uint32_t> code_of_number;
    std::map<std::string, uint16_t> number_of_name;
    for (size_t i = 0; verb_table[i].code != 0; ++i) {
        const uint16_t number = verb_number(verb_table[i].code);
        EXPECT_NE(number, 0) << verb_table[i].name;
        // Reserved numbers belong to no word; a word that had one could not be told from what the
        // number is reserved for.
        EXPECT_NE(number, VERB_BETWEEN_AND) << verb_table[i].name;
        EXPECT_NE(number, VERB_IN_SEPARATOR) << verb_table[i].name;
        EXPECT_NE(number, VERB_UNARY_MINUS) << verb_table[i].name;
        // Spellings of one verb share its whole code, classes included.
        auto [at, fresh] = code_of_number.emplace(number, verb_table[i].code);
        // emplace leaves the map as it was when the number is already there, so at points to the
        // first spelling's code and fresh is false; the whole code must then match. For colour
        // this compares with the code stored for color.
        if (!fresh) {
            EXPECT_EQ(at->second, verb_table[i].code) << verb_table[i].name;
        }
    }
    // Synonyms the language names.
    const char* synonyms[][2] = {
        {"color", "colour"}, {"proc", "procedure"}, {"when", "where"},  {"no_title", "no_warning"},
        {"no_title", "no_warnings"}, {"define", "fields"}, {"pic", "picture"}, {"prev", "previous"},
        {"centre", "center"}, {"asc", "ascii_num"}, {"distinct", "unique"}, {"help", "tool_tip"},
        {"blink", "flashing"}, {"auto", "automatically"}, {"header", "headings"}, {"<", "less_than"},
    };
    for (const auto& s : synonyms) EXPECT_EQ(find_verb(s[0]), find_verb(s[1])) << s[0] << " / " << s[1];
    // ascii has a function row of its own and is the ASCII modifier word.
    EXPECT_NE(verb_number(find_verb("ascii")), verb_number(find_verb("asc")));
}

TEST(Verbs, ClassesImplyTheWiderClass)
{
    for (size_t i = 0; verb_table[i].code != 0; ++i) {
        const uint32_t code = verb_table[i].code;
        const char* name = verb_table[i].name;
        // Holds when the code has none of has_bits, or when it has all of needs_bits. One bit of
        // has_bits is enough to demand the rest, so the call with three function classes asks the
        // operand class of a word in one of them.
        auto implies = [&](uint32_t has_bits, uint32_t needs_bits) {
            return !(code & has_bits) || (code & needs_bits) == needs_bits;
        };
        // Unit asks for statement and the next line asks statement for clause, so a unit word must
        // carry the three.
        EXPECT_TRUE(implies(VERB_CLASS_UNIT, VERB_CLASS_STATEMENT)) << name;
        EXPECT_TRUE(implies(VERB_CLASS_STATEMENT, VERB_CLASS_CLAUSE)) << name;
        EXPECT_TRUE(implies(VERB_CLASS_REPORT_STATEMENT, VERB_CLASS_REPORT_CLAUSE)) << name;
        EXPECT_TRUE(implies(VERB_CLASS_QUERY_FUNCTION | VERB_CLASS_REPORT_FUNCTION | VERB_CLASS_LIST_FUNCTION,
                            VERB_CLASS_OPERAND))
            << name;
        // An operand word is neither a statement nor a clause word: clause
        // lists that stop at those let constants and functions through.
        EXPECT_FALSE((code & VERB_CLASS_OPERAND) && (code & (VERB_CLASS_STATEMENT | VERB_CLASS_CLAUSE))) << name;
        // Operators and punctuation carry no class, except "@", which opens
        // the position clause of display and print items.
        const bool punctuation = !std::isalpha(static_cast<unsigned char>(name[0])) && std::strcmp(name, "@") != 0;
        // Punctuation is told by a first character that is no letter; locked-folder-icon therefore
        // counts as a word. "@" is left out of the rule and checked by itself after the loop.
        EXPECT_TRUE(!punctuation || (code & 0xFFFF0000u) == 0) << name;
    }
    EXPECT_EQ(classes_of("@"), VERB_CLASS_CLAUSE);
}

TEST(Verbs, LanguageClassesAsTheCompilerReadsThem)
{
    for (const char* word : {"screen", "menu", "procedure", "proc", "api"})
        EXPECT_TRUE(has(word, VERB_CLASS_UNIT | VERB_CLASS_STATEMENT | VERB_CLASS_CLAUSE)) << word;

    // First words of statements, block words and section words.
    for (const char* word :
         {"define", "field", "fields", "mode", "modes", "object", "link", "version_number", "accept", "check_box",
          "radio_button", "display", "print", "clear", "refresh", "box", "box_character", "message", "abort",
          "acknowledge", "report", "page", "skip", "need", "open", "close", "insert", "update", "delete", "unlock",
          "save", "push", "restore", "pop", "initialise", "initialize", "transaction", "begin", "commit", "roll_back",
          "locking_method", "lock_method", "audit", "get", "position", "serial", "select", "re_select", "if", "while",
          "repeat", "for", "switch", "extract", "set", "string", "confirm", "option", "do", "call", "spl", "command",
          "query", "enquiry", "enquire", "sql", "exit", "re_enter", "back_to_detail", "break", "continue",
          "continue_entry", "pause", "end_option", "end", "end_if", "else", "else_if", "end_for", "end_repeat",
          "end_switch", "end_while", "end_api", "end_check_box", "end_confirm", "end_extract", "end_menu", "end_on",
          "end_radio_button", "end_procedure", "end_record", "end_screen", "end_validation", "end_validations",
          "detail", "after", "before", "until", "case", "label", "go_to", "image", "confirmed", "not_confirmed",
          "end_before_accept", "end_before_check_box", "end_before_radio_button", "end_select"}) {
        // Block-closing words such as end_if, and else between two blocks, carry the statement
        // class too, so a list that ends at a statement word ends at them.
        EXPECT_TRUE(has(word, VERB_CLASS_STATEMENT | VERB_CLASS_CLAUSE)) << word;
        EXPECT_FALSE(has(word, VERB_CLASS_UNIT)) << word;
    }

    // Clause words, which end lists and expressions but start no statement.
    for (const char* word : {"color", "colour", "when", "where", "from", "on", "to", "is", "at", "in", "like", "by",
                             "optional", "left", "right", "next", "prev", "previous", "key", "index", "error", "help",
                             "validations", "before_accept", "pic", "title", "window", "primary", "review", "occurs",
                             "first", "last", "then", "of", "with"}) {
        // Having the clause bit without the statement bit is allowed; the reverse is ruled out by
        // the class test above.
        EXPECT_TRUE(has(word, VERB_CLASS_CLAUSE)) << word;
        EXPECT_FALSE(has(word, VERB_CLASS_STATEMENT)) << word;
    }

    // Words that must end neither a list nor a statement: operators of
    // conditions, the mode words of ALLOW lists and CASE values, the join
    // words of a FROM list, and functions that a clause list lets through.
    for (const char* word : {"and", "or", "not", "between", "greater", "less_than", "find", "entry", "correct",
                             "remove", "duplicate", "entry_once", "next_scr", "prev_scr", "show", "inner", "outer",
                             "join", "upper_case", "lower_case", "justify", "search", "no", "yes"})
        EXPECT_EQ(classes_of(word) & (VERB_CLASS_STATEMENT | VERB_CLASS_CLAUSE), 0u) << word;

    // Operand words: named constants and built-in functions.
    for (const char* word : {"true", "false", "zero", "zeros", "yes", "no", "space", "spaces", "red", "grey", "navy",
                             "box_top", "double_box_bottom", "folder_icon", "locked-folder-icon", "if_then_else",
                             "attach", "detach", "pr_test", "send_signal", "sin", "cos", "tan", "translate", "char",
                             "dde_execute", "ole_call_method", "mail_attach", "reserved", "sub_string"})
        EXPECT_TRUE(has(word, VERB_CLASS_OPERAND)) << word;
    // Constants and functions the enquiry tools do not know carry no tool
    // function class.
    for (const char* word : {"true", "red", "dde_execute", "tan", "ascii", "if_then_else"})
        EXPECT_EQ(classes_of(word) & (VERB_CLASS_QUERY_FUNCTION | VERB_CLASS_REPORT_FUNCTION), 0u) << word;
    // Colours outside the named-constant list are no operand words.
    for (const char* word : {"brown", "cyan", "magenta"}) EXPECT_FALSE(has(word, VERB_CLASS_OPERAND)) << word;
}

TEST(Verbs, EnquiryClassesAsTheToolsReadThem)
{
    // The query section's clause words, and nothing else of the language.
    const std::set<std::string> query = {"select", "insert", "update", "delete", "from", "where", "when",
                                         "group",  "having", "order",  "union",  "format"};
    // Compares both ways: a word of the set without the class fails, and so does a word with the
    // class that is not in the set. The word lists further down sample their class instead of
    // fixing it whole.
    for (size_t i = 0; verb_table[i].code != 0; ++i) {
        EXPECT_EQ((verb_table[i].code & VERB_CLASS_QUERY) != 0, query.count(verb_table[i].name) == 1)
            << verb_table[i].name;
    }

    // Words that begin a clause of a list section.
    for (const char* word : {"title", "label", "report", "no", "field", "fields", "define", "display", "suppress",
                             "unique", "distinct", "sort", "new", "total", "sub_total", "set", "if", "else",
                             "else_if", "end", "end_if"})
        EXPECT_TRUE(has(word, VERB_CLASS_LIST_CLAUSE)) << word;
    // Some of these words do belong to other sections: page is a report statement and format a
    // query word. The classes of the sections are separate, so membership of one says nothing
    // about another.
    for (const char* word : {"page", "on", "line", "width", "format", "lst", "record", "with", "breaks"})
        EXPECT_FALSE(has(word, VERB_CLASS_LIST_CLAUSE)) << word;

    // Statements of a report section; they also end a print item.
    for (const char* word : {"margin", "width", "depth", "length", "default", "form", "forms", "sort", "field",
                             "define", "report", "header", "heading", "headings", "footer", "footing", "before",
                             "after", "detail", "print", "skip", "need", "page", "if", "while", "for", "switch", "set",
                             "case", "else", "else_if", "end", "end_if", "end_for", "end_switch", "end_while"})
        EXPECT_TRUE(has(word, VERB_CLASS_REPORT_STATEMENT | VERB_CLASS_REPORT_CLAUSE)) << word;
    // Clauses of a print item and of a work field.
    for (const char* word : {"bold", "underline", "underlined", "italic", "dim", "font", "col", "column", "in", "pic",
                             "picture", "no_new_line", "occurs", "type", "like"}) {
        // In a report the clause class is the wider one: the statements above have both bits,
        // these words the clause bit alone.
        EXPECT_TRUE(has(word, VERB_CLASS_REPORT_CLAUSE)) << word;
        EXPECT_FALSE(has(word, VERB_CLASS_REPORT_STATEMENT)) << word;
    }

    // The functions of the enquiry language: all three tool classes, but the
    // aggregates are unknown to a list section.
    for (const char* word : {"abs", "a_and", "add_month", "ascii_num", "chr", "concat", "date_to_julian",
                             "get_environment", "idx", "justify", "max_value", "occurrence", "page_number",
                             "right_justify", "start_dir_search", "sub_string", "today", "zstr"})
        EXPECT_TRUE(has(word, VERB_CLASS_OPERAND | VERB_CLASS_QUERY_FUNCTION | VERB_CLASS_REPORT_FUNCTION |
                                  VERB_CLASS_LIST_FUNCTION))
            << word;
    for (const char* word : {"average", "avg", "count", "max", "maximum", "min", "minimum", "sum"}) {
        EXPECT_TRUE(has(word, VERB_CLASS_OPERAND | VERB_CLASS_QUERY_FUNCTION | VERB_CLASS_REPORT_FUNCTION)) << word;
        EXPECT_FALSE(has(word, VERB_CLASS_LIST_FUNCTION)) << word;
    }
    // Counts entries, not verbs, so a new spelling of a function, as avg is beside average, adds
    // one, and so does a function newly given the report class. The expected total has to be
    // raised with it.
    size_t enquiry_functions = 0;
    for (size_t i = 0; verb_table[i].code != 0; ++i) {
        if (verb_table[i].code & VERB_CLASS_REPORT_FUNCTION) ++enquiry_functions;
    }
    EXPECT_EQ(enquiry_functions, 115u);  // the 83 functions with their other spellings
}

// The build's table generator, run on small definition files.
namespace {

// A definition the generator accepts, and the base of the faulty ones. A .class line names a class
// and its bit, .reserved keeps a number from words, and the remaining lines give word, number and
// classes, with '-' for none. "(" has a fourth column because its character cannot form a
// constant's name. The words stand in table order, and colour repeats the number and classes of
// color, which makes it a synonym.
const char* const minimal_definition = R"(.class statement 0x20000000 starts a statement
.class clause    0x10000000 clause word
.reserved 360 between_and operator stack code
(      2370  -                  left_paren
abort    90  statement,clause
color   700  clause
colour  700  clause
)";

// Runs the generator on a definition; its exit status, or -1 when it could
// not be run.
int run_generator(const test::temp_dir& dir, const std::string& definition)
{
    // The definition is written into the test's own directory, and that directory is also where
    // the generator puts its output.
    const std::string def_path = dir.write("verbs.def", definition);
    const std::string gen = std::string(QUO_BINARY_DIR) + "/tools/quo_verbgen";
    const std::string out = dir.path();
    char* argv[] = {const_cast<char*>(gen.c_str()), const_cast<char*>(def_path.c_str()),
                    const_cast<char*>(out.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends descriptor 2, the standard error, to /dev/null, so that the messages of refused
    // definitions do not mix with the test output.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, gen.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    // A child ended by a signal gives -1, not an exit status, so a crash cannot pass for the 1
    // that means a refused definition.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string read_file(const std::string& path)
{
    // A file that cannot be opened gives an empty text, so a missing output file fails the
    // searches in the caller.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(VerbTableGenerator, WritesTheTableAndTheConstants)
{
    test::temp_dir dir;
    ASSERT_EQ(run_generator(dir, minimal_definition), 0);
    const std::string table = read_file(dir.path() + "verb_table.inc");
    // Searched as one piece, so order and neighbours count as well as content. 0x942 is 2370
    // without classes, 0x3000005A is 90 with statement 0x20000000 and clause 0x10000000, and
    // 0x100002BC is 700 with clause. The entry for 0x7F is added by the generator; the definition
    // has none.
    EXPECT_NE(table.find("{\"(\", 0x00000942u},\n{\"abort\", 0x3000005Au},\n{\"color\", 0x100002BCu},\n"
                         "{\"colour\", 0x100002BCu},\n{\"\\x7F\", 0},\n"),
              std::string::npos)
        << table;
    const std::string codes = read_file(dir.path() + "verb_codes.h");
    for (const char* line : {"VERB_CLASS_STATEMENT = 0x20000000;", "VERB_BETWEEN_AND = 360;", "VERB_LEFT_PAREN = 2370;",
                             "VERB_COLOR = 700;", "VERB_CODE_ABORT = 0x3000005Au;", "VERB_WORD_COUNT = 4;"})
        EXPECT_NE(codes.find(line), std::string::npos) << line;
    EXPECT_EQ(codes.find("VERB_COLOUR"), std::string::npos);  // a synonym has no constant of its own
}

TEST(VerbTableGenerator, RefusesABadDefinition)
{
    // A row swaps one piece of the good definition for a faulty one. The class operand is unknown
    // because the definition declares just statement and clause; 360 is taken by its .reserved
    // line; 65536 is one more than 16 bits hold. In the last row the clash is not between abort
    // and abort_ but over left_paren, the name "(" already has.
    struct {
        const char* why;
        const char* from;
        const char* to;
    } faults[] = {
        {"out of order", "color   700  clause\ncolour  700  clause\n", "colour  700  clause\ncolor   700  clause\n"},
        {"a word twice", "colour  700  clause\n", "colour  700  clause\ncolour  700  clause\n"},
        {"synonyms with other classes", "colour  700  clause\n", "colour  700  statement,clause\n"},
        {"an unknown class", "abort    90  statement,clause", "abort    90  statement,clause,operand"},
        {"a statement that is no clause word", "abort    90  statement,clause", "abort    90  statement"},
        {"a reserved number", "abort    90", "abort   360"},
        {"a number beyond 16 bits", "abort    90", "abort 65536"},
        {"an operator without a name", "left_paren", ""},
        {"two verbs of one name", "abort    90  statement,clause", "abort    90  statement,clause\nabort_   95  clause left_paren"},
    };
    for (const auto& f : faults) {
        std::string definition = minimal_definition;
        const size_t at = definition.find(f.from);
        // A row whose text is not in the definition stops the test here; replace would throw
        // std::out_of_range at npos.
        ASSERT_NE(at, std::string::npos) << f.why;
        definition.replace(at, std::strlen(f.from), f.to);
        test::temp_dir dir;
        // Exactly 1 is expected: run_generator's -1 for a program that did not run must fail the
        // test too. A fresh directory for each row keeps the output of one run from the next.
        EXPECT_EQ(run_generator(dir, definition), 1) << f.why;
    }
}
