// The pieces the list writer and the report writer share.
#include "query/writer.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/alarm.h"
#include "base/builtins.h"
#include "base/dates.h"
#include "base/file_helpers.h"
#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "base/values/stack.h"
#include "base/values/storage.h"
#include "base/verbs.h"
#include "compiler/lexer.h"
#include "engine/builtins/calling.h"
#include "engine/builtins/dispatch.h"
#include "platform/signals.h"
#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/helpers.h"
#include "query/work_compile.h"
#include "query/work_ops.h"
#include "query/record_sort.h"
#include "query/sort_keys.h"
#include "screens/report_output.h"
#include "screens/xml_report.h"

namespace quo {

namespace {

// The whole argument must be a dash and one letter, so "-B" matches 'b' but "-bc" does not and is
// taken as the first file name. The tests run left to right, so an empty argument or a lone "-" is
// never read past its end.
bool option_is(const char* arg, char letter)
{
    return arg[0] == '-' && std::tolower(static_cast<unsigned char>(arg[1])) == letter && arg[2] == '\0';
}

int g_signal = 0;
void record_writer_signal(int sig)
{
    // The first signal is kept until take_writer_signal clears it; one that comes in between is
    // dropped.
    if (!g_signal)
        g_signal = sig;
}

int g_diag_line = 0;
// Not owned: run_writer sets it for the length of one run, and while it is null line_no and
// page_no answer 0.
report_desc* g_report = nullptr;

void do_line_no(int argc) { result_number(argc, g_report ? g_report->line : 0); }
void do_page_no(int argc) { result_number(argc, g_report ? g_report->page : 0); }

double stored_number(const uint8_t* p, uint16_t tw)
{
    double v = 0;
    load_field_number(p, tw, &v);
    return v;
}

}  // namespace

writer_command read_writer_command(int argc, char** argv)
{
    writer_command c;
    int i = 1;
    if (i < argc && option_is(argv[i], 'b')) {
        c.batch = true;
        ++i;
    }
    if (i < argc && option_is(argv[i], 'c')) {
        c.check = true;
        ++i;
    }
    if (i < argc && (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "-H") == 0)) {
        // The letter is stored as typed, since 'h' and 'H' choose different HTML settings; that is
        // why option_is, which ignores case, is not used here.
        c.html = argv[i][1];
        c.batch = true;
        ++i;
    }
    // A -f that is the last argument has no name to take and stays as the first file name.
    if (i + 1 < argc && option_is(argv[i], 'f')) {
        c.named = true;
        c.name = argv[i + 1];
        i += 2;
    }
    c.first = i;
    // For "quolst -b ENQ XTR" argc is 4 and first is 2, so the count is 3: two files and one for
    // the program name.
    c.count = argc - i + 1;
    return c;
}

bool writer_batch_run(int argc, char** argv)
{
    const writer_command c = read_writer_command(argc, argv);
    // Counts 3 to 5 stand for two to four file names; anything else only leads to the usage, which
    // needs no window.
    return c.batch || c.check || c.count < 3 || c.count > 5;
}

int writer_status(int code)
{
    // 255 is kept for negative codes, so a large line number must not reach it: 300 gives 254, -1
    // gives 255.
    if (code < 0)
        return 255;
    return code > 254 ? 254 : code;
}

std::string writer_title(const char* prefix, const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    std::string last = cut == std::string::npos ? path : path.substr(cut + 1);
    // A quoted path leaves its closing quote on the last part; the opening one goes with the
    // directories, if there are any.
    while (!last.empty() && last.back() == '"')
        last.pop_back();
    return prefix + last;
}

std::string writer_err_name(const std::string& path)
{
    std::string name = path;
    replace_ext(name, ".err");
    return name;
}

void catch_writer_signals()
{
    g_signal = 0;
    for (int sig : {SIGINT, SIGTERM}) {
        set_signal_handler(sig, record_writer_signal);
        platform::catch_signal(sig);
    }
}

int take_writer_signal()
{
    // Pending signals have to run before g_signal is read, because their handler,
    // record_writer_signal, is what fills it.
    if (platform::signal_recorded())
        run_pending_signals();
    const int sig = g_signal;
    // Clearing it makes each recorded signal reported once; the next call gives 0 unless another
    // has come.
    g_signal = 0;
    return sig;
}

void show_writer_termination(const char* text, int sig)
{
    const std::string line = "*** " + std::string(text) + " " + std::to_string(sig) + " ***";
    if (messages_state().batch_mode) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    } else {
        show_message_ack("%s", line.c_str());
    }
}

bool open_writer_window(report_desc& r, const char* title, win_rec*& own)
{
    r.margin = 0;
    r.flags |= rflag::window;
    // With an XML report mode on, no window is made and both own and the output's report_window
    // stay as they were.
    if (get_xml_report_mode() == xml_mode_off) {
        win_rec* w = nullptr;
        if (r.width > screen().screen_columns) {
            w = new_window(nullptr, 0, screen().screen_lines - 1, std::min<int>(r.width, 255), 0, 0);
            // Handed over before the window is opened, so the caller can free it even when opening
            // fails. The standard window is never put in own.
            own = w;
        } else {
            w = get_std_window(title);
        }
        if (!w || open_window(w, title) < 0)
            return false;
        report_output().report_window = w;
    }
    return open_report_output(r, title) == 0;
}

void writer_diag_output(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    // A message of nothing but line ends takes up no line on the window.
    if (line.empty())
        return;
    win_rec* w = get_std_window(nullptr);
    if (!w)
        return;
    if (g_diag_line >= std::max(1, w->lines - 2)) {
        clear_window(w);
        g_diag_line = 0;
    }
    print_at(w, 0, g_diag_line++, 0, line.c_str());
}

void reset_writer_diag_lines() { g_diag_line = 0; }

void use_writer_report(report_desc* report)
{
    g_report = report;
    set_builtin_handler(builtin_code("line_no"), do_line_no);
    set_builtin_handler(builtin_code("page_no"), do_page_no);
}

int compare_stored_values(const uint8_t* a, const uint8_t* b, uint16_t type_word, int size)
{
    // Numbers are compared by value, so size plays no part for them.
    if (is_numeric_type(type_word))
        return compare_numbers(stored_number(a, type_word), stored_number(b, type_word));
    // Without a sort order the bytes decide (collate_compare's own rule),
    // without the way through the collating compare for every key.
    if (collation().state == 0 && size > 0)
        return compare_text(reinterpret_cast<const char*>(a), size, reinterpret_cast<const char*>(b), size);
    ops_value va, vb;
    va.text = reinterpret_cast<const char*>(a);
    vb.text = reinterpret_cast<const char*>(b);
    const uint16_t n = static_cast<uint16_t>(std::max(0, size));
    return compare_values(va, n, vb, n);
}

bool stored_values_differ(const uint8_t* a, const uint8_t* b, uint16_t type_word, int size)
{
    return compare_stored_values(a, b, type_word, size) != 0;
}

namespace {

int supply_sort_key(int32_t record, uint8_t* key, void* context)
{
    // Returns the length of the key built for one record, or -1 to end the supply.
    auto& s = *static_cast<writer_sort*>(context);
    // The end of the rows is -1, never a key's length, so that the sort
    // ends whatever the keys' length.
    if (s.hint > 0 && static_cast<uint32_t>(record) >= s.hint)
        return -1;
    const int got = s.reader->read(record, s.buffer);
    // A negative result is a read failure and is noted for the caller; 0 ends the rows without a
    // note.
    if (got < 0)
        s.failed_record = record;
    if (got <= 0)
        return -1;
    // Must run between the read and the copy: it works on the record just read, and the keys may
    // be fields it computes.
    if (s.prepare)
        s.prepare();
    // Keys are packed without gaps: sizes 4 and 10 land at 0 and 4, and the length returned is 14.
    int at = 0;
    for (const writer_sort_key& k : s.keys) {
        std::memcpy(key + at, s.buffer + k.offset, static_cast<size_t>(k.size));
        at += k.size;
    }
    return at;
}

// The keys as the query tool's ORDER BY compares them (query/sort_keys.h).
int compare_writer_keys(const uint8_t* a, const uint8_t* b, void* context)
{
    return compare_sort_keys(a, b, static_cast<const writer_sort*>(context)->columns);
}

bool writer_key_prefix(const uint8_t* key, int head, uint64_t* prefix, void* context)
{
    return sort_key_prefix(key, prefix, static_cast<const writer_sort*>(context)->columns, head);
}

}  // namespace

void sort_extraction(writer_sort& s)
{
    // The same sum supply_sort_key returns for each record, so s.keys must not change while the
    // sort runs.
    int length = 0;
    for (const writer_sort_key& k : s.keys)
        length += k.size;
    s.failed_record = -1;
    s.columns.columns.clear();
    for (const writer_sort_key& k : s.keys)
        s.columns.columns.push_back({k.size, k.type, k.descending});
    // State -1 means the sort order has not been loaded yet; loading comes first because the
    // collated flag below and the comparisons depend on the state.
    if (collation().state == -1)
        load_sortorder();
    s.columns.collated = collation().state > 0;
    // The hint is capped before the cast so that a huge count does not turn negative. Without
    // usable prefixes the sort gets null and relies on the full comparison.
    sort_records(length, static_cast<int32_t>(std::min<uint32_t>(s.hint, 0x7FFFFFFF)), supply_sort_key,
                 compare_writer_keys, &s, sort_keys_have_prefix(s.columns) ? writer_key_prefix : nullptr);
    // The sort takes the signals while it sorts; the rows are read in its
    // order under the writer's own handling, so that a signal during the
    // list or report still ends it at the next row or page wait.
    for (int sig : {SIGINT, SIGTERM})
        set_signal_handler(sig, record_writer_signal);
}

drill_link* writer_drill_link(report_desc& r, std::vector<writer_link>& links, const std::string& field,
                              const char* templ, bool heading)
{
    // A field can have two links, one for headings and one for other lines. The template matters
    // only when the link is made; a later call with another one gets the existing link.
    for (const writer_link& l : links)
        if (l.heading == heading && l.field == field)
            return l.link;
    drill_link& made = add_drill_link(r, field, templ);
    links.push_back({&made, field, heading});
    return &made;
}

std::string link_value_field(const drill_link& link)
{
    for (const drill_link::part& p : link.parts)
        if (p.kind == drill_link::kind_field)
            return p.text;
    return "";
}

void set_link_value(drill_link& link, const char* text, int length)
{
    // The cut comes before the trimming: of 120 characters the first 79 are kept, then their
    // trailing blanks go. A negative length gives an empty value.
    std::string value(text, static_cast<size_t>(std::clamp(length, 0, 79)));
    while (!value.empty() && value.back() == ' ')
        value.pop_back();
    link.value = value;
}

bool skip_to_output_section()
{
    lexer_state& lex = lexer();
    // Set only while the query section is skipped, and taken back below whether or not FORMAT was
    // found.
    lex.parameters_ignored = true;
    bool format = false;
    while (true) {
        const uint32_t t = get_token();
        accept_token();
        if (t == tok_eof)
            break;
        if (t == VERB_CODE_FORMAT) {
            format = true;
            break;
        }
    }
    lex.parameters_ignored = false;
    lex.subst_count = -1;
    if (format) {
        if (!skip_optional(VERB_CODE_IS))
            skip_optional(VERB_CODE_ARE);
        // The format's name is consumed without being checked.
        get_token();
        accept_token();
    }
    return format;
}

bool read_picture_text(std::string& picture)
{
    lexer_state& lex = lexer();
    uint32_t t = get_raw_token();
    if (t == VERB_CODE_IS)
        t = get_raw_token();
    // A quoted text or raw word is a picture even if it spells a statement word. Otherwise the
    // token is pushed back, so that the next clause can read it, and picture is left unchanged.
    if (t == tok_eof || (t != tok_alpha && t != tok_raw && is_statement_word(t))) {
        push_back_token();
        return false;
    }
    picture = lex.token_text;
    return true;
}

bool section_name_valid(uint32_t token, const char* name)
{
    if (token != tok_name)
        return false;
    char checked[lex_token_size];
    std::snprintf(checked, sizeof checked, "%s", name);
    const int verdict = classify_name(checked);
    // 4: a word of the verb table, or a date; only the word is a name here.
    return verdict == 0 || (verdict == 4 && parse_date(checked) < 1);
}

bool word_among(uint32_t code, std::initializer_list<const char*> words)
{
    // Code 0 matches nothing, even if the lookup of a listed word were to give 0.
    if (!code)
        return false;
    for (const char* w : words)
        if (find_verb(w) == code)
            return true;
    return false;
}

int run_writer(std::span<msg_entry> messages, report_desc& report, void*& bss_mark_at, int (*run)(int, char**),
               int argc, char** argv)
{
    reset_lexer_state();
    reset_diag_state();
    reset_expr_state();
    reset_stack();
    reset_report_output_state();
    reset_writer_diag_lines();
    // The handles point into the work area, so they are forgotten before release_bss lets that
    // memory be used again.
    reset_work_op_handles();
    // Hooks left by an earlier run are dropped; run has to install its own before it evaluates
    // anything.
    evaluator_hooks() = eval_hooks{};
    if (!bss_mark_at)
        bss_mark_at = bss_mark();
    else
        release_bss(bss_mark_at);
    use_program_messages(messages);
    use_writer_report(&report);
    int code;
    // writer_end is caught here, so a run ended deep inside the writer still goes through the
    // flush and the detaching of the report below.
    try {
        code = run(argc, argv);
    } catch (const writer_end& end) {
        code = end.code;
    }
    std::fflush(stdout);
    use_writer_report(nullptr);
    return writer_status(code);
}

}  // namespace quo
