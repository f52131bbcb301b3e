// The diagnostics routines and the numbered message table.
#include "compiler/diagnostics.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "compiler/lexer.h"

namespace quo {

// Entry n is message n; context kind 2 takes the current name, 1 the
// current token's text. The severity is the caller's choice.
const compile_message compile_messages[compile_message_count] = {
    {"Syntax error", 1, 0},  // 0
    {"Statement is invalid or not known", 1, 0},  // 1
    {"Invalid screen name", 1, 0},  // 2
    {"Row/Column is invalid or out of range", 1, 0},  // 3
    {"Name already defined", 1, 0},  // 4
    {"Invalid clause", 1, 0},  // 5
    {"Primary object required for screen", 1, 0},  // 6
    {"Invalid screen mode", 1, 0},  // 7
    {"Alpha-literal expected", 1, 0},  // 8
    {"Numeric-literal expected", 1, 0},  // 9
    {"Numeric value invalid or out of range", 1, 0},  // 10
    {"Object name expected", 1, 0},  // 11
    {"Screen name expected", 1, 0},  // 12
    {"Field name expected", 1, 0},  // 13
    {"No such index for object", 1, 0},  // 14
    {"Object not defined in dictionary", 2, 0},  // 15
    {"Field not defined", 2, 0},  // 16
    {"Object contained in dictionary", 2, 0},  // 17
    {"Record size for object is invalid", 1, 0},  // 18
    {"Operations nested too deeply", 1, 0},  // 19
    {"Statement is not conditional", 1, 0},  // 20
    {"Invalid expression", 1, 0},  // 21
    {"Invalid operator", 1, 0},  // 22
    {"Mixed numeric and alpha operands in expression", 1, 0},  // 23
    {"Incorrect nesting of conditional statements", 1, 0},  // 24
    {"END missing", 1, 0},  // 25
    {"Expression too complex", 1, 0},  // 26
    {"Invalid coordinates for BOX", 1, 0},  // 27
    {"Too many nested procedures", 1, 0},  // 28
    {"No current SCREEN, MENU or PROCEDURE", 1, 0},  // 29
    {"Screen/Procedure not defined", 2, 0},  // 30
    {"No key fields ACCEPTed in Screen", 2, 0},  // 31
    {"Dictionary field definitions are different", 2, 0},  // 32
    {"Defined field is present in Object/s", 2, 0},  // 33
    {"Row/Column coordinates expected", 1, 0},  // 34
    {"Value not compatible with field", 1, 0},  // 35
    {"Statement can't be used after a CONFIRM", 1, 0},  // 36
    {"Multiple CONFIRM statements are not allowed", 1, 0},  // 37
    {"Display/Print line overflow", 1, 0},  // 38
    {"Name invalid or reserved word", 1, 0},  // 39
    {"Field name already exists or defined", 1, 0},  // 40
    {"Duplicate or incompatible clause", 1, 0},  // 41
    {"Invalid PICTURE string", 1, 0},  // 42
    {"Invalid TYPE", 1, 0},  // 43
    {"PICTURE & TYPE not compatible", 1, 0},  // 44
    {"Invalid date", 1, 0},  // 45
    {"PICTURE not compatible with field/expression", 1, 0},  // 46
    {"Literal value expected", 1, 0},  // 47
    {"Literal value not compatible with field", 1, 0},  // 48
    {"Key values not compatible with key format required", 1, 0},  // 49
    {"I/O operation invalid for object's file type", 1, 0},  // 50
    {"Alphanumeric expression required", 1, 0},  // 51
    {"Too many parameters specified", 1, 0},  // 52
    {"Statement only valid within the DETAIL of a MENU/SCREEN", 1, 0},  // 53
    {"Statement only valid within the DETAIL of a SCREEN", 1, 0},  // 54
    {"Function requires a parameter list", 1, 0},  // 55
    {"Invalid parameter list for function", 1, 0},  // 56
    {"Parameters not of correct type", 1, 0},  // 57
    {"Too many LABELs in current procedure", 1, 0},  // 58
    {"LABEL not defined in current procedure", 2, 0},  // 59
    {"LABEL name invalid or not present", 1, 0},  // 60
    {"LABEL name redefined", 1, 0},  // 61
    {"Command group invalid here", 1, 0},  // 62
    {"Can't leave an EXTRACT loop this way", 1, 0},  // 63
    {"LABEL cannot be placed here", 1, 0},  // 64
    {"Row/Column coordinates are mandatory", 1, 0},  // 65
    {"Coordinates are outside current row range", 1, 0},  // 66
    {"REVIEW field/expr. not at start of review area", 1, 0},  // 67
    {"Invalid alpha literal string", 1, 0},  // 68
    {"Invalid character", 1, 0},  // 69
    {"No previous ACCEPT statement in screen", 1, 0},  // 70
    {"Field not previously ACCEPTed in screen", 1, 0},  // 71
    {"WHEN only valid if PRIMARY object specified", 1, 0},  // 72
    {"Not in a looping section of code", 1, 0},  // 73
    {"Invalid subscript expression", 1, 0},  // 74
    {"Field requires a subscript", 1, 0},  // 75
    {"Field should not be subscripted", 1, 0},  // 76
    {"Literal subscript is out of range", 1, 0},  // 77
    {"Invalid field occurrence", 1, 0},  // 78
    {"Storage allocation for field too large", 1, 0},  // 79
    {"Incorrect number of fields in key", 1, 0},  // 80
    {"Field not contained in object", 1, 0},  // 81
    {"No fields defined for object", 1, 0},  // 82
    {"No keys defined for object", 1, 0},  // 83
    {"Too many keys defined", 1, 0},  // 84
    {"File cannot have keys", 1, 0},  // 85
    {"Field must be numeric", 1, 0},  // 86
    {"Field not contained in any objects referenced", 2, 0},  // 87
    {"Mode not defined/known", 1, 0},  // 88
    {"ON INDEX must preceed KEY IS clause", 1, 0},  // 89
    {"All references must have all or no object prefixes", 2, 0},  // 90
    {"Aggregate functions invalid here", 1, 0},  // 91
    {"Statement invalid in command group", 1, 0},  // 92
    {"Statement must be in a command group", 1, 0},  // 93
    {"LABEL LINE and TITLE LINE statements incompatible", 1, 0},  // 94
    {"Title/Label line overflow", 1, 0},  // 95
    {"Field title too large", 1, 0},  // 96
    {"Break list must be in ascending order", 1, 0},  // 97
    {"DEPTH cannot be greater than report LENGTH", 1, 0},  // 98
    {"WITH BREAKS needed for a subtotal", 1, 0},  // 99
    {"Invalid time", 1, 0},  // 100
    {"Clause cannot be specified in dictionary", 1, 0},  // 101
    {"SWITCH statement is not active", 1, 0},  // 102
    {"CASE value not compatible with expression in SWITCH", 1, 0},  // 103
    {"Incompatible field", 1, 0},  // 104
    {"Statement contained in conditional code", 1, 0},  // 105
    {"Aggregate functions cannot be nested", 1, 0},  // 106
    {"HAVING may only contain aggregates and literals", 1, 0},  // 107
    {"Literal value larger than field", 1, 0},  // 108
    {"Defined field not referenced", 2, 0},  // 109
    {"Parameter list mismatch", 1, 0},  // 110
    {"Rows in DETAIL of REVIEW screen cannot be expressions", 1, 0},  // 111
    {"REPEAT statement is not active", 1, 0},  // 112
    {"Field not in SELECT list", 1, 0},  // 113
    {"Field cannot be preceded by a :", 2, 0},  // 114
    {"Impossible field range", 2, 0},  // 115
    {"REPORT NAME already defined", 1, 0},  // 116
    {"REPORT name not defined", 1, 0},  // 117
    {"Both upper & lower case specified, last specified used", 1, 0},  // 118
    {"Field not defined in object", 2, 0},  // 119
    {"Object name prefix is not allowed here", 1, 0},  // 120
    {"Implementation of clause different in this release ", 1, 0},  // 121
    {"Clause not supported on relational databases", 1, 0},  // 122
    {"Object not declared as NO-JOINS", 1, 0},  // 123
    {"PRINTing outside report bounds", 1, 0},  // 124
    {"Previous PRINT statement/s exceeded report bounds", 1, 0},  // 125
    {"@ coordinates only valid for named FULL-PAGE reports", 1, 0},  // 126
    {"Previous PRINT statements used @ coordinates", 1, 0},  // 127
    {"FOR-UPDATE only allowed for single object SELECT", 1, 0},  // 128
    {"FOR-UPDATE not allowed with aggregates or groups", 1, 0},  // 129
    {"Must use GET to maintain locks", 1, 0},  // 130
    {"Only * or object.* allowed", 1, 0},  // 131
    {"Object prefixes are not consistent", 1, 0},  // 132
    {"You are not permitted access to this object", 2, 0},  // 133
    {"FOR-UPDATE not allowed with DISTINCT", 1, 0},  // 134
    {"FOR-UPDATE not allowed in a UNION", 1, 0},  // 135
    {"Object not in FROM clause", 1, 0},  // 136
    {"JOIN type not supported", 1, 0},  // 137
    {"Invalid version number", 1, 0},  // 138
    {"Expression not allowed", 1, 0},  // 139
    {"Parameter has different field occurrence factor", 1, 0},  // 140
    {"Invalid array parameter", 1, 0},  // 141
    {"Statement not valid in REVIEW/DATA-GRID", 1, 0},  // 142
    {"Statement requires FORM-ENTRY screen", 1, 0},  // 143
};

namespace {

// The one state block that every routine here reads and writes; code elsewhere reaches the same
// object through diag(), so a change of output routine or mode takes effect with the next message.
diag_state g_diag;

// Indexed by the msg_severity value, so the order must follow that enum. Each word carries its own
// trailing blank and the formats add another, which leaves two blanks before the text.
const char* const severity_words[] = {"INFO ", "WARNING ", "ERROR ", "FATAL "};

// Folds every non-zero status into 1, so the -1 that comp_error and comp_fatal pass becomes exit
// status 1.
void default_exit(int status) { std::exit(status == 0 ? 0 : 1); }

// Returns a pointer into live state, not a copy: it changes with the next token or the next
// set_current_name. That the token's own address is returned matters, since quoted_context
// recognises the current token by address.
const char* context_of(int n)
{
    // The same range test stands in text_of, so a wrong number gives the internal-error text with
    // no context instead of a read outside the table.
    if (n < 0 || n >= compile_message_count)
        return "";
    return compile_messages[n].context_kind == 2 ? g_diag.current_name.c_str() : lexer().token_text;
}

const char* text_of(int n)
{
    if (n < 0 || n >= compile_message_count)
        return "Internal error - unknown message number";
    return compile_messages[n].text;
}

// Removes "./" parts and resolves "../" against the element before it, for
// the file part of a diagnostics line.
std::string normalise_path(const char* path)
{
    // Rebuilds the path one element at a time, each kept with its slash. For "a/./b/../c.q" out
    // grows to "a/", skips the ".", becomes "a/b/", is cut back to "a/" by the ".." and ends as
    // "a/c.q".
    std::string out;
    const char* p = path;
    while (*p) {
        const char* e = p;
        while (*e && *e != '/')
            ++e;
        std::string part(p, e);
        // The dot elements count only when a slash follows them; a last element "." or ".." goes
        // through the final branch and is kept as a name.
        if (part == "." && *e) {
        } else if (part == ".." && *e && !out.empty()) {
            // Searches from the character before the trailing slash, to find where the last
            // element starts. When out is just "/", the subtraction wraps to the largest size_t,
            // the search covers the whole string, and the cut then removes nothing, so "/../x"
            // gives "/x".
            size_t cut = out.find_last_of('/', out.size() - 2);
            std::string last = out.substr(cut == std::string::npos ? 0 : cut + 1);
            // A preceding "../" can't be resolved, so another one is added: "../../x" stays as it
            // is. An empty element, from a doubled slash, is treated the same way.
            if (last == "../" || last == "/")
                out += "../";
            else
                out.erase(cut == std::string::npos ? 0 : cut + 1);
        } else {
            out += part;
            if (*e)
                out += '/';
        }
        // Steps over the slash, or stays on the terminator so that the loop ends.
        p = *e ? e + 1 : e;
    }
    return out;
}

// The context a line quotes: a pushed-back token has not been accepted
// yet, so the token before it is quoted.
const char* quoted_context(const char* context)
{
    // Replaces null with an empty string, so callers may test *context without a null check of
    // their own.
    lexer_state& lex = lexer();
    if (!context)
        return "";
    // Compares addresses, not text: a caller that passes its own copy of the token's text gets
    // that copy quoted even when the token has been pushed back.
    if (context == lex.token_text && token_pushed_back())
        return lex.prev_text;
    return context;
}

// The source line a message names: the line of the quoted token.
int message_line(const char* context)
{
    // Expects the pointer that quoted_context returned. With the raw context, a pushed-back token
    // would not be recognised and the message would name current_line instead of token_line.
    lexer_state& lex = lexer();
    return context == lex.prev_text ? lex.token_line : lex.current_line;
}

}  // namespace

// Hands out the live object; callers install their output routine, exit routine and switches by
// assigning to its members.
diag_state& diag() { return g_diag; }

// Clears the output and exit routines too, so a caller has to install them again before the next
// compilation.
void reset_diag_state()
{
    // Has to come before the assignment, which overwrites the FILE pointer kept for the listing.
    if (g_diag.listing)
        std::fclose(g_diag.listing);
    g_diag = diag_state{};
}

void stdout_print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
}

// Stores a copy, so the caller's buffer may be reused at once. The pointer must not be null;
// strnlen stops at the terminator or at 95 characters, whichever comes first.
void set_current_name(const char* name) { g_diag.current_name.assign(name, strnlen(name, 95)); }

void comp_print(const char* format, ...)
{
    // One line of text at most; a longer one is cut to fit.
    char buffer[516];
    // The buffer holds 515 characters and the terminator. The text is formatted once here and then
    // sent to both destinations.
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // Passed through "%s" so that a percent sign in a message or in quoted source text isn't read
    // as a format a second time.
    if (g_diag.output)
        g_diag.output("%s", buffer);
    // Opened for appending on the first text after a name is set. If the open fails, listing stays
    // null, this text reaches just the output routine, and the next call tries again.
    if (!g_diag.listing && !g_diag.listing_name.empty())
        g_diag.listing = std::fopen(g_diag.listing_name.c_str(), "a");
    if (g_diag.listing)
        std::fprintf(g_diag.listing, "%s", buffer);
}

// Safe to call twice, as the second call finds no open file. The listing name is kept, so text
// printed afterwards opens the file again and appends to it.
void close_listing()
{
    if (!g_diag.listing)
        return;
    // Message lines begin with their newline, so the last one is still unterminated until this is
    // written.
    std::fputs("\n", g_diag.listing);
    std::fclose(g_diag.listing);
    g_diag.listing = nullptr;
}

// Writes the newline that starts a message line; the error-limit text uses it as well as
// format_msg_line.
void next_msg_line()
{
    if (g_diag.brief_mode)
        return;
    // Each message line is preceded, not followed, by its newline.
    comp_print("\n");
}

int format_msg_line(int severity, const char* text, const char* context)
{
    lexer_state& lex = lexer();
    context = quoted_context(context);
    // A severity outside 0 to 3 prints with no severity word.
    const char* word = severity >= 0 && severity <= 3 ? severity_words[severity] : "";
    // Brief mode calls the output routine directly, so one must be installed, and nothing reaches
    // the listing file.
    if (g_diag.brief_mode) {
        if (*context)
            g_diag.output("%s %s - %s", word, text, context);
        else
            g_diag.output("%s %s", word, text);
        return 0;
    }
    next_msg_line();
    std::string file_part;
    if (lex.source_name[0])
        file_part = normalise_path(lex.source_name) + ", ";
    // Uses the context already replaced by quoted_context, so the line and the quoted word belong
    // to the same token. A line of 0 or less is left out of the message.
    int line = message_line(context);
    // Large enough for any int: "line ", ten digits, ": " and the terminator take 18 bytes.
    char line_part[24] = "";
    if (line > 0)
        std::snprintf(line_part, sizeof line_part, "line %d: ", line);
    if (*context)
        comp_print("%s%s%s %s - '%s'", file_part.c_str(), line_part, word, text, context);
    else
        comp_print("%s%s%s %s", file_part.c_str(), line_part, word, text);
    std::fflush(stdout);
    return 0;
}

// Reports, records and counts one error. It returns -1, so a caller can pass the failure on
// directly.
int comp_error(const char* text, const char* context)
{
    format_msg_line(sev_error, text, context);
    // Set once per run. An error without a line is stored as -1, which is not 0, so a later error
    // doesn't replace it.
    if (g_diag.first_error_line == 0) {
        // The line the message names, which is the one the operator reads.
        int line = message_line(quoted_context(context));
        g_diag.first_error_line = static_cast<int16_t>(line > 0 ? line : -1);
    }
    ++g_diag.error_count;
    // The count is raised first: errors 1 to 40 are reported and compilation goes on, while error
    // 41 is reported, followed by the limit text and the exit.
    if (g_diag.error_count > 40 && !g_diag.brief_mode) {
        next_msg_line();
        comp_print("Error limit exceeded - aborting");
        std::fflush(stdout);
        // Must be set before the exit routine runs, as that routine doesn't come back here and the
        // error is already in error_count.
        g_diag.exit_counted = true;
        (g_diag.exit_routine ? g_diag.exit_routine : default_exit)(-1);
    }
    return -1;
}

// Takes the context that the table names for message n.
int error_by_number(int n) { return comp_error(text_of(n), context_of(n)); }
// Takes the text of message n but the caller's context, for when neither the current token nor the
// current name is the word at fault.
int error_by_number_ctx(int n, const char* context) { return comp_error(text_of(n), context); }

// Returns 0 whether or not the message is printed, and leaves error_count alone, so a warning
// doesn't make a caller fail.
int comp_warning(const char* text, const char* context)
{
    if (!g_diag.warnings_off)
        format_msg_line(sev_warning, text, context);
    return 0;
}

int warning_by_number(int n) { return comp_warning(text_of(n), context_of(n)); }
int warning_by_number_ctx(int n, const char* context) { return comp_warning(text_of(n), context); }

// Either switch silences information messages, whereas warnings look at warnings_off alone.
int comp_info(const char* text, const char* context)
{
    if (!g_diag.warnings_off && !g_diag.info_off)
        format_msg_line(sev_info, text, context);
    return 0;
}

int info_by_number(int n) { return comp_info(text_of(n), context_of(n)); }

// Counts the error before printing and goes to the exit whatever the count is, in brief mode too.
// An earlier error's line is kept; otherwise first_error_line becomes -1.
void comp_fatal(const char* text, const char* context)
{
    ++g_diag.error_count;
    if (g_diag.first_error_line == 0)
        g_diag.first_error_line = -1;
    format_msg_line(sev_fatal, text, context);
    // Pushes out buffered standard output before control leaves for good, since the exit routine
    // may not do so.
    std::fflush(stdout);
    g_diag.exit_counted = true;
    (g_diag.exit_routine ? g_diag.exit_routine : default_exit)(-1);
    std::abort();  // an exit routine does not return
}

void fatal_by_number(int n) { comp_fatal(text_of(n), context_of(n)); }

}  // namespace quo
