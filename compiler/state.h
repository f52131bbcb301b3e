// The compiler's process-wide state: the options of the run and the state of
// the source file being compiled. The driver fills the options once and
// resets the per-file part before each file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quo {

inline constexpr int max_include_dirs = 10;

struct compiler_options {
    bool window_mode = true;     // -l turns it off: plain lines on standard output
    bool use_dictionary = true;  // -n turns it off
    bool layout_check = true;    // -c turns it off
    bool debug = false;          // -d
    bool statistics = false;     // -s
    bool test_compile = false;   // -t: nothing is written
    bool info_off = false;       // -i
    bool warnings_off = false;   // -w (sets info_off too)
    int diag_level = 0;          // -x n
    std::string system_name;     // -p sys
    std::string global_dict;     // -g dict
    std::string user_dict;       // -u dict
    std::string output_dir;      // -o dir
    std::vector<std::string> include_dirs;  // each "-I" + directory
    bool too_many_includes = false;
    std::vector<std::string> sources;
};

struct compiler_state {
    compiler_options opt;
    std::string program_name;  // argv[0]
    // Per file.
    std::string source_name;
    std::string op6_name;
    std::string err_name;
    uint16_t minor_version = 3;
    int stage = 0;  // 0 idle, 1 compiling, 2 writing
    uint32_t table_total = 0;  // code size + data size of the table written
    bool system_name_warned = false;  // the -p name's cut was reported
    long start_time = 0;       // when the file's compilation began (seconds)
    // For the whole run.
    std::string temp_name;  // the preprocessed text
    bool any_file_failed = false;
    uint32_t opcode_counts[256] = {};
    // The back-end mode: the ODBC back end compiles the SQL text of a
    // request with the SELECT compiler (compiler/select.h, sql_hooks).
    bool sql_mode = false;
};

compiler_state& compiler();
void reset_compiler_state();

}  // namespace quo
