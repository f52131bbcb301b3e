// quosql's start-up and run: options, set-up, preprocessing, compilation,
// checks, files, planning, the run and the output; INPUT values and the
// batch submission.
#include <cctype>
#include <cstdarg>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/alarm.h"
#include "base/dates.h"
#include "base/fatal.h"
#include "base/login.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/paths_temp.h"
#include "base/pictures.h"
#include "base/programs.h"
#include "base/settings.h"
#include "base/textwin/drawing.h"
#include "base/textwin/popups.h"
#include "base/textwin/entry.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "base/values/storage.h"
#include "compiler/object_defs.h"
#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/lexer.h"
#include "compiler/run.h"
#include "compiler/state.h"
#include "data/dictionary.h"
#include "engine/data_link.h"
#include "platform/env.h"
#include "platform/signals.h"
#include "query/sql_main.h"
#include "query/sql_message_numbers.h"
#include "query/sql_state.h"
#include "query/tool_exit.h"
#include "query/work_compile.h"

namespace quo {

// Takes the tool from its command line to an exit status. run_phases reads the options, has the
// enquiry preprocessed, compiles it, makes the work files, opens the objects, plans and runs the
// blocks and starts the writer; each step relies on what earlier ones left in the shared
// sql_state, so their order matters. INPUT answers turn their operations into literals and are
// also kept in a list, from which submit_batch can build a copy of the enquiry for the background
// run. Many steps leave through sql_exit, which throws sql_end; sql_main catches it and turns its
// code into the process status.
void use_sql_messages();

namespace {

void show_usage()
{
    // Does not return, because sql_exit throws. parse_options relies on this when it reads an
    // argument straight after its test for a missing one.
    sql_state& s = sql();
    const char* p = s.program_name.c_str();
    const char* u = smsg(SQL_USAGE);
    const char* f = smsg(SQL_FILE_WORD);
    // Shown and acknowledged one by one where there is a user; written as
    // lines of the output of a run without one.
    const bool lines = messages_state().batch_mode || input_not_interactive();
    const char* forms[] = {"%s: %s [-elsrdcb] %s.enq [args]",
                           "%s: %s [-elsrdcb] [-[H|h] output-file-name] %s.enq [args]",
                           "%s: %s [-elsrdcb] [-[H|h] output-file-name] [-f html_format_file] %s.enq [args]"};
    // All forms get the same three arguments, so each must hold exactly three %s in this order:
    // usage word, program name, file word.
    for (const char* form : forms) {
        char text[512];
        std::snprintf(text, sizeof text, form, u, p, f);
        if (lines)
            sql_window_line(-1, "%s", text);
        else
            show_message_ack("%s", text);
    }
    sql_exit(-1);
}

void to_stderr_mode()
{
    // Sets the run up to go without a user: no pause, no offer to view, no hand-over to the
    // background.
    sql_state& s = sql();
    messages_state().batch_mode = true;
    messages_state().messages_to_stderr = true;
    s.no_pause = true;
    s.ask_view = false;
    s.batch_submit = false;
}

bool digits_only(const char* a)
{
    // An empty argument is not a number.
    if (!*a)
        return false;
    for (; *a; ++a)
        if (!std::isdigit(static_cast<unsigned char>(*a)))
            return false;
    return true;
}

// The options; the index of the enquiry name.
int parse_options(int argc, char** argv)
{
    sql_state& s = sql();
    int i = 1;
    // Letters take effect from left to right and a later one overrides the fields it shares with
    // an earlier one. After "-ls" output_mode is 1, but batch_mode set by the l remains.
    while (i < argc && argv[i][0] == '-') {
        // The index moves on before the letters are read, so argv[i] is already the next argument,
        // the one that b, f and h may consume.
        const char* letters = argv[i++] + 1;
        for (const char* c = letters; *c; ++c) {
            switch (*c) {
            case 'e':
                s.output_mode = -1;
                to_stderr_mode();
                break;
            case 'l':
                s.output_mode = -2;
                to_stderr_mode();
                break;
            case 's': case 'S':
                s.output_mode = 1;
                s.ask_view = false;
                s.batch_submit = false;
                break;
            case 'r': case 'R':
                s.output_mode = 0;
                s.ask_view = false;
                break;
            case 'd': case 'D': s.plan_listing = true; break;
            case 'c': case 'C':
                s.check_only = true;
                s.plan_listing = true;
                s.output_mode = 1;
                s.ask_view = false;
                s.batch_submit = false;
                break;
            // In "-b 2 stock" the 2 is passed over and stock is the enquiry. In "-b 2" the number
            // is the last argument, so it stays and is taken as the enquiry's name.
            case 'b': case 'B':
                messages_state().batch_mode = true;
                s.output_mode = 0;
                s.ask_view = false;
                s.no_pause = true;
                // This run does the work itself and must not be submitted to the background again.
                s.batch_submit = false;
                // The background job tool's queue number, when a name follows it.
                if (i + 1 < argc && digits_only(argv[i]))
                    ++i;
                break;
            case 'p': case 'P':
                s.output_mode = 0;
                s.ask_view = false;
                s.no_pause = true;
                break;
            case 'x': case 'X':
                s.fixed_names = true;
                s.batch_submit = false;
                break;
            case 'n': case 'N': s.batch_submit = false; break;
            case 'f': case 'F':
                if (i >= argc)
                    show_usage();
                s.title_name = argv[i++];
                break;
            case 'h': case 'H':
                if (i >= argc)
                    show_usage();
                s.html_file = argv[i++];
                // Straight after the output name, -f gives the HTML format file instead of the
                // title that the f letter sets elsewhere. In "-h out.html -f form.htm stock" both
                // arguments are consumed here and stock is left as the enquiry.
                if (i + 1 < argc && std::strcmp(argv[i], "-f") == 0) {
                    s.html_format = argv[i + 1];
                    i += 2;
                }
                s.html = true;
                s.html_style = *c == 'H' ? 'H' : 'h';
                messages_state().batch_mode = true;
                s.output_mode = 0;
                s.ask_view = false;
                s.batch_submit = false;
                break;
            default: show_usage();
            }
        }
    }
    if (i >= argc)
        show_usage();
    // Decided after all letters are read, so that "-de" and "-ed" come to the same.
    if (s.output_mode < 0)
        s.plan_listing = false;
    return i;
}

// Called at the data layer's and the message pump's safe points too, where
// the run cannot end: it only takes the signal for the tool's own points.
void termination_handler(int sig)
{
    // The first signal is kept until act_on_signals clears it; later ones meanwhile are dropped.
    // Zero means none is waiting.
    sql_state& s = sql();
    if (!s.pending_signal)
        s.pending_signal = sig;
}

// Finds the enquiry along QUOPATH and has the preprocessor expand it.
int preprocess()
{
    sql_state& s = sql();
    std::string name = s.enquiry_arg;
    for (char& c : name)
        if (c == '\\')
            c = '/';
    size_t slash = name.rfind('/');
    size_t dot = name.rfind('.');
    // A dot counts as an extension only in the last part of the path: "stock.txt" becomes
    // "stock.enq", while "v1.2/stock" keeps its directory and becomes "v1.2/stock.enq".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.resize(dot);
    name += ".enq";
    char found[520] = {};
    // The search path is tried first, then the name as given.
    if (!find_program(name.c_str(), platform::env_or_empty("QUOPATH").c_str(), found)) {
        if (::access(name.c_str(), R_OK) == 0)
            std::snprintf(found, sizeof found, "%s", name.c_str());
        else {
            show_message_fmt("%s", smsg(SQL_CANT_FIND_ENQUIRY));
            messages_state().msg_state = 1;
            sql_exit(-1);
        }
    }
    // The full path: the writers and the background run may start elsewhere.
    s.enquiry_path = found;
    // With the current directory /work, "./stock.enq" becomes "/work/stock.enq". If the current
    // directory cannot be had, the relative path is kept.
    if (!s.enquiry_path.empty() && s.enquiry_path[0] != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) {
            std::string rel = s.enquiry_path.rfind("./", 0) == 0 ? s.enquiry_path.substr(2) : s.enquiry_path;
            s.enquiry_path = std::string(cwd) + "/" + rel;
        }
    }
    char temp[520];
    if (s.fixed_names) {
        s.preproc_name = "Spreproc";
    } else {
        const std::string& dir = private_temp_dir();
        if (dir.empty() || create_temp_file(dir.c_str(), temp, sizeof temp, "", 1, "SP") != 0) {
            show_message_fmt("%s '%s' (%s=%d)", message_text(6021), "SP", smsg(SQL_ERRNO), errno);
            sql_exit(-1);
        }
        s.preproc_name = temp;
    }
    // The listing is named after the title when there is one, otherwise after the enquiry, with
    // the extension exchanged: "/work/stock.enq" gives "/work/stock.err". A listing left by an
    // earlier run is removed, so it cannot be taken for this one's.
    std::string err = s.title_name.empty() ? s.enquiry_path : s.title_name;
    size_t eslash = err.rfind('/');
    size_t edot = err.rfind('.');
    if (edot != std::string::npos && (eslash == std::string::npos || edot > eslash))
        err.resize(edot);
    s.err_name = err + ".err";
    ::unlink(s.err_name.c_str());
    diag().listing_name = s.err_name;
    const std::string quopp = install_bin_dir() + "quopp";
    // The array holds bare pointers into these strings, which must live until run_command returns;
    // the null ends the list.
    const char* argv[] = {quopp.c_str(), s.enquiry_path.c_str(), s.preproc_name.c_str(), nullptr};
    int result = run_command(argv);
    if (result != 0) {
        show_message_fmt("%s (%d)", smsg(SQL_PREPROCESS_ERRORS), result);
        // Records the failure without leaving: run_phases then passes over the compilation and the
        // run but still closes the dictionaries.
        s.status = -1;
        return -1;
    }
    return 0;
}

void sql_diag_output(const char* format, ...)
{
    // Longer messages are cut to fit the buffer.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Line ends are stripped because the text goes out as a window line of its own; a message made
    // up of nothing but line ends is dropped.
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (!line.empty())
        sql_window_line(-1, "%s", line.c_str());
}

// Lets the compiler's own exit end the run through sql_end like any other.
void sql_diag_exit(int status) { sql_exit(status); }

}  // namespace

void act_on_signals()
{
    sql_state& s = sql();
    // Comes before pending_signal is read, since running the recorded signals is what calls
    // termination_handler and fills it in.
    if (platform::signal_recorded())
        run_pending_signals();
    const int sig = s.pending_signal;
    if (!sig)
        return;
    // Cleared before acting, so that one signal is not acted on twice.
    s.pending_signal = 0;
    // An interrupt during the record loop does not end the run here; it is noted in loop_interrupt
    // for the loop to deal with. A termination signal ends the run even there.
    if (sig == SIGINT && s.in_loop) {
        if (!s.loop_interrupt)
            s.loop_interrupt = sig;
        return;
    }
    if (s.window && !messages_state().batch_mode)
        set_message_fmt("*** %s %d ***", smsg(SQL_TERMINATED), sig);
    else {
        std::printf("*** %s %d ***\n", smsg(SQL_TERMINATED), sig);
        std::fflush(stdout);
    }
    // The signal number becomes the exit status, 15 for SIGTERM for example.
    sql_exit(sig);
}

// ---- INPUT values -------------------------------------------------------------

namespace {

// A text answer between the quote it does not hold; empty when it holds
// both, or a control character, which no quoted text of an enquiry can carry.
std::string quoted_answer(const std::string& text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "";
    // O'Brien comes back in double quotes, and a text holding a double quote in single ones. An
    // empty text gives a pair of quotes, so an empty result can only mean that the text cannot be
    // quoted.
    const bool single = text.find('\'') != std::string::npos, dbl = text.find('"') != std::string::npos;
    if (single && dbl)
        return "";
    const char q = dbl ? '\'' : '"';
    return q + text + q;
}


void answer_input(work_op* op)
{
    sql_state& s = sql();
    // With no user to ask, an enquiry with an open INPUT cannot go on and ends with code -1.
    if (messages_state().batch_mode || input_not_interactive())
        sql_exit(-1);
    const char kind = static_cast<char>(op->kind);
    const int width = kind == 'D' ? 11 : kind == 'T' ? 8 : kind == 'N' ? 20 : 40;
    const std::string prompt = std::string(op->operand.prompt) + "?";
    // Entries line up at column 38 unless the prompt is too long for it. A prompt of 10 characters
    // is printed at 26, ending two columns before the entry; one of 40 moves the entry to 43 and
    // itself starts at 1.
    const int column = std::max<int>(38, static_cast<int>(prompt.size()) + 3);
    while (true) {
        int line = s.window_line;
        print_at(s.window, 0, line, std::max(0, column - 2 - static_cast<int>(prompt.size())), prompt.c_str());
        char buffer[100] = {};
        int n = accept_text(s.window, 0, line, column, buffer, width);
        // Of the negative results -3 counts as an entry and -1 leaves the tool with status 0.
        // After any other the same question is put again.
        if (n < 0 && n != -3) {
            if (n == -1)
                sql_exit(0);
            continue;
        }
        std::string text(buffer);
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        if (text.empty())
            continue;
        if (kind == 'D' || kind == 'T') {
            // A negative result means that the text is no date or time, and the question is
            // repeated.
            long v = kind == 'D' ? parse_date(text.c_str()) : parse_time(text);
            if (v < 0) {
                show_message_fmt("%s", smsg(kind == 'D' ? SQL_INVALID_DATE : SQL_INVALID_TIME));
                continue;
            }
            double d = static_cast<double>(v);
            op->opcode = wop_literal;
            op->type = 0x4100;
            op->kind = static_cast<uint8_t>(kind);
            op->operand.literal = bss_bytes(&d, sizeof d);
            op->type = static_cast<int16_t>(0x4000 | 0x0100);
            uint8_t stored[8];
            store_value_number(d, 0x2100, stored);
            op->operand.literal = bss_bytes(stored, type_length(0x2100));
            op->type = 0x2100;
        } else if (kind == 'N') {
            double d = 0;
            uint16_t tw = 0;
            if (parse_number(text, tw, d) != 0) {
                show_message_fmt("%s", smsg(SQL_NOT_NUMERIC));
                continue;
            }
            // The literal gets the answer's own decimals but room for at least 8 digits, however
            // few were typed.
            uint16_t stored_tw = static_cast<uint16_t>(0x2000 | 0x0400 | (std::max(8, type_digits(tw)) << 5) |
                                                       type_decimals(tw));
            uint8_t stored[8];
            store_value_number(d, stored_tw, stored);
            op->opcode = wop_literal;
            op->operand.literal = bss_bytes(stored, type_length(stored_tw));
            op->type = static_cast<int16_t>(stored_tw);
        } else {
            // The low byte is a width for right justification, and the two bits above it ask for
            // capitals or small letters, capitals winning if both are set. With width 6, "AB" gets
            // four spaces in front; a text already that long is left alone.
            const uint32_t bits = op->subscript.input_bits;
            for (char& c : text)
                c = static_cast<char>((bits & 0x100) ? std::toupper(static_cast<unsigned char>(c))
                                      : (bits & 0x200) ? std::tolower(static_cast<unsigned char>(c))
                                                       : c);
            size_t justify = bits & 0xFF;
            if (justify && text.size() < justify)
                text = std::string(justify - text.size(), ' ') + text;
            op->opcode = wop_literal;
            op->operand.literal = reinterpret_cast<const uint8_t*>(bss_string(text.c_str()));
            // The type word of a text literal is simply its length.
            op->type = static_cast<int16_t>(text.size());
        }
        // A text answer of a background run goes into the rewritten enquiry
        // between quotes: one that could not stand there is asked again.
        if (s.batch_submit && kind != 'N' && kind != 'D' && kind != 'T' && quoted_answer(text).empty()) {
            ring_bell();
            continue;
        }
        // Both lists grow together, so that one index gives an answer and its kind; rewrite_inputs
        // depends on that. They are filled only once an answer is final, or a repeated question
        // would shift the later ones.
        s.input_answers.push_back(text);
        s.input_kinds.push_back(kind);
        op->ordinal = static_cast<int16_t>(s.input_answers.size());
        ++s.window_line;
        return;
    }
}

void inputs_of(work_op* chain, sql_field* column)
{
    for (work_op* op = chain; op; op = op->next)
        if (op->opcode == wop_input) {
            answer_input(op);
            // A column that is nothing but an INPUT takes its type, size and letter from the
            // answer. Where the INPUT is part of a longer expression, the column keeps what it
            // had.
            if (column && chain == op && !op->next) {
                column->type = static_cast<uint16_t>(op->type);
                column->size = static_cast<int16_t>(type_length(column->type));
                column->letter = column->second = is_numeric_type(column->type) ? 'N' : 'A';
            }
        }
}

}  // namespace

void ask_inputs(sql_query* q)
{
    // Selected columns are asked before WHERE. rewrite_inputs hands the answers out by position as
    // it meets the INPUT clauses in the text, so the two orders must agree. The questions must
    // also come before layout, which uses the column sizes set here.
    for (sql_field* f = q->h_selected; f; f = f->f_selected)
        if ((f->f_flags & fldf::computed) && f->chain)
            inputs_of(f->chain, f);
    inputs_of(q->where, nullptr);
}

namespace {

// The preprocessed enquiry again, token by token, each INPUT clause up to
// FORMAT replaced by its answer: the copy the background run compiles
// without asking. Its name, in the private temporary directory.
std::string rewrite_inputs()
{
    sql_state& s = sql();
    char name[520];
    const std::string& dir = private_temp_dir();
    if (dir.empty() || create_temp_file(dir.c_str(), name, sizeof name, ".enq", 1, "") != 0)
        sql_misc_error("%s '%s' (%s=%d)", message_text(6021), (get_temp_dir() + "/XXXXXX.enq").c_str(),
                       smsg(SQL_ERRNO), errno);
    // Both files must open: the copy to write and the preprocessed enquiry to read back through
    // the compiler's lexer.
    std::FILE* out = std::fopen(name, "w");
    if (!out || open_source(s.preproc_name.c_str()) < 0)
        sql_misc_error("%s '%s' (%s=%d)", message_text(6021), name, smsg(SQL_ERRNO), errno);
    lexer_state& lex = lexer();
    const uint32_t input = find_verb("input"), prompt = find_verb("prompt"), format = find_verb("format");
    const uint32_t help = find_verb("help"), tool_tip = find_verb("tool_tip"), justify = find_verb("justify");
    const uint32_t right_justify = find_verb("right_justify"), is = find_verb("is");
    std::string line;
    int line_number = -1;
    size_t ordinal = 0;
    bool past_format = false;
    // The space keeps neighbouring tokens apart in the copy.
    auto put = [&](const std::string& text) { line += text + " "; };
    while (true) {
        uint32_t t = get_token();
        if (t == tok_eof)
            break;
        accept_token();
        // A change of token line writes out what was gathered, so tokens that shared a line still
        // do. The starting value of -1 keeps an empty line from being written before the first
        // token.
        if (lex.token_line != line_number) {
            if (line_number >= 0)
                std::fprintf(out, "%s\n", line.c_str());
            line.clear();
            line_number = lex.token_line;
        }
        if (t == format)
            past_format = true;
        if (t == input && !past_format) {
            // The clause's words up to its prompt text.
            while (true) {
                uint32_t w = get_token();
                if (w == tok_eof)
                    break;
                // A justify word takes one token with it. The others take a text, with or without
                // IS before it, so help or tip texts are not mistaken for words of the clause. The
                // prompt's text ends the clause.
                if (w == justify || w == right_justify) {
                    get_token();
                } else if (w == help || w == tool_tip || w == prompt) {
                    // A token that is not IS is the text itself; it is pushed back so that the
                    // next read takes it either way.
                    if (get_token() != is)
                        push_back_token();
                    get_token();
                    if (w == prompt)
                        break;
                }
            }
            const std::string answer = ordinal < s.input_answers.size() ? s.input_answers[ordinal] : "";
            // Kinds A and S are texts and go in between quotes. Other answers are written as
            // typed, with 0 standing in for a missing one.
            const bool number = ordinal < s.input_kinds.size() && s.input_kinds[ordinal] != 'A' &&
                                s.input_kinds[ordinal] != 'S';
            ++ordinal;
            put(number ? (answer.empty() ? "0" : answer) : quoted_answer(answer));
            continue;
        }
        if (t == tok_alpha)
            put(quoted_answer(lex.token_text).empty() ? std::string("'") + lex.token_text + "'"
                                                      : quoted_answer(lex.token_text));
        else
            put(lex.token_text);
    }
    // The loop writes a line when the next one begins, so the last is still waiting here.
    std::fprintf(out, "%s\n", line.c_str());
    std::fclose(out);
    close_source();
    return name;
}

// One entry of the batch dialog: its text, or the key that ended it (-1,
// -2 leave the tool; -7, -10 go back a field).
int dialog_entry(win_rec* w, int column, char* text, int length)
{
    // Both results that count as an entry come back as 0. Keys the dialog has no use for ring the
    // bell and the field is read again.
    while (true) {
        int n = accept_text(w, 0, 2, column, text, length);
        if (n >= 0 || n == -3)
            return 0;
        if (n == -1 || n == -2 || n == -7 || n == -10)
            return n;
        ring_bell();
    }
}

bool time_part(std::string& text, int most)
{
    // A blank part is accepted and stays empty. "7" becomes "07"; "7a" is refused, and so is "24"
    // when the most is 23. The digits are checked before std::stoi, which would throw on other
    // text.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    if (text.empty())
        return true;
    if (text.size() > 2 || !std::isdigit(static_cast<unsigned char>(text[0])) ||
        (text.size() == 2 && !std::isdigit(static_cast<unsigned char>(text[1]))) || std::stoi(text) > most)
        return false;
    if (text.size() == 1)
        text = "0" + text;
    return true;
}

}  // namespace

void submit_batch()
{
    // Does not return: each way out of the dialog ends in sql_exit.
    sql_state& s = sql();
    std::string copy;
    // The copy is made before the dialog opens, while the answers given in this run are at hand.
    if (s.has_inputs)
        copy = rewrite_inputs();
    win_rec* w = new_window(s.window, 0, 4, 70, 10, 5);
    if (!w) {
        show_message_fmt("%s", smsg(SQL_NO_WINDOW));
        sql_exit(0);
    }
    open_window(w, nullptr);
    const std::string question = smsg(SQL_BATCH_QUEUE);
    const int L = static_cast<int>(question.size());
    print_at(w, 0, 2, 0, question.c_str());
    print_at(w, 0, 2, L + 2, "Time: ");
    print_at(w, 0, 2, L + 11, ":");
    print_at(w, 0, 1, L + 9, "HOUR");
    print_at(w, 0, 1, L + 16, "MINUTE");
    // Each buffer has one character more than its entry length, for the terminator. The queue
    // starts at 0, a valid choice.
    char queue[2] = "0", hour[3] = "", minute[3] = "";
    std::string h, m;
    int field = 0;
    while (field < 3) {
        int key = field == 0 ? dialog_entry(w, L, queue, 1) : field == 1 ? dialog_entry(w, L + 9, hour, 2)
                                                                         : dialog_entry(w, L + 16, minute, 2);
        if (key == -1 || key == -2)
            sql_exit(0);
        // Going back from the first field stays there.
        if (key == -7 || key == -10) {
            field = std::max(0, field - 1);
            continue;
        }
        if (field == 0 && !(queue[0] >= '0' && queue[0] <= '3' && queue[1] == '\0')) {
            show_message_box(smsg(SQL_QUEUE_DIGIT));
            continue;
        }
        // The typed text is copied into h inside the test, so that time_part trims and pads the
        // copy and the entry buffer stays as typed.
        if (field == 1 && !time_part(h = hour, 23)) {
            show_message_box(smsg(SQL_BAD_HOUR));
            continue;
        }
        if (field == 2 && !time_part(m = minute, 59)) {
            show_message_box(smsg(SQL_BAD_MINUTE));
            continue;
        }
        ++field;
    }
    free_window(w);
    const std::string tool = install_bin_dir() + "quobatch";
    std::vector<std::string> args{tool, "-q", "q"};
    // The time is passed when at least one part was given, the other counting as 00: a blank hour
    // with minute 30 gives "0030". With both blank there is no -t.
    if (!h.empty() || !m.empty()) {
        args.emplace_back("-t");
        args.emplace_back((h.empty() ? "00" : h) + (m.empty() ? "00" : m));
    }
    args.emplace_back("-b");
    args.emplace_back(queue);
    // With INPUT answers the job gets the enquiry's path and then the rewritten copy. Otherwise it
    // gets the enquiry and its own arguments, from params[1] on, since params[0] is the enquiry's
    // name.
    if (s.has_inputs) {
        args.emplace_back("-z");
        if (s.fixed_names)
            args.emplace_back("-x");
        args.emplace_back("-f");
        args.push_back(s.enquiry_path);
        args.push_back(copy);
    } else {
        args.push_back(s.enquiry_path);
        for (int i = 1; i <= s.param_count; ++i)
            args.emplace_back(s.params[i]);
    }
    // These pointers reach into the strings of args, so args must not change from here on.
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    run_command(argv.data());
    sql_exit(0);
}

// ---- the run ----------------------------------------------------------------

namespace {

int run_phases(int argc, char** argv)
{
    sql_state& s = sql();
    s.program_name = argv[0];
    register_text_windows();
    // The data layer's links into the runtime: the relational connection's
    // state for transactions, the data built-ins.
    register_data_link();
    init_settings();
    register_login();
    // These hooks turn exits asked for elsewhere into sql_exit, so that they too end in sql_main's
    // catch.
    set_tool_exit([](int code) { sql_exit(code); });
    set_tool_signal_act(act_on_signals);
    hooks().terminate = [](int status) { sql_exit(status); };
    // The handlers are registered before the signals are caught, so a signal that arrives at once
    // finds its handler.
    set_signal_handler(SIGINT, termination_handler);
    set_signal_handler(SIGTERM, termination_handler);
    platform::catch_signal(SIGINT);
    platform::catch_signal(SIGTERM);
    int first = parse_options(argc, argv);
    if (s.batch_submit) {
        const std::string lock = found_roots().install_root + "/batch/LOCK_A";
        // Background submission stays on only where the batch lock file exists; otherwise the
        // enquiry runs here.
        s.batch_submit = ::access(lock.c_str(), F_OK) == 0;
    }
    s.enquiry_arg = argv[first];
    s.param_count = argc - first - 1;
    // Starts at the enquiry's name, so that the arguments count from 1. For "stock 10 20"
    // param_count is 2 and params[1] is "10".
    s.params = argv + first;
    lexer().subst_count = s.param_count;
    lexer().subst_params = s.params;
    init_screen();
    // The tool's window; in a batch run its lines go to the batch output.
    if (s.output_mode >= 0 && !s.html) {
        s.window = get_std_window(nullptr);
        std::string title = std::string(smsg(SQL_TITLE)) + " - " + (s.title_name.empty() ? s.enquiry_arg : s.title_name);
        open_window(s.window, title.c_str());
    }
    open_dictionaries(nullptr, 1);
    // Set before preprocessing and compilation, so that diagnostics reach the tool's window and a
    // compiler exit comes back as sql_end.
    diag().output = sql_diag_output;
    diag().exit_routine = sql_diag_exit;
    if (preprocess() == 0) {
        if (open_source(s.preproc_name.c_str()) < 0) {
            show_message_fmt("%s '%s'", smsg(SQL_CANT_OPEN), s.preproc_name.c_str());
            s.status = -1;
        } else {
            begin_object_defs();
            // The object definitions and the evaluator's hooks must be in place before the
            // statement is compiled.
            install_sql_evaluator();
            sql_compile_statement();
            close_source();
            if (diag().error_count)
                s.status = diag().first_error_line ? diag().first_error_line : -1;
        }
    }
    close_dictionaries();
    act_on_signals();
    if (s.status == 0) {
        sql_query* q = s.main;
        if (s.output_mode >= 0 && !s.html)
            sql_window_line(-1, "%s", smsg(SQL_RECOGNISED));
        // Statements that change data need security level 9. This is tested before any work file
        // is made or object opened.
        if ((q->h_flags & qryf::changes) && login().security_level < 9) {
            sql_window_line(-1, "%s", smsg(SQL_NEED_LEVEL_9));
            sql_exit(-1);
        }
        if (s.output_mode >= 0 && !messages_state().batch_mode && (q->h_flags & qryf::changes) && !confirm_change())
            sql_exit(-1);
        if (!s.check_only && s.batch_submit)
            submit_batch();
        // UPDATE and DELETE return no rows, so they skip this step. create_xtr itself stops short
        // of the extraction file for an INSERT.
        if (q->h_flags & (qryf::selects | qryf::insert))
            create_xtr(q);
        // Starts at the second block, because the main one was handled above.
        for (sql_query* b = q->h_headers; b; b = b->h_headers)
            create_sub_xtr(b);
        if (s.output_mode >= 0 && (s.output == sql_output::lotus || s.output == sql_output::external))
            open_output_file();
        if (s.output_mode >= 0 && s.output == sql_output::excel)
            open_spreadsheet();
        if (open_query_objects() == 0) {
            act_on_signals();
            for (sql_query* b = q; b; b = b->h_headers) {
                // Field operations find their row through the current block, so each block is made
                // current while it is planned, and the main one again before the run.
                s.current = b;
                plan_block(b);
            }
            s.current = q;
            run_query();
            // The output is written under a temporary name and renamed only once it is closed, so
            // the final name does not show a half-written file.
            if (s.out_file) {
                std::fclose(s.out_file);
                s.out_file = nullptr;
                if (std::rename(s.out_temp.c_str(), s.out_name.c_str()) != 0)
                    sql_misc_error("%s '%s' (%s=%d)", message_text(6021), s.out_name.c_str(), smsg(SQL_ERRNO), errno);
            }
            // The writer starts after the run, when the rows are complete. A list needs a SELECT
            // that does not feed an INSERT.
            if ((q->h_flags & qryf::selects) && !(q->h_flags & qryf::insert) && s.output_mode >= 0 &&
                s.output == sql_output::list)
                launch_writer();
            else if ((q->h_flags & qryf::selects) && s.output == sql_output::report && s.output_mode >= 0)
                launch_writer();
        }
    }
    act_on_signals();
    if (s.status != 0 && s.output_mode < 0)
        std::fputc('\n', stderr);
    // Throws, so this function hands its result back through sql_end.
    sql_exit(s.status);
}

}  // namespace

int sql_main(int argc, char** argv)
{
    reset_sql_state();
    use_sql_messages();
    messages_state().message_box_title = SQL_MESSAGE_BOX;
    int code;
    try {
        code = run_phases(argc, argv);
    } catch (const sql_end& end) {
        code = end.code;
    }
    std::fflush(stdout);
    // A process status has one byte. Negative codes become 255 and codes above 254 become 254, so
    // 255 stands for a negative code alone.
    if (code < 0 || code > 254)
        return code == -1 ? 255 : code < 0 ? 255 : 254;
    return code;
}

bool sql_batch_run(int argc, char** argv)
{
    // A command line that only gets the usage needs no window either.
    static const char valid[] = "elsSrRdDcCbBpPxXnNfFhH";
    // Walks the options as parse_options does, but changes no state, so it can be asked before the
    // run is set up.
    int i = 1;
    bool batch = false;
    for (; i < argc && argv[i][0] == '-'; ++i)
        for (const char* c = argv[i] + 1; *c; ++c) {
            if (!std::strchr(valid, *c))
                return true;
            if (std::strchr("bBelhH", *c))
                batch = true;
            // These letters take the next argument as their value; it is stepped over so that it
            // is not read as an option or as the enquiry. The letters left in the current argument
            // are still read through c.
            if (std::strchr("fFhH", *c))
                ++i;
        }
    // Without an enquiry name the run gets no further than the usage.
    return batch || i >= argc;
}

}  // namespace quo
