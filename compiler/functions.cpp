// The built-in function table, the named constants and function calls.
#include "compiler/functions.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "base/optable/optable.h"
#include "base/values/storage.h"
#include "base/verbs.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/lexer.h"
#include "compiler/words.h"

namespace quo {

namespace {

// word, function number, result type word, result kind letter, argument kinds
const builtin_function builtin_functions[] = {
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
    {"date2julian", 16, 0x4080, 'D', {2}},
    {"date_to_julian", 16, 0x4080, 'D', {2}},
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
    {"data_base_command", 102, 0x44c0, 'N', {2}},
    {"db_command", 102, 0x44c0, 'N', {2}},
    {"data_base_table_name", 103, 0x001e, 'A', {8}},
    {"db_table_name", 103, 0x001e, 'A', {8}},
    {"data_base_type", 108, 0x001e, 'A', {}},
    {"db_type", 108, 0x001e, 'A', {}},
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
    {"format_pic", 31, 0x0028, 'A', {3, 2}},
    {"format_picture", 31, 0x0028, 'A', {3, 2}},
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
    {"julian2date", 42, 0x000b, 'A', {1}},
    {"julian_to_date", 42, 0x000b, 'A', {1}},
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
    {"occurance", 62, 0x4080, 'N', {4}},
    {"occurence", 62, 0x4080, 'N', {4}},
    {"occurrance", 62, 0x4080, 'N', {4}},
    {"occurrence", 62, 0x4080, 'N', {4}},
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
    {"justify", 69, 0x0028, 'A', {2, 1}},
    {"right_justify", 69, 0x0028, 'A', {2, 1}},
    {"rm_dir", 113, 0x4480, 'N', {2}},
    {"row_no", 70, 0x4080, 'N', {}},
    {"row_number", 70, 0x4080, 'N', {}},
    {"r_shift", 71, 0x4506, 'N', {1, 1}},
    {"review_row", 72, 0x4440, 'N', {}},
    {"screen_mode", 73, 0x4500, 'N', {}},
    {"search", 74, 0x4500, 'N', {}},
    {"search_mode", 74, 0x4500, 'N', {}},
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
    {"valid_num", 99, 0x4080, 'N', {2}},
    {"valid_number", 99, 0x4080, 'N', {2}},
    {"wait_for_input", 133, 0x4480, 'N', {}},
    {"year", 100, 0x4080, 'N', {1}},
    {"years", 100, 0x4080, 'N', {1}},
    {"zstr", 101, 0x0014, 'A', {1, 1, 1}},
};

struct named_value {
    const char* word;
    double number;        // numeric constants
    uint16_t type_word;   // 0: alpha constant
    const char* text;     // alpha constants
    int text_length;
};

const named_value named_constants[] = {
    {"true", 1, 0x4020, nullptr, 0}, {"false", 0, 0x4020, nullptr, 0},
    {"zero", 0, 0x4020, nullptr, 0}, {"zeros", 0, 0x4020, nullptr, 0},
    {"yes", 0, 0, "Y", 1}, {"no", 0, 0, "N", 1},
    // The empty text: one NUL byte.
    {"space", 0, 0, "", 1}, {"spaces", 0, 0, "", 1},
    // Colours: 0x8000 + red x 1024 + green x 32 + blue, 5 bits each.
    {"aqua", 33791, 0x4080, nullptr, 0}, {"black", 32768, 0x4080, nullptr, 0},
    {"blue", 32799, 0x4080, nullptr, 0}, {"fushia", 64543, 0x4080, nullptr, 0},
    {"gray", 49680, 0x4080, nullptr, 0}, {"grey", 49680, 0x4080, nullptr, 0},
    {"green", 33280, 0x4080, nullptr, 0}, {"lime", 33760, 0x4080, nullptr, 0},
    {"maroon", 49152, 0x4080, nullptr, 0}, {"navy", 32784, 0x4080, nullptr, 0},
    {"olive", 49664, 0x4080, nullptr, 0}, {"purple", 49168, 0x4080, nullptr, 0},
    {"red", 64512, 0x4080, nullptr, 0}, {"silver", 58136, 0x4080, nullptr, 0},
    {"teal", 33296, 0x4080, nullptr, 0}, {"white", 65535, 0x4080, nullptr, 0},
    {"yellow", 65504, 0x4080, nullptr, 0},
    // Box sides.
    {"box_top", 1, 0x4080, nullptr, 0}, {"box_left", 2, 0x4080, nullptr, 0},
    {"box_right", 4, 0x4080, nullptr, 0}, {"box_bottom", 8, 0x4080, nullptr, 0},
    {"double_box_top", 16, 0x4080, nullptr, 0}, {"double_box_left", 32, 0x4080, nullptr, 0},
    {"double_box_right", 64, 0x4080, nullptr, 0}, {"double_box_bottom", 128, 0x4080, nullptr, 0},
    // Menu tree icons.
    {"folder_icon", 1, 0x4080, nullptr, 0}, {"report_folder_icon", 2, 0x4080, nullptr, 0},
    {"admin_folder_icon", 3, 0x4080, nullptr, 0}, {"screen_icon", 4, 0x4080, nullptr, 0},
    {"report_icon", 5, 0x4080, nullptr, 0}, {"transaction_icon", 6, 0x4080, nullptr, 0},
    {"admin_icon", 7, 0x4080, nullptr, 0}, {"period_end_icon", 8, 0x4080, nullptr, 0},
    {"question_icon", 9, 0x4080, nullptr, 0}, {"blank_icon", 10, 0x4080, nullptr, 0},
    {"favourites_folder_icon", 11, 0x4080, nullptr, 0}, {"locked-folder-icon", 12, 0x4080, nullptr, 0},
    {"red_folder_icon", 15, 0x4080, nullptr, 0}, {"green_folder_icon", 16, 0x4080, nullptr, 0},
    {"blue_folder_icon", 17, 0x4080, nullptr, 0}, {"enquiry_folder_icon", 18, 0x4080, nullptr, 0},
};

// Rows and constants by verb code, first row of a code winning.
struct operand_words {
    std::unordered_map<uint32_t, const builtin_function*> functions;
    std::unordered_map<uint32_t, const named_value*> constants;
};

const operand_words& operand_tables()
{
    static const operand_words tables = [] {
        operand_words t;
        for (const builtin_function& f : builtin_functions)
            if (uint32_t code = find_verb(f.word))
                t.functions.emplace(code, &f);
        for (const named_value& c : named_constants)
            if (uint32_t code = find_verb(c.word))
                t.constants.emplace(code, &c);
        return t;
    }();
    return tables;
}

bool is_aggregate_word(const char* word)
{
    static const char* const aggregates[] = {"average", "avg", "count", "max", "maximum", "min", "minimum", "sum"};
    for (const char* a : aggregates)
        if (!std::strcmp(a, word))
            return true;
    return false;
}

// The argument chain of a kind-3 or kind-5 position gives the result type.
struct call_result {
    uint16_t type_word = 0;
    uint16_t kind = 0;
    bool set = false;
};

void result_from_argument(call_result& r, const expr_summary& s)
{
    if (s.numeric()) {
        int digits = std::min<int>(s.digits, 31);
        int decimals = s.decimals;
        if (digits + decimals > 18)
            decimals = std::max(0, 18 - digits);
        r.type_word = static_cast<uint16_t>((digits << 5) | 0x4000 | decimals);
        if (s.kind != 'D' && s.kind != 'T')
            r.type_word |= 0x0400;
    } else {
        r.type_word = static_cast<uint16_t>(s.length);
    }
    r.kind = s.kind;
    r.set = true;
}

int fail_skip(int n)
{
    error_by_number(n);
    skip_statement();
    return -1;
}

// The argument list; the argument count, or -1 after an error.
int compile_function_args(const builtin_function& f, bool aggregate, bool& distinct, uint32_t& aggregate_arg,
                          call_result& result)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    bool is_count = !std::strcmp(f.word, "count");
    distinct = false;
    aggregate_arg = 0;
    if (get_token() != w.lparen) {
        if (!is_count && f.args[0] != 0 && f.args[0] != arg_report)
            error_by_number(55);
        push_back_token();
        return 0;
    }
    uint32_t t = get_token();
    if (is_count && (t == w.times_op || t == w.rparen)) {
        if (t == w.times_op && get_token() != w.rparen)
            return fail_skip(56);
        return 0;
    }
    if (t == w.rparen) {
        if (f.args[0] != 0 && f.args[0] != arg_report)
            return fail_skip(56);
        return 0;
    }
    if (t == w.distinct || t == w.unique) {
        static const char* const distinct_ok[] = {"count", "sum", "average", "avg"};
        bool ok = false;
        for (const char* d : distinct_ok)
            ok = ok || !std::strcmp(d, f.word);
        if (!ok) {
            comp_error("DISTINCT invalid for this function", lex.token_text);
            skip_statement();
            return -1;
        }
        distinct = true;
    } else {
        if (is_count)
            return fail_skip(56);
        push_back_token();
    }
    if (push_operator(w.lparen))
        return -1;
    int count = 0;
    int position = 0;
    bool first_of_kind[8] = {true, true, true, true, true, true, true, true};
    bool kind_numeric[8] = {};
    expr_summary typed{};
    int typed_args = 0;
    while (true) {
        t = get_token();
        if (t == w.rparen)
            break;
        if (is_statement_word(t))
            return fail_skip(56);
        int16_t kind = f.args[position];
        if (kind == 0) {
            return fail_skip(56);
        }
        int k = kind < 0 ? -kind : kind;
        expr_summary arg{};
        uint32_t chain = 0;
        if (k <= arg_any) {
            push_back_token();
            if (compile_chain(chain, false))
                return -1;
            arg = expr().sum;
        } else {
            reset_summary();
            if (t != tok_name)
                return fail_skip(56);
            uint32_t found = expr().hooks.name_argument ? expr().hooks.name_argument(k, lex.token_text) : 0;
            if (!found) {
                skip_statement();
                return -1;
            }
            uint8_t stored[4];
            put_be32(stored, static_cast<int32_t>(found));
            int opcode = k == arg_object ? op_push_object_name : k == arg_report ? op_push_literal : op_push_field_name;
            uint32_t op = expr().hooks.emit_op(opcode);
            set_u24(code_at(op), op_args::push_literal::value, save_bytes(stored, 4));
            set_u16(code_at(op), op_args::push_literal::type_word, 0x2100);
            arg = expr().sum;
            if (get_token() == w.lbracket) {
                comp_error("Subscripting not allowed here", lex.token_text);
                skip_statement();
                return -1;
            }
            push_back_token();
        }
        bool numeric = arg.numeric();
        bool alpha = arg.alpha() && !numeric;
        if (((k == arg_numeric || k == arg_numeric_field) && alpha) ||
            ((k == arg_alpha || k == arg_alpha_field) && numeric))
            return fail_skip(57);
        if (k == arg_any || k == arg_field || k == arg_typed_field) {
            if (first_of_kind[k]) {
                first_of_kind[k] = false;
                kind_numeric[k] = numeric;
            } else if (kind_numeric[k] != numeric) {
                return fail_skip(57);
            }
        }
        if (aggregate) {
            if (distinct) {
                const uint8_t* op = code_at(chain);
                if (!chain || u24_at(op, op_record::next) != 0 || op[op_record::opcode] != op_push_field) {
                    comp_error("DISTINCT only applies to fields", "");
                    skip_statement();
                    return -1;
                }
                if (u24_at(op, op_args::push_field::subscript)) {
                    comp_error("DISTINCT field cannot be subscripted", "");
                    skip_statement();
                    return -1;
                }
            }
            aggregate_arg = chain;
        } else if (k <= arg_any) {
            uint32_t op = expr().hooks.emit_op(op_block);
            set_u24(code_at(op), op_args::block::chain, chain);
        }
        // The arguments of a kind-3 or kind-5 position give the result its
        // type: the kind of the first, the digits, decimals and length of all.
        if ((k == arg_any || k == arg_typed_field) && !is_count && std::strcmp(f.word, "format_pic") &&
            std::strcmp(f.word, "format_picture")) {
            if (!typed_args) {
                typed = arg;
            } else {
                typed.digits = std::max(typed.digits, arg.digits);
                typed.decimals = std::max(typed.decimals, arg.decimals);
                typed.length = std::max(typed.length, arg.length);
            }
            ++typed_args;
        }
        ++count;
        if (kind > 0)
            ++position;
    }
    if (push_operator(w.rparen))
        return -1;
    if (typed_args)
        result_from_argument(result, typed);
    int16_t left = f.args[position];
    if (left > 0 && left != arg_report)
        return fail_skip(56);
    return count;
}

}  // namespace

const builtin_function* find_builtin(uint32_t verb_code)
{
    const auto& t = operand_tables().functions;
    auto it = t.find(verb_code);
    return it == t.end() ? nullptr : it->second;
}

uint32_t named_constant()
{
    lexer_state& lex = lexer();
    const auto& t = operand_tables().constants;
    auto it = t.find(lex.token_code);
    if (it == t.end())
        return lex.token_code;
    const named_value& c = *it->second;
    if (c.type_word) {
        lex.value = c.number;
        lex.type_word = c.type_word;
        lex.token_code = tok_number;
    } else {
        std::memset(lex.token_text, 0, 2);
        std::memcpy(lex.token_text, c.text, std::strlen(c.text));
        lex.type_word = static_cast<uint16_t>(c.text_length);
        lex.token_code = tok_alpha;
    }
    lex.prev_state = lex.token_code;
    return lex.token_code;
}

int compile_function_call(uint32_t verb_code)
{
    lexer_state& lex = lexer();
    expr_state& ex = expr();
    if (verb_code == words().char_)
        comp_warning("CHAR function is replaced by STR", "");
    const builtin_function* f = find_builtin(verb_code);
    if (!f)
        comp_fatal("Function not implemented", lex.token_text);
    bool aggregate = is_aggregate_word(f->word);
    bool old_inside = ex.inside_aggregate;
    if (aggregate) {
        if (ex.inside_aggregate) {
            error_by_number(106);
            skip_statement();
            return 1;
        }
        if (!ex.aggregates_allowed || !ex.hooks.put_aggregate) {
            error_by_number(91);
            if (!ex.hooks.put_aggregate) {
                skip_statement();
                return 1;
            }
        }
        ex.inside_aggregate = true;
    }
    expr_summary saved = ex.sum;
    reset_summary();
    bool distinct = false;
    uint32_t aggregate_arg = 0;
    call_result result;
    int count = compile_function_args(*f, aggregate, distinct, aggregate_arg, result);
    ex.inside_aggregate = old_inside;
    if (count < 0) {
        ex.sum = saved;
        return 1;
    }
    if (aggregate) {
        uint32_t record = ex.hooks.put_aggregate(verb_code, aggregate_arg, distinct);
        if (!record) {
            ex.sum = saved;
            return 1;
        }
        uint32_t op = ex.hooks.emit_op(op_push_aggregate);
        set_u24(code_at(op), op_args::one_record::record, record);
    } else {
        uint32_t op = ex.hooks.emit_op(op_builtin);
        set_u16(code_at(op), op_args::builtin::function, f->number);
        set_u8(code_at(op), op_args::builtin::arg_count, static_cast<unsigned>(count));
        if (ex.debug) {
            uint8_t stored[4];
            put_be32(stored, static_cast<int32_t>(verb_code));
            set_u24(code_at(op), op_args::builtin::verb, save_bytes(stored, 4));
        }
    }
    uint16_t type_word = f->result_type;
    uint16_t kind = f->kind;
    if (result.set && (!type_word || !kind)) {
        if (!type_word)
            type_word = result.type_word;
        if (!kind)
            kind = result.kind;
    }
    ex.sum = saved;
    merge_summary(type_word, kind ? kind : 'N');
    return 0;
}

}  // namespace quo
