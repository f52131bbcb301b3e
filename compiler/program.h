// The program body: compile_program over one preprocessed source file and
// the statement dispatcher that hands every statement to its compiler by
// the verb code of its first word. Block compilers call compile_statement
// again for the statements of their blocks.
#pragma once

#include <cstdint>

namespace quo {

// Sections of the current unit as statement compilers see them.
inline constexpr uint16_t section_before = 0;
inline constexpr uint16_t section_detail = 1;
inline constexpr uint16_t section_after = 0xFFFF;

struct program_state {
    int cond_depth = 0;     // IF, loops, SWITCH, EXTRACT, CONFIRM and SCREEN OPTION blocks
    int loop_depth = 0;     // WHILE, REPEAT, FOR, EXTRACT, the detail loop of a SCREEN
    int extract_depth = 0;
    uint16_t section = section_detail;
    bool in_screen_detail = false;  // the DETAIL of a SCREEN or MENU is being compiled
    bool report_used = false;       // a report statement was compiled
    bool report_defined = false;    // a REPORT was defined
    bool flow_ended = false;        // after BREAK, CONTINUE, EXIT, RE-ENTER, BACK-TO-DETAIL
    bool in_up_left_arrow = false;  // an ON UP-ARROW or ON LEFT-ARROW block of an ACCEPT is compiled
    uint32_t current_unit = 0;      // proc_header
    uint32_t main_unit = 0;
    uint32_t accept_chain = 0;      // head of the unit's accepted fields (saved around blocks)
    int menu_options = 0;           // OPTIONs of the current MENU unit
    bool menu_bitmaps = false;      // one of them has a bitmap
};

program_state& program();
void reset_program_state();

// A block of conditional code begins: the conditional depth rises. The
// blocks that keep their statements inline (IF, SWITCH, CONFIRM, ON ERROR,
// OPTION) nest one call of the statement compiler each, so past
// max_conditional_depth the compile ends with message 19 "Operations nested
// too deeply" rather than spend the compiler's stack. (Loops stop long
// before: each is a nesting level of its own, message 28 at 200.)
inline constexpr int max_conditional_depth = 30000;
void enter_conditional();

// Compiles the open source into the code and data areas: begin_program
// (the per-program state, the header and the default modes), every
// statement, then end_program (the last unit closed, the end-of-program
// checks).
void compile_program();
void begin_program();
void end_program();
// Compiles the statement whose first word is the current token.
void compile_statement();
// 0 to compile the statement, -1 when there is no current unit.
int check_statement_path(int quiet);
// Reads tokens up to a plain name or a statement word, pushed back.
void skip_to_name_or_statement();

// The display-name and help chains of a mode record: one op 87 each.
uint32_t add_mode_text_op(const char* text, char kind);

// Installs the compiler's op emitter and operand compilers (quocmp's own).
void install_compiler_hooks();

}  // namespace quo
