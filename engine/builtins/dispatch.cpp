#include "engine/builtins/dispatch.h"

#include "base/fatal.h"
#include "base/values/stack.h"
#include "engine/builtins/date_builtins.h"
#include "engine/builtins/inline_builtins.h"
#include "engine/builtins/text_builtins.h"

#include <array>
#include <string_view>

namespace quo {

namespace {

using rows = std::array<builtin_entry, last_builtin_code + 1>;
using area = builtin_area;

// The table: the names and argument counts come from the built-in rows
// (base/builtins.h), the areas and routines from the list below, keyed by
// code. Rows that name an area other than the dispatcher, text and dates
// start without a routine: that area puts its own in at start. The codes
// without a name (0, 118, 122, 135, 190) and the functions no area carries
// out (the aggregate words, char, col_no, row_no) are unknown.
rows make_rows()
{
    rows t{};
    for (const builtin_function& f : builtin_functions) {
        builtin_entry& e = t[f.code];
        if (e.name) continue;  // a further spelling
        e.name = f.word;
        e.min_args = uint8_t(builtin_min_args(f));
        e.max_args = uint8_t(builtin_max_args(f));
    }
    auto route = [&t](uint16_t code, area a, builtin_handler h = nullptr) {
        t[code].area = a;
        t[code].handler = h;
    };
    const area D = area::dispatcher, X = area::text, T = area::dates;

    route(builtin_code("a_and"), D, do_a_and);
    route(builtin_code("abs"), D, do_abs);
    route(builtin_code("add_month"), T, [](int) { do_add_month(); });
    route(builtin_code("a_not"), D, do_a_not);
    route(builtin_code("a_or"), D, do_a_or);
    route(builtin_code("asc"), X, [](int) { do_ascii_num(); });
    route(builtin_code("ascii_char"), X, [](int) { do_ascii_char(); });
    route(builtin_code("batch"), D, do_batch);
    route(builtin_code("cd"), area::environment);
    route(builtin_code("concat"), X, do_concat);
    route(builtin_code("currency_sign"), D, do_currency_sign);
    route(builtin_code("date_to_julian"), T, [](int) { do_date_to_julian(); });
    route(builtin_code("date_time"), T, [](int) { do_date_time(); });
    route(builtin_code("date_from_date_time"), T, [](int) { do_date_from_datetime(); });
    route(builtin_code("day"), T, [](int) { do_day(); });
    route(builtin_code("day_name"), T, [](int) { do_day_name(); });
    route(builtin_code("days_in_month"), T, [](int) { do_days_in_month(); });
    route(builtin_code("diary"), area::environment);
    route(builtin_code("dir"), D, do_dir);
    route(builtin_code("dow"), T, [](int) { do_dow(); });
    route(builtin_code("escape"), D, do_escape);
    route(builtin_code("exit_status"), D, do_exit_status);
    route(builtin_code("finish_dir_search"), area::environment);
    route(builtin_code("file_name"), area::data);
    route(builtin_code("file_status"), D, do_file_status);
    route(builtin_code("file_version"), area::data);
    route(builtin_code("format_picture"), X, [](int) { do_format_picture(); });
    route(builtin_code("fraction"), D, do_fraction);
    route(builtin_code("fstr"), X, [](int) { do_fstr(' '); });
    route(builtin_code("get_env"), area::environment);
    route(builtin_code("get_param"), area::environment);
    route(builtin_code("gid"), D, do_gid);
    route(builtin_code("gmt"), T, [](int) { do_gmt(); });
    route(builtin_code("max_value"), area::field_info);
    route(builtin_code("hour"), T, [](int) { do_hour(); });
    route(builtin_code("idx"), X, do_idx);
    route(builtin_code("integer"), D, do_integer);
    route(builtin_code("julian_to_date"), T, [](int) { do_julian_to_date(); });
    route(builtin_code("julian"), T, [](int) { do_julian(); });
    route(builtin_code("leap_year"), T, [](int) { do_leap_year(); });
    route(builtin_code("left_justify"), X, [](int) { do_left_justify(); });
    route(builtin_code("line_no"), area::reports);
    route(builtin_code("login_id"), D, do_login_id);
    route(builtin_code("lower_case"), X, [](int) { do_lower_case(); });
    route(builtin_code("min_value"), area::field_info);
    route(builtin_code("l_shift"), X, [](int) { do_l_shift(); });
    route(builtin_code("mail"), D, do_mail);
    route(builtin_code("max_screen_columns"), D, do_max_screen_columns);
    route(builtin_code("max_screen_lines"), D, do_max_screen_lines);
    route(builtin_code("minute"), T, [](int) { do_minute(); });
    route(builtin_code("mode_name"), area::screens);
    route(builtin_code("month"), T, [](int) { do_month(); });
    route(builtin_code("month_name"), T, [](int) { do_month_name(); });
    route(builtin_code("next_dir_entry"), area::environment);
    route(builtin_code("num"), X, [](int) { do_num(0); });
    route(builtin_code("occurrence"), area::field_info);
    route(builtin_code("page_no"), area::reports);
    route(builtin_code("pattern"), X, [](int) { do_pattern(); });
    route(builtin_code("param_cnt"), D, do_param_cnt);
    route(builtin_code("pid"), D, do_pid);
    route(builtin_code("power_of"), D, do_power_of);
    route(builtin_code("reserved"), X, [](int) { do_reserved(); });
    route(builtin_code("right_justify"), X, [](int) { do_right_justify(); });
    route(builtin_code("r_shift"), X, [](int) { do_r_shift(); });
    route(builtin_code("review_row"), area::screens);
    route(builtin_code("screen_mode"), area::screens);
    route(builtin_code("search_mode"), area::screens);
    route(builtin_code("security_level"), D, do_security_level);
    route(builtin_code("second"), T, [](int) { do_second(); });
    route(builtin_code("set_env"), area::environment);
    route(builtin_code("sign_of"), D, do_sign_of);
    route(builtin_code("size_of"), area::field_info);
    route(builtin_code("sleep"), D, do_sleep);
    route(builtin_code("spool_file_name"), area::environment);
    route(builtin_code("square_root"), D, do_square_root);
    route(builtin_code("start_dir_search"), area::environment);
    route(builtin_code("str"), X, [](int) { do_str(); });
    route(builtin_code("str_concat"), X, do_str_concat);
    route(builtin_code("string_length"), X, [](int) { do_string_length(); });
    route(builtin_code("sub_string"), X, [](int) { do_sub_string(); });
    route(builtin_code("sum_array"), area::field_info);
    route(builtin_code("system_time"), T, [](int) { do_system_time(); });
    route(builtin_code("time_zone"), T, [](int) { do_time_zone(); });
    route(builtin_code("time_from_date_time"), T, [](int) { do_time_from_datetime(); });
    route(builtin_code("tod"), T, [](int) { do_tod(); });
    route(builtin_code("today"), T, [](int) { do_today(); });
    route(builtin_code("tty"), D, do_zero);
    route(builtin_code("uid"), D, do_uid);
    route(builtin_code("upper_case"), X, [](int) { do_upper_case(); });
    route(builtin_code("user_group"), D, do_user_group);
    route(builtin_code("valid_number"), X, [](int) { do_num(1); });
    route(builtin_code("year"), T, [](int) { do_year(); });
    route(builtin_code("zstr"), X, [](int) { do_fstr('0'); });
    route(builtin_code("db_command"), area::data);
    route(builtin_code("db_table_name"), area::data);
    route(builtin_code("smallest_increment"), area::field_info);
    route(builtin_code("error_description"), area::data);
    route(builtin_code("operating_system"), area::environment);
    route(builtin_code("modification_time"), area::environment);
    route(builtin_code("db_type"), area::environment);
    route(builtin_code("quolan_release"), area::environment);
    route(builtin_code("cd_without_close_all"), area::environment);
    route(builtin_code("find_param"), area::environment);
    route(builtin_code("mk_dir"), area::environment);
    route(builtin_code("rm_dir"), area::environment);
    route(builtin_code("is_a_dir"), area::environment);
    route(builtin_code("node_name"), area::environment);
    route(builtin_code("local_no"), D, do_local_no);
    route(builtin_code("local_yes"), D, do_local_yes);
    route(builtin_code("quolan_user_flags"), D, do_user_flags);
    route(builtin_code("active_pid"), D, do_active_pid);
    route(builtin_code("can_do_graphics"), D, do_zero);
    route(builtin_code("open_clip_board"), D, do_zero);
    route(builtin_code("create_clip_board"), D, do_zero);
    route(builtin_code("get_clip_board"), D, do_get_clip_board);
    route(builtin_code("put_clip_board"), D, do_zero);
    route(builtin_code("close_clip_board"), D, do_zero);
    route(builtin_code("local_dir"), D, do_local_dir);
    route(builtin_code("local_cd"), area::environment);
    route(builtin_code("local_cd_without_close_all"), area::environment);
    route(builtin_code("mouse_column"), area::screens);
    route(builtin_code("mouse_row"), area::screens);
    route(builtin_code("wait_for_input"), area::screens);
    route(builtin_code("have_mouse"), D, do_one);
    route(builtin_code("mail_add_line"), area::mail);
    route(builtin_code("mail_cancel"), area::mail);
    route(builtin_code("mail_send"), area::mail);
    route(builtin_code("mail_start"), area::mail);
    route(builtin_code("dde_initiate"), area::dde);
    route(builtin_code("dde_request"), area::dde);
    route(builtin_code("dde_poke"), area::dde);
    route(builtin_code("dde_execute"), area::dde);
    route(builtin_code("dde_terminate"), area::dde);
    route(builtin_code("create_db_schema"), area::db_logins);
    route(builtin_code("create_db_user"), area::db_logins);
    route(builtin_code("grant_db_schema"), area::db_logins);
    route(builtin_code("revoke_db_schema"), area::db_logins);
    route(builtin_code("change_db_schema_password"), area::db_logins);
    route(builtin_code("change_db_user_password"), area::db_logins);
    route(builtin_code("mail_login"), area::mail);
    route(builtin_code("mail_logoff"), area::mail);
    route(builtin_code("mail_read"), area::mail);
    route(builtin_code("mail_read_line"), area::mail);
    route(builtin_code("mail_at_end"), area::mail);
    route(builtin_code("dde_error_status"), area::dde);
    route(builtin_code("get_registry_value"), D, do_get_registry_value);
    route(builtin_code("file_exists"), D, do_file_exists);
    route(builtin_code("set_window_title"), D, do_set_window_title);
    route(builtin_code("drill_down_level"), D, do_taken_zero);
    route(builtin_code("can_ole"), D, do_zero);
    // OLE is accepted and not carried out: the arguments are taken and the
    // result is 0, so that the statement still finds exactly one entry.
    for (const builtin_function& f : builtin_functions)
        if (std::string_view(f.word).starts_with("ole_")) route(f.code, D, do_taken_zero);
    route(builtin_code("random"), D, do_random);
    route(builtin_code("set_data_area_name"), D, do_set_data_area_name);
    route(builtin_code("set_function_code"), D, do_set_function_code);
    route(builtin_code("set_module_code"), D, do_set_module_code);
    route(builtin_code("set_background"), D, do_set_background);
    route(builtin_code("set_help_context"), D, do_set_help_context);
    route(builtin_code("mail_attach"), area::mail);
    route(builtin_code("time_elapsed"), T, [](int) { do_time_elapsed(); });
    route(builtin_code("enable_system_menu"), D, do_enable_system_menu);
    route(builtin_code("enable_tool_bar"), D, do_enable_tool_bar);
    route(builtin_code("report_is_xml"), area::reports);
    route(builtin_code("set_foreground_image"), D, do_set_foreground_image);
    route(builtin_code("set_registry_value"), D, do_set_registry_value);
    route(builtin_code("delete_registry_value"), D, do_delete_registry_value);
    route(builtin_code("get_field_value"), area::field_info);
    route(builtin_code("get_field_value_numeric"), area::field_info);
    route(builtin_code("rgb_to_color"), D, do_rgb_to_color);
    route(builtin_code("color_picker"), D, do_color_picker);
    route(builtin_code("get_system_metrics"), D, do_get_system_metrics);
    route(builtin_code("enable_status_bar"), D, do_enable_status_bar);
    route(builtin_code("refresh_quick_links"), area::quick_links);
    route(builtin_code("sin"), D, do_sin);
    route(builtin_code("cos"), D, do_cos);
    route(builtin_code("tan"), D, do_tan);
    return t;
}

const rows default_rows = make_rows();
rows table = default_rows;
// The codes a program allows (the ODBC back end's queries); null: all.
const std::bitset<last_builtin_code + 1>* allowed = nullptr;

}  // namespace

void unknown_builtin(int code) { misc_error("Function unknown - code = %d", code); }

void call_builtin_function(int number, int arg_count)
{
    if (unsigned(number) > unsigned(last_builtin_code)) unknown_builtin(number);
    if (allowed && !allowed->test(size_t(number))) unknown_builtin(number);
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

bool builtin_is_own(int code)
{
    return unsigned(code) <= unsigned(last_builtin_code) && table[size_t(code)].handler &&
           table[size_t(code)].handler == default_rows[size_t(code)].handler;
}

void set_builtin_handler(int code, builtin_handler handler)
{
    if (code < 1 || code > last_builtin_code || !table[size_t(code)].name) return;
    table[size_t(code)].handler = handler;
}

void reset_builtin_handlers() { table = default_rows; }

void set_builtin_allow_list(const std::bitset<last_builtin_code + 1>* codes) { allowed = codes; }

bool builtin_allowed(int code)
{
    return unsigned(code) <= unsigned(last_builtin_code) && (!allowed || allowed->test(size_t(code)));
}

}  // namespace quo
