// The built-in functions of the language: one row per function word, read
// by the compiler (which compiles a call of the word into opcode 13 naming
// the function by its code, with the number of arguments pushed) and by the
// engine's dispatcher (which carries the code out and checks the argument
// count against the same row). Nothing else lists the codes: a routine, a
// test or a tool that needs one takes it from here with builtin_code.
//
// Codes are stored in compiled programs, so a code once given is never
// changed. The spellings of one function share its code and stand next to
// each other, the first being the function's name; they agree in everything
// but the word (base/builtins.cpp checks all of this when it compiles). Codes
// 0, 118, 122, 135 and 190 belong to no function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace quo {

// Argument kinds (negative: the same kind repeated for all further arguments).
inline constexpr int16_t arg_numeric = 1;
inline constexpr int16_t arg_alpha = 2;
inline constexpr int16_t arg_any = 3;           // max, min, idx: gives the result its type
inline constexpr int16_t arg_field = 4;
inline constexpr int16_t arg_typed_field = 5;   // max_value, min_value
inline constexpr int16_t arg_numeric_field = 6;
inline constexpr int16_t arg_alpha_field = 7;
inline constexpr int16_t arg_object = 8;
inline constexpr int16_t arg_report = 9;        // may be left out as the last argument

inline constexpr int last_builtin_code = 202;
// The largest argument count opcode 13 can hold: no upper limit.
inline constexpr int any_arg_count = 255;

struct builtin_function {
    const char* word;
    uint16_t code;         // the built-in code of opcode 13
    uint16_t result_type;  // 0: follows the argument
    uint16_t kind;         // result kind letter; 0: follows the argument
    int16_t args[7];       // argument kinds; 0 ends the list
};

// word, code, result type word, result kind letter, argument kinds
inline constexpr builtin_function builtin_functions[] = {
    {"a_and", 1, 0x4506, 'N', {1, 1}},
    {"abs", 2, 0x4106, 'N', {1}},
    {"active_pid", 120, 0x4020, 'N', {1}},
    {"add_month", 3, 0x4080, 'D', {1, 1, 1}},
    {"add_months", 3, 0x4080, 'D', {1, 1, 1}},
    {"a_not", 4, 0x4506, 'N', {1}},
    {"a_or", 5, 0x4506, 'N', {1, 1}},
    {"asc", 6, 0x4080, 'N', {2}},
    {"ascii_num", 6, 0x4080, 'N', {2}},
    {"ascii", 6, 0x4080, 'N', {2}},
    {"ascii_char", 7, 0x0001, 'A', {1}},
    {"chr", 7, 0x0001, 'A', {1}},
    {"average", 8, 0x4506, 'N', {1}},
    {"avg", 8, 0x4506, 'N', {1}},
    {"batch", 9, 0x4020, 'N', {}},
    {"batched", 9, 0x4020, 'N', {}},
    {"can_do_graphics", 121, 0x4020, 'N', {}},
    {"can_ole", 161, 0x4020, 'N', {}},
    {"cd", 10, 0x4020, 'N', {2}},
    {"cd_without_close_all", 110, 0x4020, 'N', {2}},
    {"change_db_schema_password", 149, 0x44c0, 'N', {2, 2}},
    {"change_db_user_password", 150, 0x44c0, 'N', {2, 2}},
    {"char", 11, 0x0014, 'A', {1}},
    {"close_clip_board", 127, 0x4020, 'N', {}},
    {"col_no", 12, 0x4080, 'N', {}},
    {"column_number", 12, 0x4080, 'N', {}},
    {"concat", 13, 0x0028, 'A', {2, -2}},
    {"concatinate", 13, 0x0028, 'A', {2, -2}},
    {"cos", 201, 0x4106, 'N', {1}},
    {"count", 14, 0x4100, 'N', {3}},
    {"create_clip_board", 124, 0x4020, 'N', {}},
    {"create_db_schema", 145, 0x44c0, 'N', {2, 2}},
    {"create_db_user", 146, 0x44c0, 'N', {2, 2}},
    {"currency_sign", 15, 0x0001, 'A', {}},
    {"date_to_julian", 16, 0x4080, 'D', {2}},
    {"date2julian", 16, 0x4080, 'D', {2}},
    {"date_time", 17, 0x4100, 'J', {1, 1, 1}},
    {"gmt_date_time", 17, 0x4100, 'J', {1, 1, 1}},
    {"dde_error_status", 156, 0x4500, 'N', {}},
    {"dde_execute", 143, 0x4500, 'N', {1, 2}},
    {"dde_initiate", 140, 0x4500, 'N', {2, 2}},
    {"dde_poke", 142, 0x4500, 'N', {1, 2, 2}},
    {"dde_request", 141, 0x0028, 'A', {1, 2}},
    {"dde_terminate", 144, 0x4500, 'N', {1}},
    {"date_from_date_time", 18, 0x4080, 'D', {1, 1}},
    {"day", 19, 0x4040, 'N', {1}},
    {"days", 19, 0x4040, 'N', {1}},
    {"day_name", 20, 0x000a, 'A', {1}},
    {"days_in_month", 21, 0x4040, 'N', {1, 1}},
    {"db_command", 102, 0x44c0, 'N', {2}},
    {"data_base_command", 102, 0x44c0, 'N', {2}},
    {"db_table_name", 103, 0x001e, 'A', {8}},
    {"data_base_table_name", 103, 0x001e, 'A', {8}},
    {"db_type", 108, 0x001e, 'A', {}},
    {"data_base_type", 108, 0x001e, 'A', {}},
    {"delete_registry_value", 192, 0x4020, 'N', {2}},
    {"diary", 22, 0x4020, 'N', {}},
    {"dir", 23, 0x0028, 'A', {}},
    {"directory", 23, 0x0028, 'A', {}},
    {"dow", 24, 0x4020, 'N', {1}},
    {"drill_down_level", 160, 0x4080, 'N', {9}},
    {"enable_system_menu", 186, 0x4080, 'N', {1}},
    {"enable_status_bar", 198, 0x4080, 'N', {1}},
    {"enable_tool_bar", 187, 0x4080, 'N', {1}},
    {"error_description", 105, 0x0028, 'A', {1}},
    {"escape", 25, 0x4020, 'N', {}},
    {"exit_status", 26, 0x4080, 'N', {}},
    {"find_param", 111, 0x4080, 'N', {2}},
    {"find_parameter", 111, 0x4080, 'N', {2}},
    {"finish_dir_search", 27, 0x4020, 'N', {}},
    {"file_exists", 158, 0x4020, 'N', {2, 1}},
    {"file_name", 28, 0x0028, 'A', {8}},
    {"file_status", 29, 0x4080, 'N', {}},
    {"file_version", 30, 0x0001, 'A', {8}},
    {"format_picture", 31, 0x0028, 'A', {3, 2}},
    {"format_pic", 31, 0x0028, 'A', {3, 2}},
    {"fraction", 32, 0x4406, 'N', {1}},
    {"fstr", 33, 0x0014, 'A', {1, 1, 1}},
    {"get_clip_board", 125, 0x0028, 'A', {}},
    {"get_env", 34, 0x0028, 'A', {2}},
    {"get_environment", 34, 0x0028, 'A', {2}},
    {"get_field_value", 193, 0x0028, 'A', {2}},
    {"get_field_value_alpha", 193, 0x0028, 'A', {2}},
    {"get_field_value_numeric", 194, 0x4502, 'N', {2}},
    {"get_param", 35, 0x0028, 'A', {1}},
    {"get_parameter", 35, 0x0028, 'A', {1}},
    {"get_registry_value", 157, 0x0028, 'A', {2}},
    {"get_system_metrics", 197, 0x4080, 'N', {1}},
    {"gid", 36, 0x4080, 'N', {}},
    {"gmt", 37, 0x4100, 'J', {}},
    {"gm_time", 37, 0x4100, 'J', {}},
    {"grant_db_schema", 147, 0x44c0, 'N', {2, 2}},
    {"have_mouse", 134, 0x4020, 'N', {}},
    {"max_value", 38, 0x0000, 0, {5}},
    {"hour", 39, 0x4040, 'N', {1}},
    {"hours", 39, 0x4040, 'N', {1}},
    {"idx", 40, 0x0000, 0, {1, -3}},
    {"integer", 41, 0x4540, 'N', {1}},
    {"is_a_dir", 114, 0x4020, 'N', {2}},
    {"is_a_directory", 114, 0x4020, 'N', {2}},
    {"julian_to_date", 42, 0x000b, 'A', {1}},
    {"julian2date", 42, 0x000b, 'A', {1}},
    {"julian", 43, 0x4080, 'D', {1, 1, 1}},
    {"julian_date", 43, 0x4080, 'D', {1, 1, 1}},
    {"leap_year", 44, 0x4020, 'N', {1}},
    {"left_justify", 45, 0x0028, 'A', {2}},
    {"line_no", 46, 0x4080, 'N', {9}},
    {"line_number", 46, 0x4080, 'N', {9}},
    {"local_cd", 129, 0x4020, 'N', {2}},
    {"local_cd_without_close_all", 130, 0x4020, 'N', {2}},
    {"local_dir", 128, 0x0028, 'A', {}},
    {"local_no", 116, 0x0001, 'A', {}},
    {"local_yes", 117, 0x0001, 'A', {}},
    {"login_id", 47, 0x0014, 'A', {}},
    {"logon_id", 47, 0x0014, 'A', {}},
    {"lower_case", 48, 0x0028, 'A', {2}},
    {"min_value", 49, 0x0000, 0, {5}},
    {"l_shift", 50, 0x4506, 'N', {1, 1}},
    {"mail", 51, 0x4020, 'N', {}},
    {"mail_add_line", 136, 0x4020, 'N', {2}},
    {"mail_attach", 184, 0x4020, 'N', {2, 2, 1, 1, 1}},
    {"mail_at_end", 155, 0x4020, 'N', {}},
    {"mail_cancel", 137, 0x4020, 'N', {}},
    {"mail_logoff", 152, 0x4020, 'N', {}},
    {"mail_login", 151, 0x4020, 'N', {2, 2}},
    {"mail_logon", 151, 0x4020, 'N', {2, 2}},
    {"mail_read", 153, 0x4020, 'N', {1}},
    {"mail_read_line", 154, 0x0050, 'N', {}},
    {"mail_send", 138, 0x4020, 'N', {2, 1, 1}},
    {"mail_start", 139, 0x4020, 'N', {2}},
    {"max", 52, 0x0000, 0, {3}},
    {"maximum", 52, 0x0000, 0, {3}},
    {"max_screen_columns", 53, 0x4080, 'N', {}},
    {"max_screen_lines", 54, 0x4080, 'N', {}},
    {"max_screen_rows", 54, 0x4080, 'N', {}},
    {"min", 55, 0x0000, 0, {3}},
    {"minimum", 55, 0x0000, 0, {3}},
    {"minute", 56, 0x4040, 'N', {1}},
    {"minutes", 56, 0x4040, 'N', {1}},
    {"mk_dir", 112, 0x4480, 'N', {2}},
    {"mode_name", 57, 0x0014, 'A', {}},
    {"modification_time", 107, 0x4100, 'J', {2}},
    {"month", 58, 0x4040, 'N', {1}},
    {"months", 58, 0x4040, 'N', {1}},
    {"month_name", 59, 0x000a, 'A', {1}},
    {"mouse_column", 131, 0x4060, 'N', {}},
    {"mouse_row", 132, 0x4060, 'N', {}},
    {"next_dir_entry", 60, 0x0028, 'A', {}},
    {"node_name", 115, 0x0014, 'A', {}},
    {"num", 61, 0x4546, 'N', {2}},
    {"val", 61, 0x4546, 'N', {2}},
    {"occurrence", 62, 0x4080, 'N', {4}},
    {"occurance", 62, 0x4080, 'N', {4}},
    {"occurence", 62, 0x4080, 'N', {4}},
    {"occurrance", 62, 0x4080, 'N', {4}},
    {"ole_call_method", 162, 0x4500, 'N', {1, 1, 1, 2, -2}},
    {"ole_error_status", 164, 0x4500, 'N', {}},
    {"ole_dispatch_id", 163, 0x4140, 'N', {1, 1, 2}},
    {"ole_get_date", 165, 0x4080, 'D', {1, 1, 1}},
    {"ole_get_date_time", 166, 0x4100, 'J', {1, 1, 1}},
    {"ole_get_number", 167, 0x45c2, 'N', {1, 1, 1}},
    {"ole_get_string", 168, 0x0028, 'A', {1, 1, 1}},
    {"ole_get_time", 169, 0x4100, 'T', {1, 1, 1}},
    {"ole_initiate", 170, 0x4500, 'N', {2}},
    {"ole_interface_no", 171, 0x4500, 'N', {1}},
    {"ole_put_date", 172, 0x4100, 'N', {1, 1, 1, 2, -1}},
    {"ole_put_date_time", 173, 0x4100, 'N', {1, 1, 1, 2, -1}},
    {"ole_put_number", 174, 0x4100, 'N', {1, 1, 1, 2, -1}},
    {"ole_put_string", 175, 0x4100, 'N', {1, 1, 1, 2, -2}},
    {"ole_put_time", 176, 0x4100, 'N', {1, 1, 1, 2, -1}},
    {"ole_terminate", 177, 0x4500, 'N', {1}},
    {"open_clip_board", 123, 0x4020, 'N', {}},
    {"operating_system", 106, 0x0014, 'A', {}},
    {"page_no", 63, 0x4080, 'N', {9}},
    {"page_number", 63, 0x4080, 'N', {9}},
    {"pattern", 64, 0x4020, 'N', {2, 2}},
    {"param_cnt", 65, 0x4080, 'N', {}},
    {"param_count", 65, 0x4080, 'N', {}},
    {"pid", 66, 0x4080, 'N', {}},
    {"power_of", 67, 0x4506, 'N', {1, 1}},
    {"quolan_release", 109, 0x4041, 'N', {}},
    {"quolan_user_flags", 119, 0x4080, 'N', {}},
    {"quouser_flags", 119, 0x4080, 'N', {}},
    {"put_clip_board", 126, 0x4020, 'N', {}},
    {"random", 178, 0x40c0, 'N', {1}},
    {"refresh_quick_links", 199, 0x4080, 'N', {}},
    {"report_is_xml", 188, 0x4020, 'N', {9}},
    {"reserved", 68, 0x4080, 'N', {2}},
    {"revoke_db_schema", 148, 0x44c0, 'N', {2, 2}},
    {"rgb_to_color", 195, 0x4500, 'N', {1}},
    {"rgb_to_colour", 195, 0x4500, 'N', {1}},
    {"color_picker", 196, 0x4500, 'N', {1}},
    {"colour_picker", 196, 0x4500, 'N', {1}},
    {"right_justify", 69, 0x0028, 'A', {2, 1}},
    {"justify", 69, 0x0028, 'A', {2, 1}},
    {"rm_dir", 113, 0x4480, 'N', {2}},
    {"row_no", 70, 0x4080, 'N', {}},
    {"row_number", 70, 0x4080, 'N', {}},
    {"r_shift", 71, 0x4506, 'N', {1, 1}},
    {"review_row", 72, 0x4440, 'N', {}},
    {"screen_mode", 73, 0x4500, 'N', {}},
    {"search_mode", 74, 0x4500, 'N', {}},
    {"search", 74, 0x4500, 'N', {}},
    {"security_level", 75, 0x4020, 'N', {}},
    {"second", 76, 0x4040, 'N', {1}},
    {"seconds", 76, 0x4040, 'N', {1}},
    {"set_data_area_name", 179, 0x4020, 'N', {2}},
    {"set_background", 182, 0x4020, 'N', {2}},
    {"set_background_image", 182, 0x4020, 'N', {2}},
    {"set_env", 77, 0x4020, 'N', {2, 2}},
    {"set_environment", 77, 0x4020, 'N', {2, 2}},
    {"set_foreground_image", 189, 0x4020, 'N', {2}},
    {"set_function_code", 180, 0x4020, 'N', {2}},
    {"set_help_context", 183, 0x4020, 'N', {2, 1}},
    {"set_module_code", 181, 0x4020, 'N', {2}},
    {"set_registry_value", 191, 0x4020, 'N', {2, 2}},
    {"set_window_title", 159, 0x4020, 'N', {2}},
    {"sign_of", 78, 0x4420, 'N', {1}},
    {"sin", 200, 0x4106, 'N', {1}},
    {"size_of", 79, 0x4080, 'N', {4}},
    {"sleep", 80, 0x4080, 'N', {1}},
    {"smallest_increment", 104, 0x4028, 'N', {4}},
    {"spool_file_name", 81, 0x0028, 'S', {9}},
    {"square_root", 82, 0x4506, 'N', {1}},
    {"start_dir_search", 83, 0x4020, 'N', {2, 2}},
    {"str", 84, 0x0014, 'A', {1}},
    {"str_concat", 85, 0x0028, 'S', {2, -2}},
    {"string_concat", 85, 0x0028, 'S', {2, -2}},
    {"string_length", 86, 0x4080, 'N', {2}},
    {"str_len", 86, 0x4080, 'N', {2}},
    {"sub_string", 87, 0x0028, 'A', {2, 1, 1}},
    {"sum", 88, 0x4506, 'N', {1}},
    {"sum_array", 89, 0x4506, 'N', {6, 1, 1}},
    {"system_time", 90, 0x4100, 'J', {}},
    {"sys_time", 90, 0x4100, 'J', {}},
    {"tan", 202, 0x4106, 'N', {1}},
    {"time_elapsed", 185, 0x4100, 'N', {1, 1}},
    {"time_zone", 91, 0x4500, 'T', {}},
    {"time_from_date_time", 92, 0x4100, 'T', {1, 1}},
    {"tod", 93, 0x4100, 'T', {}},
    {"today", 94, 0x40a0, 'D', {}},
    {"tty", 95, 0x4080, 'N', {}},
    {"uid", 96, 0x4080, 'N', {}},
    {"upper_case", 97, 0x0028, 'A', {2}},
    {"user_group", 98, 0x0001, 'A', {}},
    {"valid_number", 99, 0x4080, 'N', {2}},
    {"valid_num", 99, 0x4080, 'N', {2}},
    {"wait_for_input", 133, 0x4480, 'N', {}},
    {"year", 100, 0x4080, 'N', {1}},
    {"years", 100, 0x4080, 'N', {1}},
    {"zstr", 101, 0x0014, 'A', {1, 1, 1}},
};

// The fewest arguments a call of the function takes: one per fixed kind,
// less a report left out at the end.
constexpr int builtin_min_args(const builtin_function& f)
{
    int fixed = 0;
    int16_t last = 0;
    for (int16_t a : f.args) {
        if (a <= 0) break;
        ++fixed;
        last = a;
    }
    return last == arg_report ? fixed - 1 : fixed;
}

// The most arguments: the fixed kinds, or any number after a repeated kind.
constexpr int builtin_max_args(const builtin_function& f)
{
    int fixed = 0;
    for (int16_t a : f.args) {
        if (a < 0) return any_arg_count;
        if (a == 0) break;
        ++fixed;
    }
    return fixed;
}

// The row that names a code (the first spelling), nullptr for a code of no
// function.
constexpr const builtin_function* find_builtin_code(int code)
{
    for (const builtin_function& f : builtin_functions)
        if (f.code == code) return &f;
    return nullptr;
}

// The code of a function word; a word of no row does not compile.
consteval uint16_t builtin_code(std::string_view word)
{
    for (const builtin_function& f : builtin_functions)
        if (word == f.word) return f.code;
    throw "no built-in function of that word";
}

}  // namespace quo
