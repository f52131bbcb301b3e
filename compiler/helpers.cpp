// Shared compiler helpers and the compiler's hooks.
#include "compiler/helpers.h"

#include <cstdarg>
#include <cstdio>

#include "base/dates.h"
#include "base/login.h"
#include "base/messages.h"
#include "base/textwin/entry.h"
#include "base/textwin/hooks.h"
#include "base/textwin/screen.h"
#include "platform/files.h"
#include "base/verbs.h"
#include "compiler/driver.h"
#include "compiler/diagnostics.h"

namespace quo {

// Gives the compiler its shared checks on type words and names, and its ways of showing messages
// and stopping. The type helpers read the same packed word, in which clear 0x7800 bits mean text.
// The hook functions reach the text window code once install_tool_hooks has put them in its table.
// Fatal messages pass through msg_and_exit, which prints before it ends the run.
int fld_disp_width(uint16_t type_word, char letter, char option)
{
    // These letters are settled before the digit formula, which would be wrong for them: the D
    // type word 0x2080 would give 4 columns, and 0x2100 for J or L would give 8.
    if (letter == 'D')
        return 11;
    if (letter == 'T')
        return 8;
    if (letter == 'J' || letter == 'L')
        return 20;
    if (!(type_word & 0x7800))
        return type_word;
    int decimals = type_word & 0x1F;
    // For 0x4586 this is 12 digits plus 6 decimals, 18 columns; the decimal point and the 0x0400
    // bit bring it to 20, and option '1' to 21.
    int width = ((type_word >> 5) & 0x1F) + decimals;
    if (decimals)
        ++width;
    if (type_word & 0x0400)
        ++width;
    if (option == '1')
        ++width;
    return width;
}

// Returns 0 for a usable name, 1 for an empty one, 2 for a bad character, 3 when no letter occurs
// (12-5) and 4 for a language word or a date. The name is lower-cased in place, up to the bad
// character when the result is 2.
int classify_name(char* name)
{
    if (!*name)
        return 1;
    bool letter = false;
    for (char* p = name; *p; ++p) {
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p - 'A' + 'a');
        char c = *p;
        if (c >= 'a' && c <= 'z')
            letter = true;
        else if (!(c >= '0' && c <= '9') && c != '_' && c != '-' && c != '$' && c != '%')
            return 2;
    }
    if (!letter)
        return 3;
    if (find_verb(name) || parse_date(name) >= 1)
        return 4;
    return 0;
}

// Nonzero when the type word suits the letter. Letters overlap: 0x2100 passes for J, L, T and also
// N. An unknown letter gives 0.
int check_type_letter(char letter, uint16_t type_word)
{
    switch (letter) {
    case 'A': case 'S': return (type_word & 0x7800) == 0;
    case 'B': return type_word == 0x1020;
    case 'D': return type_word == 0x2080;
    case 'F': return (type_word & 0x4000) != 0;
    case 'J': case 'L': case 'T': return type_word == 0x2100;
    case 'N': return (type_word & 0x2000) != 0;
    case 'P': return (type_word & 0x0800) != 0;
    case 'X': return type_word == 0x0001;
    case 'Z': return (type_word & 0x1000) != 0;
    default: return 0;
    }
}

namespace {

// Pending help is shown once: it is cleared after display, so the next request gets the fallback
// text.
int show_pending_help()
{
    std::string& help = entry().pending_help;
    if (!help.empty()) {
        set_message_line(help.c_str());
        help.clear();
    } else {
        set_message_line("Sorry, no more help available");
    }
    return 0;
}

}  // namespace

int tool_help_f1() { return show_pending_help(); }
int tool_help_ctrl_f1() { return show_pending_help(); }

void no_customise_msg() { set_message_line(message_text(5051)); }

void show_user_info()
{
    std::string cwd = platform::current_dir().substr(0, 260);
    set_message_fmt("USER=%s, CWD=%s", get_login_name(), cwd.c_str());
}

void install_tool_hooks()
{
    textwin_hooks& h = textwin_hook_table();
    h.request_help_f1 = tool_help_f1;
    h.request_help_ctrl_f1 = tool_help_ctrl_f1;
    h.launch_customiser = no_customise_msg;
}

void quit_tool(int status)
{
    messages_state().no_input_mode = -1;
    compiler_exit(status);
}

int end_txn_stub() { return -1; }

void io_error_exit(const char* text, int, int error)
{
    msg_and_exit("I/O error - %s (error=%d)", text, error);
}

namespace {

// Text beyond 599 characters is cut. The finished line is printed through "%s" so that a percent
// sign in it is not taken as a format again.
void show_message_line(const char* format, va_list args)
{
    char text[600];
    std::vsnprintf(text, sizeof text, format, args);
    next_msg_line();
    comp_print("%s", text);
}

}  // namespace

void show_compiler_message(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    show_message_line(format, args);
    va_end(args);
}

// The message is printed before the exit routine runs. If there is no routine, or it returns,
// compiler_exit ends the run with -1.
void msg_and_exit(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    show_message_line(format, args);
    va_end(args);
    // Through the caller's exit routine, which is the compiler's own in quocmp.
    if (diag_exit_fn exit_routine = diag().exit_routine)
        exit_routine(-1);
    compiler_exit(-1);
}

}  // namespace quo
