// The dispatcher's own short functions: arithmetic on numbers, the run's
// and the operator's facts, fixed answers of this platform, and the calls
// of the front end's frame services. Each takes the argument count the
// dispatcher was given and follows the calling rule of calling.h.
#pragma once

namespace quo {

// Numbers (number_builtins.cpp).
void do_a_and(int arg_count);
void do_abs(int arg_count);
void do_a_not(int arg_count);
void do_a_or(int arg_count);
void do_fraction(int arg_count);
void do_integer(int arg_count);
void do_power_of(int arg_count);
void do_sign_of(int arg_count);
void do_square_root(int arg_count);
void do_sin(int arg_count);
void do_cos(int arg_count);
void do_tan(int arg_count);
void do_random(int arg_count);
void do_rgb_to_color(int arg_count);

// The run, the process and the operator (session_builtins.cpp).
void do_batch(int arg_count);
void do_currency_sign(int arg_count);
void do_dir(int arg_count);
void do_escape(int arg_count);
void do_exit_status(int arg_count);
void do_file_status(int arg_count);
void do_gid(int arg_count);
void do_uid(int arg_count);
void do_pid(int arg_count);
void do_login_id(int arg_count);
void do_mail(int arg_count);
void do_max_screen_columns(int arg_count);
void do_max_screen_lines(int arg_count);
void do_param_cnt(int arg_count);
void do_security_level(int arg_count);
void do_user_group(int arg_count);
void do_user_flags(int arg_count);
void do_active_pid(int arg_count);
void do_local_dir(int arg_count);
void do_file_exists(int arg_count);
void do_sleep(int arg_count);
// Fixed answers: 0, 1, the texts "N", "Y" and " " (the clipboard's).
void do_zero(int arg_count);
void do_one(int arg_count);
void do_local_no(int arg_count);
void do_local_yes(int arg_count);
void do_get_clip_board(int arg_count);
// Functions accepted and not carried out (the report argument of
// drill_down_level, set_window_title, the OLE functions): the arguments are
// taken and the result is 0.
void do_taken_zero(int arg_count);
void do_set_window_title(int arg_count);

// Registry values and the main frame (session_builtins.cpp).
void do_get_registry_value(int arg_count);
void do_set_registry_value(int arg_count);
void do_delete_registry_value(int arg_count);
void do_set_data_area_name(int arg_count);
void do_set_function_code(int arg_count);
void do_set_module_code(int arg_count);
void do_set_background(int arg_count);
void do_set_foreground_image(int arg_count);
void do_set_help_context(int arg_count);
void do_enable_system_menu(int arg_count);
void do_enable_tool_bar(int arg_count);
void do_enable_status_bar(int arg_count);
void do_color_picker(int arg_count);
void do_get_system_metrics(int arg_count);

}  // namespace quo
