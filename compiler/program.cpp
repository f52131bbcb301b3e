// compile_program, the statement dispatcher and the statements it compiles
// itself.
#include "compiler/program.h"

#include <cstring>
#include <unordered_map>

#include "base/optable/optable.h"
#include "compiler/accept.h"
#include "compiler/areas.h"
#include "compiler/buttons.h"
#include "compiler/calls.h"
#include "compiler/control.h"
#include "compiler/database.h"
#include "compiler/diagnostics.h"
#include "compiler/display.h"
#include "compiler/end_checks.h"
#include "compiler/expr.h"
#include "compiler/fields.h"
#include "compiler/language_files.h"
#include "compiler/lexer.h"
#include "compiler/neighbours.h"
#include "compiler/optable_writer.h"
#include "compiler/program_entries.h"
#include "compiler/report.h"
#include "compiler/screen_flow.h"
#include "compiler/run.h"
#include "compiler/select.h"
#include "compiler/set.h"
#include "compiler/state.h"
#include "compiler/units.h"
#include "compiler/words.h"

namespace quo {

namespace {

// The one state record of the program being compiled; the other compilers reach it through
// program(), and begin_program replaces it with a fresh one.
program_state g_program;

// The default screen modes, built at the start of every program.
struct default_mode {
    // The word under which the mode is looked up; name and help are the texts shown for it.
    const char* word;
    const char* name;
    const char* help;
    uint16_t flags;
};

// add_default_unit_modes looks up eight of these modes by their word, so changing a word here
// means changing it there too. The two spellings of entry-once are separate rows with the same
// texts and flags.
const default_mode default_modes[] = {
    {"next-scr", "Next-scr", "Get next screen of records", 0x4080},
    {"prev-scr", "Prev-scr", "Get previous screen of records", 0x4100},
    {"find", "Find", "Find record by key", 0x4010},
    {"next", "Next", "Get next record", 0x4020},
    {"prev", "Prev", "Get previous record", 0x4040},
    {"entry", "Entry", "Enter values on the screen", 0x4002},
    {"correct", "Correct", "Correct values on the screen", 0x4005},
    {"remove", "Remove", "Remove current record", 0x4009},
    {"entry-once", "Entry", "Enter values on the screen", 0x6002},
    {"entry_once", "Entry", "Enter values on the screen", 0x6002},
    {"duplicate", "Duplicate", "Duplicate/copy current record", 0xC005},
    {"~-show", "Show", "Show current values", 0x1000},
    {"~-select", "Select", "Select this entry", 0x0001},
    {"~-custom", "Custom", "User defined mode", 0x0000},
};

void default_screen_modes()
{
    for (const default_mode& m : default_modes) {
        uint32_t mode = new_mode_record(m.word);
        // The record holds the offsets of two short op chains, one that pushes the prompt and one
        // that pushes the help text, not the texts themselves.
        set_u24(code_at(mode), mode_record::prompt, add_mode_text_op(m.name, 'N'));
        set_u24(code_at(mode), mode_record::help, add_mode_text_op(m.help, 'H'));
        set_u16(code_at(mode), mode_record::flags, m.flags);
    }
}

// Runs over the finished chain of units and gives a standard set of modes to those that have none;
// a unit with a list of its own keeps it unchanged. A screen with a primary object and screen flag
// 0x0001 gets next-scr, prev-scr, find, next, prev, entry, correct and remove, added in that
// order. A procedure with neither a primary object nor a select gets entry alone.
void add_default_unit_modes()
{
    for (uint32_t u = u24_at(code_at(0), op_table_header::first_unit); u; u = u24_at(code_at(u), proc_header::next)) {
        const uint8_t* rec = code_at(u);
        if (u24_at(rec, proc_header::allowed_modes))
            continue;
        // What is needed from the record is copied out before the first add, and the unit kind
        // below is read through code_at again, so nothing uses rec once modes are being added.
        bool primary = u24_at(rec, proc_header::primary_object) != 0;
        bool select = u24_at(rec, proc_header::select) != 0;
        uint16_t screen = u16_at(rec, proc_header::screen_flags);
        auto add = [u](const char* name) { add_allowed_mode(u, lookup_mode(name)); };
        if (primary || select) {
            // The two flags differ in which screen mode is added first. When both are set, 0x0004
            // decides; with neither, the unit gets no screen modes.
            if (screen & 0x0004) {
                add("prev-scr");
                add("next-scr");
            } else if (screen & 0x0001) {
                add("next-scr");
                add("prev-scr");
            }
            add("find");
            add("next");
            add("prev");
        }
        // A unit that has a select but no primary object goes without entry, and below, if it is a
        // screen, without correct; remove needs a primary object.
        if (!select || primary)
            add("entry");
        if ((u16_at(code_at(u), proc_header::unit_flags) & proc_header::kind_mask) == proc_header::kind_screen) {
            if (!(select && !primary))
                add("correct");
            if (primary)
                add("remove");
        }
    }
}

// BREAK, CONTINUE, CONTINUE-ENTRY and PAUSE carry no operands.
void compile_flow_op(int opcode)
{
    program_state& ps = g_program;
    // Kept before the token is accepted, because the debug op further down needs the code of this
    // word and not of the next one.
    uint32_t word = lexer().token_code;
    accept_token();
    if (opcode == op_continue_entry) {
        // Inside a loop CONTINUE-ENTRY is accepted in the detail part of a screen and gives
        // message 54 elsewhere. Outside a loop it gives message 73, in a screen detail too.
        bool screen_detail = ps.in_screen_detail && ps.current_unit &&
                             (u16_at(code_at(ps.current_unit), proc_header::unit_flags) & proc_header::kind_mask) ==
                                 proc_header::kind_screen;
        if (ps.loop_depth > 0 && !screen_detail)
            error_by_number(54);
        else if (ps.loop_depth == 0)
            error_by_number(73);
    } else if (opcode != op_pause && ps.loop_depth == 0) {
        error_by_number(73);
    }
    // The op is emitted even after an error, so compilation goes on and later mistakes are still
    // reported.
    emit_debug_op(word);
    emit_op(opcode);
    if (opcode != op_pause) {
        // BREAK and CONTINUE leave the path, so a statement right behind them draws the warning of
        // check_statement_path. CONTINUE-ENTRY and PAUSE do not mark it as ended.
        if (opcode != op_continue_entry)
            ps.flow_ended = true;
        settle_lock_scope(1);
    }
}

// The word is accepted first: a statement word would stick and be met again
// as the next statement.
void unknown_statement()
{
    error_by_number(1);
    accept_token();
    skip_statement();
}

// A word that belongs to no open block: reported, then skipped with its
// statement. Before the first unit the path check has read on to the next
// heading already, which stays for the dispatcher.
void stray_word(int message, int quiet)
{
    error_by_number(message);
    if (check_statement_path(quiet) != 0)
        return;
    accept_token();
    skip_statement();
}

// What the dispatcher does with a word. Words that share a compiler share a kind, and
// compile_statement passes the word on where that compiler must tell them apart.
enum class dispatch : uint8_t {
    unit,
    define,
    mode,
    link,
    version,
    control,
    set,
    do_,
    run,
    exit,
    break_,
    continue_,
    continue_entry,
    pause,
    end_option,
    terminator,
    section,
    until,
    case_,
    unsupported,
    image,
    object,
    database,
    select,
    reselect,
    display,    // DISPLAY and PRINT
    box,
    box_character,
    clear,
    refresh,
    message,    // MESSAGE and ABORT
    acknowledge,
    report,
    skip,
    need,
    page,
    accept,
    check_box,
    radio_button,
    confirm,
    option,
    re_enter,
    back_to_detail,
    not_built,  // a statement of the compilers built beside these
};

// A path of 0 or more asks for check_statement_path before the statement is compiled and is passed
// to it as quiet, so 0 lets it warn about unreachable code.
struct dispatch_entry {
    dispatch kind;
    int path;  // -1 no path test
};

// Built on the first call from the word codes and kept from then on, so the words must be loaded
// before the first statement is compiled; codes changed later would not be seen here.
const std::unordered_map<uint32_t, dispatch_entry>& dispatch_table()
{
    static const std::unordered_map<uint32_t, dispatch_entry> table = [] {
        const word_codes& w = words();
        std::unordered_map<uint32_t, dispatch_entry> t;
        auto put = [&t](std::initializer_list<uint32_t> codes, dispatch kind, int path) {
            // emplace keeps the entry already there, so if two words have the same code the
            // earlier put decides.
            for (uint32_t c : codes)
                t.emplace(c, dispatch_entry{kind, path});
        };
        put({w.screen, w.menu, w.procedure, w.proc, w.api}, dispatch::unit, -1);
        put({w.define, w.field, w.fields}, dispatch::define, -1);
        put({w.mode, w.modes}, dispatch::mode, -1);
        put({w.link}, dispatch::link, -1);
        put({w.version_number}, dispatch::version, -1);
        put({w.if_, w.while_, w.repeat, w.for_, w.switch_, w.extract}, dispatch::control, 0);
        put({w.set, w.string}, dispatch::set, 0);
        put({w.do_}, dispatch::do_, 0);
        put({w.call, w.spl, w.command, w.query, w.enquiry, w.enquire, w.sql}, dispatch::run, 0);
        put({w.exit}, dispatch::exit, 0);
        put({w.break_}, dispatch::break_, 0);
        put({w.continue_}, dispatch::continue_, 0);
        put({w.continue_entry}, dispatch::continue_entry, 0);
        put({w.pause}, dispatch::pause, 0);
        put({w.end_option}, dispatch::end_option, -1);
        // Block compilers read their own closing words, as compile_on_error does with END and
        // END-ON. One that gets as far as the dispatcher therefore closes nothing and is reported
        // as stray.
        put({w.end, w.end_if, w.else_, w.else_if, w.end_for, w.end_repeat, w.end_switch, w.end_while, w.end_api,
             w.end_check_box, w.end_confirm, w.end_extract, w.end_menu, w.end_on, w.end_radio_button,
             w.end_procedure, w.end_record, w.end_screen, w.end_validation, w.end_validations},
            dispatch::terminator, -1);
        put({w.detail, w.after, w.before}, dispatch::section, -1);
        put({w.until}, dispatch::until, -1);
        put({w.case_}, dispatch::case_, -1);
        put({w.label, w.go_to}, dispatch::unsupported, -1);
        put({w.image}, dispatch::image, -1);
        put({w.object}, dispatch::object, -1);
        put({w.open, w.close, w.insert, w.update, w.delete_, w.unlock, w.save, w.push, w.restore, w.pop,
             w.initialise, w.initialize, w.transaction, w.begin, w.commit, w.roll_back, w.locking_method,
             w.lock_method, w.audit, w.get, w.position, w.serial},
            dispatch::database, 0);
        put({w.display, w.print}, dispatch::display, 0);
        put({w.box}, dispatch::box, 0);
        put({w.box_character}, dispatch::box_character, 0);
        put({w.clear}, dispatch::clear, 0);
        put({w.refresh}, dispatch::refresh, 0);
        put({w.message, w.abort}, dispatch::message, 0);
        put({w.acknowledge}, dispatch::acknowledge, 0);
        put({w.report}, dispatch::report, 0);
        put({w.skip}, dispatch::skip, 0);
        put({w.need}, dispatch::need, 0);
        put({w.page}, dispatch::page, 0);
        put({w.accept}, dispatch::accept, 0);
        put({w.check_box}, dispatch::check_box, 0);
        put({w.radio_button}, dispatch::radio_button, 0);
        put({w.confirm}, dispatch::confirm, 0);
        put({w.option}, dispatch::option, 0);
        put({w.re_enter}, dispatch::re_enter, 0);
        put({w.back_to_detail}, dispatch::back_to_detail, 0);
        put({w.select}, dispatch::select, 0);
        put({w.re_select}, dispatch::reselect, 0);
        return t;
    }();
    return table;
}

uint32_t emit_hook(int opcode) { return emit_op(opcode); }

bool mode_value_hook(const char* word, int32_t& value) { return find_mode_value(word, value); }

}  // namespace

program_state& program() { return g_program; }
void reset_program_state() { g_program = program_state{}; }

// Callers lower cond_depth themselves when their block ends, as compile_on_error does. A depth
// equal to max_conditional_depth is still accepted; one more is fatal.
void enter_conditional()
{
    if (++g_program.cond_depth > max_conditional_depth)
        fatal_by_number(19);
}

// The expression compiler calls back into the statement side through these pointers. begin_program
// does not set them, so this has to be called separately.
void install_compiler_hooks()
{
    expr_hooks& h = expr().hooks;
    h.emit_op = emit_hook;
    h.field_operand = compile_field_operand;
    h.name_argument = compile_name_argument;
    h.mode_value = mode_value_hook;
    h.put_aggregate = put_aggr;
}

// Compiles a text into a chain of its own and returns the offset of its first op for a mode
// record. The separate expression level keeps the op out of whatever chain is being built at the
// time.
uint32_t add_mode_text_op(const char* text, char kind)
{
    push_expr_level();
    uint32_t op = emit_op(op_push_text_item);
    set_u16(code_at(op), op_args::text_item::item, save_text_item(text, kind));
    set_u16(code_at(op), op_args::text_item::length, static_cast<int>(std::strlen(text)));
    // Read before the level is popped, since current_level() is a different level afterwards.
    uint32_t chain = current_level().first_op;
    pop_expr_level();
    return chain;
}

// Returns 0 when a statement may emit ops here. Otherwise it reports message 29, reads on to the
// next unit heading and returns -1 with that heading as the current token, so a caller must then
// return without accepting anything.
int check_statement_path(int quiet)
{
    program_state& ps = g_program;
    // Statements ahead of any heading still need a record to refer to. This one is not linked into
    // the chain of units here, and main_unit stays unset, which is how end_program tells it from a
    // real unit.
    if (!ps.current_unit)
        ps.current_unit = alloc_code(proc_header::size);
    // A level below 0 means that no op chain is open to take the statement.
    if (expr().level >= 0) {
        if (!quiet && ps.flow_ended)
            comp_warning("No path to statement", "");
        // Cleared whether or not the warning was given, so a run of unreachable statements is
        // reported once, at its first.
        ps.flow_ended = false;
        return 0;
    }
    error_by_number(29);
    uint32_t t;
    do {
        accept_token();
        t = get_token();
    } while (!is_unit_heading(t));
    return -1;
}

// Brings a statement compiler back in step after an error; the token found is pushed back, so the
// caller's next get_token returns it.
void skip_to_name_or_statement()
{
    uint32_t t;
    do
        t = get_token();
    while (t != tok_name && !is_statement_word(t));
    push_back_token();
}

// Expects the first word of the statement as the current token, already read with get_token. The
// compiler it picks must take at least that word, or the loop that called it would meet the same
// word again.
void compile_statement()
{
    lexer_state& lex = lexer();
    check_compiler_signals();
    // A statement begins afresh: a pushed-back token is not re-read.
    lex.prev_state &= ~prev_pushed_back;
    // Kept in a local because the compilers called below move the lexer on, while some of them
    // still need the word that opened the statement.
    uint32_t word = lex.token_code;
    const auto& table = dispatch_table();
    auto it = table.find(word);
    if (it == table.end()) {
        unknown_statement();
        return;
    }
    const dispatch_entry& entry = it->second;
    // After a failed path check the current token is the next unit heading, which the following
    // call then compiles.
    if (entry.path >= 0 && check_statement_path(entry.path) != 0)
        return;
    switch (entry.kind) {
    case dispatch::unit: compile_unit_heading(); break;
    case dispatch::define: compile_define(); break;
    case dispatch::mode: compile_mode(); break;
    case dispatch::link: compile_link(); break;
    case dispatch::version: compile_version_number(); break;
    case dispatch::control: compile_control_statement(word); break;
    case dispatch::set:
        if (word == words().set)
            compile_set(0);
        else
            compile_string();
        break;
    case dispatch::do_: compile_do(); break;
    case dispatch::run: compile_run_program(); break;
    case dispatch::exit: compile_exit(); break;
    case dispatch::break_: compile_flow_op(op_break); break;
    case dispatch::continue_: compile_flow_op(op_continue); break;
    case dispatch::continue_entry: compile_flow_op(op_continue_entry); break;
    case dispatch::pause: compile_flow_op(op_pause); break;
    case dispatch::end_option:
        // In a menu the word is harmless and draws a warning; in other units it counts as an
        // error. The path check comes after the message and is quiet, and the word is accepted
        // only if the check has not already read past it.
        if (g_program.current_unit &&
            (u16_at(code_at(g_program.current_unit), proc_header::unit_flags) & proc_header::kind_mask) ==
                proc_header::kind_menu)
            comp_warning("END-OPTION ignored in MENU", "");
        else
            error_by_number(24);
        if (check_statement_path(1) == 0)
            accept_token();
        break;
    case dispatch::terminator: stray_word(24, 1); break;
    case dispatch::section: stray_word(62, 1); break;
    // UNTIL and CASE pass quiet as 0, so behind a BREAK they can also draw the warning about a
    // missing path, which closing words and section words do not.
    case dispatch::until: stray_word(112, 0); break;
    case dispatch::case_: stray_word(102, 0); break;
    case dispatch::unsupported:
        comp_error("Statement no longer supported", lex.token_text);
        accept_token();
        skip_statement();
        break;
    case dispatch::image:
        // A warning, unlike the error for the unsupported words above, so a program containing the
        // statement can still compile. The text is reported before accept_token moves the lexer
        // on.
        comp_warning("Statement ignored", lex.token_text);
        accept_token();
        skip_statement();
        break;
    case dispatch::object: compile_object(); break;
    case dispatch::database: compile_database_statement(word); break;
    case dispatch::select: compile_select_block(); break;
    case dispatch::reselect: compile_reselect(); break;
    case dispatch::display: compile_display_print(); break;
    case dispatch::box: compile_box(); break;
    case dispatch::box_character: compile_box_character(); break;
    case dispatch::clear: compile_clear(); break;
    case dispatch::refresh: compile_refresh(); break;
    case dispatch::message: compile_message_abort(); break;
    case dispatch::acknowledge: compile_acknowledge(); break;
    case dispatch::report: compile_report(); break;
    case dispatch::skip: compile_skip(); break;
    case dispatch::need: compile_need(); break;
    case dispatch::page: compile_page(); break;
    case dispatch::accept: compile_accept(); break;
    case dispatch::check_box: compile_check_box(); break;
    case dispatch::radio_button: compile_radio_button(); break;
    case dispatch::confirm: compile_confirm(); break;
    case dispatch::option: compile_option(); break;
    case dispatch::re_enter: compile_re_enter(); break;
    case dispatch::back_to_detail: compile_back_to_detail(); break;
    case dispatch::not_built: unknown_statement(); break;
    }
    // The next statement reads the dictionary afresh.
    forget_dict_field();
}

// Clears what the previous program left behind, then lays down the fixed start of the new one. The
// state resets come first because the allocations and default modes that follow already build on
// them.
void begin_program()
{
    reset_program_state();
    reset_expr_program();
    reset_field_state();
    reset_unit_state();
    free_refresh_list();
    reset_accept_state();
    reset_lock_scopes();
    reset_select_compile_state();
    // Set after reset_expr_program and before the default modes, whose ops are the first to be
    // emitted and take their length from it.
    expr().debug = compiler().opt.debug;
    // Must be the first allocation in the code area, as the header is addressed as code_at(0)
    // throughout.
    alloc_code(op_table_header::size);
    alloc_data(2);
    lexer_state& lex = lexer();
    lex.statement_mask = 0x20000000u;
    lex.clause_mask = 0x10000000u;
    lex.operand_mask = 0x08000000u;
    default_screen_modes();
    // The program's entry in the language files.
    if (lang_files_open()) {
        const std::string& system = compiler().opt.system_name;
        if (!system.empty())
            note_system_name_cut(langprog_record::name_length);
        lang_prog_entry(system.c_str(), compiler().source_name.c_str());
    }
}

void end_program()
{
    program_state& ps = g_program;
    // Without a main unit, current_unit may be the record check_statement_path made for statements
    // ahead of any heading, and that one is not closed.
    if (ps.current_unit && ps.main_unit)
        close_unit(true);
    // The count is read after close_unit, so errors reported while closing the last unit also hold
    // back these checks. They examine the program as a whole and would mostly repeat earlier
    // trouble.
    if (diag().error_count == 0) {
        end_of_program_checks();
        add_default_unit_modes();
        if (ps.report_used && !ps.report_defined)
            comp_error("Report statements used without REPORT definition", "");
        // Catches a source that compiled without errors but holds no unit, such as an empty one or
        // one with definitions alone.
        if (!u24_at(code_at(0), op_table_header::first_unit) || !ps.main_unit)
            comp_error("No SCREEN, PROCEDURE or MENU defined", "");
    }
}

// Fills the areas without writing a file; the end of the text is the one thing that stops the
// loop, so errors in a statement do not keep the rest from being compiled.
void compile_program()
{
    begin_program();
    while (get_token() != tok_eof)
        compile_statement();
    end_program();
}

}  // namespace quo
