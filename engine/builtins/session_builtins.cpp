/*
 * Answers calls about the run, the process and the operator, and passes others on to the registry
 * and the main frame. Most routines that read no argument hand argc to the result helpers; those
 * that read arguments pass their own fixed count to first_arg and write the result over the first
 * entry. Texts come in through fixed local buffers, and go out through the string work area when
 * their source may not outlast the call. Some frame settings are also kept in the program records
 * of the run state.
 */
#include "base/locale.h"
#include "base/login.h"
#include "base/system_stubs.h"
#include "base/textwin/bridge.h"
#include "base/textwin/windows.h"
#include "base/textwin/workstation.h"
#include "data/access/am.h"
#include "engine/builtins/calling.h"
#include "engine/builtins/inline_builtins.h"
#include "engine/builtins/str_work.h"
#include "engine/engine_main.h"
#include "engine/hooks.h"
#include "engine/run_state.h"
#include "platform/clock.h"
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace quo {

namespace {

// Limits of the texts these functions hand on.
constexpr int max_path_text = 259;
// The limits count characters without the terminator, so the buffers below are declared one byte
// larger.
constexpr int max_registry_path = 1024;   // get_registry_value
constexpr int max_registry_key = 255;     // set_ and delete_registry_value
constexpr int max_registry_value = 1024;
constexpr int max_frame_text = 99;        // codes, pictures and help contexts
constexpr int max_data_area_text = 199;
// The kept_ limits cut only the program's own copy; the front end is handed the text before this
// cut.
constexpr size_t kept_data_area = 59;     // what the top program keeps
constexpr size_t kept_code = 9;
constexpr size_t kept_help_context = 259;

constexpr uint16_t tw_status = 0x2080;    // a 1 or 0 (or 0 alone) over the first argument
constexpr uint16_t tw_done = 0x2500;      // the frame switches' 1

// A copy of a text in the work area, as a text result.
void result_copy(int argc, std::string_view text, uint16_t kind = 'A')
{
    // A longer text is cut without notice. The copy is what lets a caller pass a view of a local
    // string, as do_local_dir does: the result points into the work area, not at the string that
    // dies on return.
    const int n = int(std::min(text.size(), size_t(max_stack_text)));
    char* p = alloc_str_work(unsigned(n));
    if (n) std::memcpy(p, text.data(), size_t(n));
    result_text(argc, p, n, kind);
}

// Null when no program is running at the top, so callers test it before use.
program_ctx* top_program() { return rs().top; }

}  // namespace

void do_batch(int argc) { result_number(argc, options().batch_mode ? 1 : 0); }

void do_currency_sign(int argc) { result_copy(argc, std::string_view(&locale().currency_sign, 1)); }

void do_dir(int argc)
{
    // The directory recorded in the top program, or an empty text without one; do_local_dir asks
    // the platform instead.
    const program_ctx* top = top_program();
    result_copy(argc, top ? std::string_view(top->current_dir) : std::string_view());
}

void do_escape(int argc) { result_number(argc, rs().escape_flag); }
void do_exit_status(int argc) { result_number(argc, rs().child_status); }
void do_file_status(int argc) { result_number(argc, iserrno); }
void do_gid(int argc) { result_number(argc, get_gid()); }
void do_uid(int argc) { result_number(argc, get_uid()); }
// Only the low 16 bits are given: process 70000 answers 4464.
void do_pid(int argc) { result_number(argc, platform::process_id() & 0xFFFF); }
void do_login_id(int argc) { result_copy(argc, get_login_name()); }
void do_mail(int argc) { result_number(argc, has_mail() ? 1 : 0); }
void do_max_screen_columns(int argc) { result_number(argc, screen().screen_columns); }
void do_max_screen_lines(int argc) { result_number(argc, screen().screen_lines); }

void do_param_cnt(int argc)
{
    const program_ctx* top = top_program();
    // The first entry of argv is not counted, so three entries answer 2. The test for an empty
    // argv keeps the unsigned size from wrapping below zero.
    result_number(argc, top && !top->argv.empty() ? double(top->argv.size() - 1) : 0);
}

void do_security_level(int argc) { result_number(argc, login().security_level); }
void do_user_group(int argc) { result_copy(argc, std::string_view(&login().class_letter, 1)); }
void do_user_flags(int argc) { result_number(argc, login().user_flags); }

// A signal test of the process: alive when it succeeds or fails for lack of
// permission only.
void do_active_pid(int argc)
{
    const int i = first_arg(1);
    // Cleared first so that an EPERM left by some earlier call cannot make a dead process look
    // alive.
    errno = 0;
    const bool alive = signal_process(rounded_arg(i), 0) == 0 || errno == EPERM;
    give_number(i, alive ? 1 : 0, tw_status);
}

void do_local_dir(int argc)
{
    const std::string dir = platform::current_dir();
    result_copy(argc, std::string_view(dir).substr(0, max_path_text));
}

// The number is taken and not used.
void do_file_exists(int argc)
{
    const int i = first_arg(2);
    char path[max_path_text + 1];
    give_number(i, file_exists(copy_text_arg(i, path, sizeof path)), tw_status);
}

void do_sleep(int argc)
{
    const int i = first_arg(1);
    const int32_t seconds = rounded_arg(i);
    // Zero or a negative number answers 0 at once, without calling sleep_seconds.
    give_in_place(i, seconds < 1 ? 0 : sleep_seconds(seconds));
}

void do_zero(int argc) { result_number(argc, 0); }
void do_one(int argc) { result_number(argc, 1); }
void do_local_no(int argc) { result_text(argc, "N", 1); }
void do_local_yes(int argc) { result_text(argc, "Y", 1); }
void do_get_clip_board(int argc) { result_text(argc, " ", 1); }

void do_taken_zero(int argc) { result_number(argc, 0); }
// Unlike do_taken_zero this takes exactly one argument, whatever argc says, and answers with the
// status type word.
void do_set_window_title(int argc) { give_number(first_arg(1), 0, tw_status); }

// The value with its terminator counted in the length, or an empty text of
// length 1 when it cannot be read.
void do_get_registry_value(int argc)
{
    const int i = first_arg(1);
    char path[max_registry_path + 1];
    char value[max_stack_text + 1];
    const int n = read_registry(copy_text_arg(i, path, sizeof path), value, sizeof value);
    if (n <= 0) return give_text(i, "", 1, 'S');
    // The reported length may exceed what a stack entry can describe, so it is cut before it sizes
    // both the request and the copy.
    const int length = std::min(n, max_stack_text);
    // value is local to this call, so the result has to point at a copy in the work area.
    char* p = alloc_str_work(unsigned(length));
    std::memcpy(p, value, size_t(length));
    give_text(i, p, length, 'S');
}

// A number as the value is refused.
void do_set_registry_value(int argc)
{
    const int i = first_arg(2);
    // Tested before any text is copied, so a refused call leaves the registry untouched and
    // answers 0.
    if (is_number_arg(i + 1)) return give_number(i, 0, tw_status);
    char path[max_registry_key + 1];
    char value[max_registry_value + 1];
    copy_text_arg(i + 1, value, sizeof value);
    give_number(i, write_registry(copy_text_arg(i, path, sizeof path), value) ? 1 : 0, tw_status);
}

void do_delete_registry_value(int argc)
{
    const int i = first_arg(1);
    char path[max_registry_key + 1];
    give_number(i, delete_registry(copy_text_arg(i, path, sizeof path)) ? 1 : 0, tw_status);
}

void do_set_data_area_name(int argc)
{
    const int i = first_arg(1);
    char name[max_data_area_text + 1];
    copy_text_arg(i, name, sizeof name);
    show_data_area(name, is_beta_release());
    // The frame has already been given up to 199 characters; the program keeps the first 59.
    // Without a top program the frame is still updated.
    if (program_ctx* top = top_program()) top->data_area_name = std::string(name).substr(0, kept_data_area);
    give_number(i, 0, tw_status);
}

void do_set_function_code(int argc)
{
    const int i = first_arg(1);
    char code[max_frame_text + 1];
    copy_text_arg(i, code, sizeof code);
    store_function_code(code);
    // A code of 12 characters is stored whole by the front end, while the program keeps the first
    // 9.
    if (program_ctx* top = top_program()) top->function_code = std::string(code).substr(0, kept_code);
    give_number(i, 0, tw_status);
}

void do_set_module_code(int argc)
{
    const int i = first_arg(1);
    char code[max_frame_text + 1];
    copy_text_arg(i, code, sizeof code);
    store_module_code(code);
    if (program_ctx* top = top_program()) top->module_code = std::string(code).substr(0, kept_code);
    give_number(i, 0, tw_status);
}

void do_set_background(int argc)
{
    const int i = first_arg(1);
    char name[max_frame_text + 1];
    // The last argument selects the picture: 0 here, 1 in do_set_foreground_image.
    set_frame_picture(copy_text_arg(i, name, sizeof name), 0);
    give_number(i, 0, tw_status);
}

void do_set_foreground_image(int argc)
{
    const int i = first_arg(1);
    char name[max_frame_text + 1];
    set_frame_picture(copy_text_arg(i, name, sizeof name), 1);
    give_number(i, 0, tw_status);
}

void do_set_help_context(int argc)
{
    const int i = first_arg(2);
    char name[max_frame_text + 1];
    copy_text_arg(i, name, sizeof name);
    // Kept in the current program, not the top one, so a called program has its own context. With
    // no current program both arguments are taken and dropped.
    if (program_ctx* p = rs().current) {
        p->help_context = std::string(name).substr(0, kept_help_context);
        p->help_context_number = rounded_arg(i + 1);
    }
    // Written last because the result replaces entry i, and the arguments must be read before
    // that.
    give_number(i, 0, tw_status);
}

void do_enable_system_menu(int argc)
{
    const int i = first_arg(1);
    enable_frame_menu(rounded_arg(i));
    // The 1 says the call was made, not the state asked for: switching the menu off answers 1 too.
    give_number(i, 1, tw_done);
}

void do_enable_tool_bar(int argc)
{
    const int i = first_arg(1);
    show_tool_bar(rounded_arg(i));
    give_number(i, 1, tw_done);
}

void do_enable_status_bar(int argc)
{
    const int i = first_arg(1);
    show_status_bar(rounded_arg(i));
    give_number(i, 1, tw_done);
}

void do_color_picker(int argc)
{
    const int i = first_arg(1);
    give_in_place(i, pick_colour(rounded_arg(i)));
}

void do_get_system_metrics(int argc)
{
    const int i = first_arg(1);
    give_number(i, get_screen_metric(rounded_arg(i)), 0x2480);
}

}  // namespace quo
