// The tools behind the special keys that do not reach the program: the hot
// key command menu (F3), the favourites (F10) and shortcut (F11) programs,
// the print manager (F5), the mail notice (F12) and the F6 tool. They use
// the runtime's own character windows, so every front end runs the same
// ones.
//
// The command menu lists the commands of a command list file: QUOCMND,
// else lib/quocmnd of the install root, else of the shared root. One entry
// a line, fields separated by the line's first '|' or '~':
//
//     title | command | level | directory | mode | description
//
// The level is the operator level needed (its first character; a non-digit
// counts as 0); the mode letter runs the command in the command window and
// waits (C, W), in a terminal window (X, Y) or without waiting (others).
// The file is refused when others could have changed it: when it is group-
// or world-writable, or owned by neither the user nor root.
#pragma once

#include <string>
#include <vector>

#include "base/textwin/windows.h"

namespace quo {

struct command_entry {
    std::string title;
    std::string command;
    char level = '0';
    std::string directory;
    char mode = 0;
    std::string description;
};

// One line of the command list; false when the line holds no entry.
bool parse_command_line(const std::string& line, command_entry& entry);
// The entries of the file that the operator's level permits, in file
// order; a line longer than 512 bytes keeps its first 512. -1 with errno
// (EACCES, 13, for a file others may write) when the file is not read.
int read_command_list(const std::string& path, int operator_level, std::vector<command_entry>& out);
// The command list file's name, and whether QUOCMND gave it.
std::string command_list_path(bool& from_environment);

// Where entry i of the full menu stands for a column width w: 20 rows a
// column; false when its column would start beyond 80 - w.
bool command_menu_cell(int index, int width, int& row, int& column);

int run_command_menu();
void run_favourites();
void run_shortcuts();
void run_print_manager();
void say_no_mail_desk();
// The F6 tool (Util/f6 of the install root) with the main window's id.
void run_f6_tool(long main_window_id);

// A command of the menu run in its directory with its mode; output of the
// command-window modes goes to window.
void run_command_line(const std::string& command, const std::string& directory, char mode, win_rec* window);
// Runs argv with its output shown line by line in window, and waits; the
// wait status, or -1 when it cannot be started.
int run_command_cb(const std::vector<std::string>& argv, win_rec* window, int flag);

// The runtime's side that the tools read: the last spool file written
// (the print manager shows it). Unset: none.
struct special_key_tool_hooks {
    std::string (*last_spool_file)() = nullptr;
};
special_key_tool_hooks& special_key_tools();

}  // namespace quo
