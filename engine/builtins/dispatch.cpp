#include "engine/builtins/dispatch.h"

#include "base/fatal.h"
#include "base/values/stack.h"
#include "engine/builtins/date_builtins.h"
#include "engine/builtins/inline_builtins.h"
#include "engine/builtins/text_builtins.h"

#include <array>

namespace quo {

namespace {

using rows = std::array<builtin_entry, last_builtin_code + 1>;
using area = builtin_area;

constexpr uint8_t any = 255;  // no upper limit on the arguments

// The table. Rows that name an area other than the dispatcher, text and
// dates start without a routine: that area puts its own in at start. The
// codes without a name (0, 118, 122, 135, 190) and the aggregate words that
// have no run-time function are unknown.
rows make_rows()
{
    rows t{};
    auto row = [&t](int code, const char* name, area a, int min_args, int max_args, builtin_handler h = nullptr) {
        t[size_t(code)] = {name, a, uint8_t(min_args), uint8_t(max_args), h};
    };
    const area D = area::dispatcher, X = area::text, T = area::dates;

    row(1, "a_and", D, 2, 2, do_a_and);
    row(2, "abs", D, 1, 1, do_abs);
    row(3, "add_month", T, 3, 3, [](int) { do_add_month(); });
    row(4, "a_not", D, 1, 1, do_a_not);
    row(5, "a_or", D, 2, 2, do_a_or);
    row(6, "asc", X, 1, 1, [](int) { do_ascii_num(); });
    row(7, "ascii_char", X, 1, 1, [](int) { do_ascii_char(); });
    row(8, "average", area::none, 0, any);
    row(9, "batch", D, 0, 0, do_batch);
    row(10, "cd", area::environment, 1, 1);
    row(11, "char", area::none, 0, any);
    row(12, "col_no", area::none, 0, any);
    row(13, "concat", X, 1, any, do_concat);
    row(14, "count", area::none, 0, any);
    row(15, "currency_sign", D, 0, 0, do_currency_sign);
    row(16, "date_to_julian", T, 1, 1, [](int) { do_date_to_julian(); });
    row(17, "date_time", T, 3, 3, [](int) { do_date_time(); });
    row(18, "date_from_date_time", T, 2, 2, [](int) { do_date_from_datetime(); });
    row(19, "day", T, 1, 1, [](int) { do_day(); });
    row(20, "day_name", T, 1, 1, [](int) { do_day_name(); });
    row(21, "days_in_month", T, 2, 2, [](int) { do_days_in_month(); });
    row(22, "diary", area::environment, 0, 0);
    row(23, "dir", D, 0, 0, do_dir);
    row(24, "dow", T, 1, 1, [](int) { do_dow(); });
    row(25, "escape", D, 0, 0, do_escape);
    row(26, "exit_status", D, 0, 0, do_exit_status);
    row(27, "finish_dir_search", area::environment, 0, 0);
    row(28, "file_name", area::data, 1, 1);
    row(29, "file_status", D, 0, 0, do_file_status);
    row(30, "file_version", area::data, 1, 1);
    row(31, "format_picture", X, 2, 2, [](int) { do_format_picture(); });
    row(32, "fraction", D, 1, 1, do_fraction);
    row(33, "fstr", X, 3, 3, [](int) { do_fstr(' '); });
    row(34, "get_env", area::environment, 1, 1);
    row(35, "get_param", area::environment, 1, 1);
    row(36, "gid", D, 0, 0, do_gid);
    row(37, "gmt", T, 0, 0, [](int) { do_gmt(); });
    row(38, "max_value", area::field_info, 1, 1);
    row(39, "hour", T, 1, 1, [](int) { do_hour(); });
    row(40, "idx", X, 1, any, do_idx);
    row(41, "integer", D, 1, 1, do_integer);
    row(42, "julian_to_date", T, 1, 1, [](int) { do_julian_to_date(); });
    row(43, "julian", T, 3, 3, [](int) { do_julian(); });
    row(44, "leap_year", T, 1, 1, [](int) { do_leap_year(); });
    row(45, "left_justify", X, 1, 1, [](int) { do_left_justify(); });
    row(46, "line_no", area::reports, 0, 1);
    row(47, "login_id", D, 0, 0, do_login_id);
    row(48, "lower_case", X, 1, 1, [](int) { do_lower_case(); });
    row(49, "min_value", area::field_info, 1, 1);
    row(50, "l_shift", X, 2, 2, [](int) { do_l_shift(); });
    row(51, "mail", D, 0, 0, do_mail);
    row(52, "max", area::none, 0, any);
    row(53, "max_screen_columns", D, 0, 0, do_max_screen_columns);
    row(54, "max_screen_lines", D, 0, 0, do_max_screen_lines);
    row(55, "min", area::none, 0, any);
    row(56, "minute", T, 1, 1, [](int) { do_minute(); });
    row(57, "mode_name", area::screens, 0, 0);
    row(58, "month", T, 1, 1, [](int) { do_month(); });
    row(59, "month_name", T, 1, 1, [](int) { do_month_name(); });
    row(60, "next_dir_entry", area::environment, 0, 0);
    row(61, "num", X, 1, 1, [](int) { do_num(0); });
    row(62, "occurrence", area::field_info, 1, 1);
    row(63, "page_no", area::reports, 0, 1);
    row(64, "pattern", X, 2, 2, [](int) { do_pattern(); });
    row(65, "param_cnt", D, 0, 0, do_param_cnt);
    row(66, "pid", D, 0, 0, do_pid);
    row(67, "power_of", D, 2, 2, do_power_of);
    row(68, "reserved", X, 1, 1, [](int) { do_reserved(); });
    row(69, "right_justify", X, 2, 2, [](int) { do_right_justify(); });
    row(70, "row_no", area::none, 0, any);
    row(71, "r_shift", X, 2, 2, [](int) { do_r_shift(); });
    row(72, "review_row", area::screens, 0, 0);
    row(73, "screen_mode", area::screens, 0, 0);
    row(74, "search_mode", area::screens, 0, 0);
    row(75, "security_level", D, 0, 0, do_security_level);
    row(76, "second", T, 1, 1, [](int) { do_second(); });
    row(77, "set_env", area::environment, 2, 2);
    row(78, "sign_of", D, 1, 1, do_sign_of);
    row(79, "size_of", area::field_info, 1, 1);
    row(80, "sleep", D, 1, 1, do_sleep);
    row(81, "spool_file_name", area::environment, 0, 1);
    row(82, "square_root", D, 1, 1, do_square_root);
    row(83, "start_dir_search", area::environment, 2, 2);
    row(84, "str", X, 1, 1, [](int) { do_str(); });
    row(85, "str_concat", X, 1, any, do_str_concat);
    row(86, "string_length", X, 1, 1, [](int) { do_string_length(); });
    row(87, "sub_string", X, 3, 3, [](int) { do_sub_string(); });
    row(88, "sum", area::none, 0, any);
    row(89, "sum_array", area::field_info, 3, 3);
    row(90, "system_time", T, 0, 0, [](int) { do_system_time(); });
    row(91, "time_zone", T, 0, 0, [](int) { do_time_zone(); });
    row(92, "time_from_date_time", T, 2, 2, [](int) { do_time_from_datetime(); });
    row(93, "tod", T, 0, 0, [](int) { do_tod(); });
    row(94, "today", T, 0, 0, [](int) { do_today(); });
    row(95, "tty", D, 0, 0, do_zero);
    row(96, "uid", D, 0, 0, do_uid);
    row(97, "upper_case", X, 1, 1, [](int) { do_upper_case(); });
    row(98, "user_group", D, 0, 0, do_user_group);
    row(99, "valid_number", X, 1, 1, [](int) { do_num(1); });
    row(100, "year", T, 1, 1, [](int) { do_year(); });
    row(101, "zstr", X, 3, 3, [](int) { do_fstr('0'); });
    row(102, "db_command", area::data, 1, 1);
    row(103, "db_table_name", area::data, 1, 1);
    row(104, "smallest_increment", area::field_info, 1, 1);
    row(105, "error_description", area::data, 1, 1);
    row(106, "operating_system", area::environment, 0, 0);
    row(107, "modification_time", area::environment, 1, 1);
    row(108, "db_type", area::environment, 0, 0);
    row(109, "quolan_release", area::environment, 0, 0);
    row(110, "cd_without_close_all", area::environment, 1, 1);
    row(111, "find_param", area::environment, 1, 1);
    row(112, "mk_dir", area::environment, 1, 1);
    row(113, "rm_dir", area::environment, 1, 1);
    row(114, "is_a_dir", area::environment, 1, 1);
    row(115, "node_name", area::environment, 0, 0);
    row(116, "local_no", D, 0, 0, do_local_no);
    row(117, "local_yes", D, 0, 0, do_local_yes);
    row(119, "quolan_user_flags", D, 0, 0, do_user_flags);
    row(120, "active_pid", D, 1, 1, do_active_pid);
    row(121, "can_do_graphics", D, 0, 0, do_zero);
    row(123, "open_clip_board", D, 0, 0, do_zero);
    row(124, "create_clip_board", D, 0, 0, do_zero);
    row(125, "get_clip_board", D, 0, 0, do_get_clip_board);
    row(126, "put_clip_board", D, 0, 0, do_zero);
    row(127, "close_clip_board", D, 0, 0, do_zero);
    row(128, "local_dir", D, 0, 0, do_local_dir);
    row(129, "local_cd", area::environment, 1, 1);
    row(130, "local_cd_without_close_all", area::environment, 1, 1);
    row(131, "mouse_column", area::screens, 0, 0);
    row(132, "mouse_row", area::screens, 0, 0);
    row(133, "wait_for_input", area::screens, 0, 0);
    row(134, "have_mouse", D, 0, 0, do_one);
    row(136, "mail_add_line", area::mail, 1, 1);
    row(137, "mail_cancel", area::mail, 0, 0);
    row(138, "mail_send", area::mail, 3, 3);
    row(139, "mail_start", area::mail, 1, 1);
    row(140, "dde_initiate", area::dde, 2, 2);
    row(141, "dde_request", area::dde, 2, 2);
    row(142, "dde_poke", area::dde, 3, 3);
    row(143, "dde_execute", area::dde, 2, 2);
    row(144, "dde_terminate", area::dde, 1, 1);
    row(145, "create_db_schema", area::db_logins, 2, 2);
    row(146, "create_db_user", area::db_logins, 2, 2);
    row(147, "grant_db_schema", area::db_logins, 2, 2);
    row(148, "revoke_db_schema", area::db_logins, 2, 2);
    row(149, "change_db_schema_password", area::db_logins, 2, 2);
    row(150, "change_db_user_password", area::db_logins, 2, 2);
    row(151, "mail_login", area::mail, 2, 2);
    row(152, "mail_logoff", area::mail, 0, 0);
    row(153, "mail_read", area::mail, 1, 1);
    row(154, "mail_read_line", area::mail, 0, 0);
    row(155, "mail_at_end", area::mail, 0, 0);
    row(156, "dde_error_status", area::dde, 0, 0);
    row(157, "get_registry_value", D, 1, 1, do_get_registry_value);
    row(158, "file_exists", D, 2, 2, do_file_exists);
    row(159, "set_window_title", D, 1, 1, do_set_window_title);
    row(160, "drill_down_level", D, 0, 1, do_taken_zero);
    row(161, "can_ole", D, 0, 0, do_zero);
    // OLE is accepted and not carried out: the arguments are taken and the
    // result is 0, so that the statement still finds exactly one entry.
    static const char* const ole_names[] = {
        "ole_call_method", "ole_dispatch_id",   "ole_error_status", "ole_get_date",   "ole_get_date_time",
        "ole_get_number",  "ole_get_string",    "ole_get_time",     "ole_initiate",   "ole_interface_no",
        "ole_put_date",    "ole_put_date_time", "ole_put_number",   "ole_put_string", "ole_put_time",
        "ole_terminate",
    };
    for (int k = 0; k < 16; ++k) row(162 + k, ole_names[k], D, 0, any, do_taken_zero);
    row(178, "random", D, 1, 1, do_random);
    row(179, "set_data_area_name", D, 1, 1, do_set_data_area_name);
    row(180, "set_function_code", D, 1, 1, do_set_function_code);
    row(181, "set_module_code", D, 1, 1, do_set_module_code);
    row(182, "set_background", D, 1, 1, do_set_background);
    row(183, "set_help_context", D, 2, 2, do_set_help_context);
    row(184, "mail_attach", area::mail, 5, 5);
    row(185, "time_elapsed", T, 2, 2, [](int) { do_time_elapsed(); });
    row(186, "enable_system_menu", D, 1, 1, do_enable_system_menu);
    row(187, "enable_tool_bar", D, 1, 1, do_enable_tool_bar);
    row(188, "report_is_xml", area::reports, 0, 1);
    row(189, "set_foreground_image", D, 1, 1, do_set_foreground_image);
    row(191, "set_registry_value", D, 2, 2, do_set_registry_value);
    row(192, "delete_registry_value", D, 1, 1, do_delete_registry_value);
    row(193, "get_field_value", area::field_info, 1, 1);
    row(194, "get_field_value_numeric", area::field_info, 1, 1);
    row(195, "rgb_to_color", D, 1, 1, do_rgb_to_color);
    row(196, "color_picker", D, 1, 1, do_color_picker);
    row(197, "get_system_metrics", D, 1, 1, do_get_system_metrics);
    row(198, "enable_status_bar", D, 1, 1, do_enable_status_bar);
    row(199, "refresh_quick_links", area::quick_links, 0, 0);
    row(200, "sin", D, 1, 1, do_sin);
    row(201, "cos", D, 1, 1, do_cos);
    row(202, "tan", D, 1, 1, do_tan);
    return t;
}

const rows default_rows = make_rows();
rows table = default_rows;

}  // namespace

void unknown_builtin(int code) { misc_error("Function unknown - code = %d", code); }

void call_builtin_function(int number, int arg_count)
{
    if (unsigned(number) > unsigned(last_builtin_code)) unknown_builtin(number);
    const builtin_entry& e = table[size_t(number)];
    if (!e.handler) unknown_builtin(number);
    if (arg_count < e.min_args || arg_count > e.max_args || stack().top + 1 < arg_count) ops_table_error();
    e.handler(arg_count);
}

const builtin_entry& builtin_row(int code)
{
    static const builtin_entry none{};
    return unsigned(code) > unsigned(last_builtin_code) ? none : table[size_t(code)];
}

void set_builtin_handler(int code, builtin_handler handler)
{
    if (code < 1 || code > last_builtin_code || !table[size_t(code)].name) return;
    table[size_t(code)].handler = handler;
}

void reset_builtin_handlers() { table = default_rows; }

}  // namespace quo
