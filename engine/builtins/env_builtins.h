// The built-in functions through which a program reads and changes its
// surroundings: environment variables, its parameters, the working
// directory, directories and file times, the operator's diary, a report's
// spool file name, the directory search, and the names of the system, the
// computer, the database kind and the engine's release.
//
// What they keep belongs to the top program: the variables set_env set
// (with the values they had, put back when its programs are freed), its
// current directory and the directory listing's texts. A child program run
// in this process has a top program of its own, and so its own.
#pragma once

#include <string>

namespace quo {

struct program_ctx;

// Limits that are part of the functions' behaviour.
inline constexpr int max_env_name = 79;        // get_env
inline constexpr int max_set_env_text = 511;   // set_env: NAME=value
inline constexpr int max_search_pattern = 99;  // start_dir_search
inline constexpr int max_search_dir = 199;

void do_get_env(int arg_count);
void do_set_env(int arg_count);
void do_diary(int arg_count);
void do_get_param(int arg_count);
void do_find_param(int arg_count);
// close_all: the cd variants that close every object; local: local_cd.
void do_cd(bool close_all, bool local);
// 1 mk_dir, 0 rm_dir, -1 is_a_dir.
void do_dir_op(int which);
void do_spool_file_name(int arg_count);
void do_start_dir_search(int arg_count);
void do_next_dir_entry(int arg_count);
void do_finish_dir_search(int arg_count);
void do_modification_time(int arg_count);
void do_operating_system(int arg_count);
void do_node_name(int arg_count);
void do_db_type(int arg_count);
void do_quolan_release(int arg_count);

// set_env's change: the name set to value, the old value kept by the top
// program. 0 for a name the environment cannot hold.
int set_program_env(const std::string& name, const std::string& value);
// The environment as it was before the program's first set_env.
void restore_program_env(program_ctx* top);

// The release number in a version text: "Release 6.5" gives 6.5 (type word
// 0x2000 + digits * 32 + decimals in *tw), 0 without one.
double release_of(const char* version, unsigned short* tw);

// Puts the routines into their rows of the dispatcher.
void register_env_builtins();

}  // namespace quo
