// The program generator's file browse (-b), selective browse (-B, -f) and
// query by form (-q): a browse program generated for one object, compiled
// and started in the engine, or the conditions of the query form turned
// into an enquiry that the SQL query tool runs.
#include "devtools/gen_state.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/login.h"
#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "base/verbs.h"
#include "data/dictionary.h"
#include "devtools/gen_message_numbers.h"
#include "platform/env.h"
#include "screenpaint/paintkit/dict_choice.h"

namespace quo {

namespace {


// While temporary is false the work files carry names given by the user: they are overwritten in
// place and remove_work_files leaves them alone. make_work_names sets it.
struct work_files {
    bool temporary = false;
    std::string stem_file;  // the unique name reserved for a temporary stem
};
work_files g_work;

// Unique temporary work names: TEMP (else /tmp) and "/BXXXXXX", the name
// itself kept as a file of ours until the end so that no other run takes it.
bool make_work_names()
{
    gen_state& g = gen();
    std::string dir = platform::env_or_empty("TEMP");
    if (dir.empty())
        dir = "/tmp";
    std::string pattern = dir + "/BXXXXXX";
    // mkstemp fills in the six X in place, so pattern holds the real name afterwards and the three
    // work names are built from it by adding a suffix.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        show_message_ack("%s", message_text(GEN_NO_TEMP_FILE));
        return false;
    }
    ::close(fd);
    g_work = {true, pattern};
    g.target_name = pattern;
    g.work_spl = pattern + ".spl";
    g.work_op6 = pattern + ".op6";
    g.work_enq = pattern + ".enq";
    return true;
}

void remove_work_files()
{
    gen_state& g = gen();
    // Does nothing for files the user named, nor on a second call, because the record is reset at
    // the end. Names that were never written simply fail to unlink, which is ignored.
    if (!g_work.temporary)
        return;
    for (const std::string& f : {g.work_spl, g.work_op6, g.work_enq, g_work.stem_file})
        ::unlink(f.c_str());
    g_work = {};
}

// A work file written whole: a temporary one is created exclusively for
// this user, one named on the command line is replaced.
bool write_work_file(const std::string& name, const std::string& text)
{
    const int flags = g_work.temporary ? O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC
                                       : O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    // The same name is written again on each round of a browse or query, and O_EXCL would refuse
    // the file left by the round before.
    if (g_work.temporary)
        ::unlink(name.c_str());
    const int fd = ::open(name.c_str(), flags, g_work.temporary ? 0600 : 0666);
    bool ok = fd >= 0;
    // A write may take only part of the text, so the loop continues from done. An interrupted
    // write is repeated; one that takes nothing counts as a failure.
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += size_t(n);
    }
    // A failed close also fails the whole write, since some file systems report a lost write only
    // then.
    if (fd >= 0 && ::close(fd) != 0)
        ok = false;
    if (!ok)
        show_message_ack("%s", message_text(GEN_NO_TEMP_FILE));
    return ok;
}

// The first object still selected, or null when there is none. The pointer leads into
// gen().objects and holds only as long as that vector is not changed.
const gen_object* chosen_object()
{
    for (const gen_object& o : gen().objects)
        if (!(o.flags & gen_flag::deselected))
            return &o;
    return nullptr;
}

// Keys are numbered from 1 but stored from 0; key 0 means no key and has no members.
bool in_key(const gen_field& f, int key) { return key > 0 && key <= gen_max_keys && f.key_member[key - 1]; }

// Resets what writing a unit leaves on the fields. It has to run between two units, so that the
// second starts from the full prompts and with no field marked as written.
void clear_marks()
{
    for (gen_field& f : gen().fields) {
        if (f.flags & gen_flag::prompt_shortened)
            f.prompt = f.full_prompt;
        f.flags &= ~(gen_flag::written | gen_flag::prompt_shortened);
    }
}

bool compile_browse_source()
{
    gen_state& g = gen();
    // The command line travels in gen().tool_arguments, which must be set just before
    // run_in_window.
    g.tool_arguments = {g.install_root + "bin/quocmp", g.work_spl};
    if (run_in_window(false, true) < 0) {
        show_message_ack("%s", message_text(GEN_CANT_BROWSE));
        return false;
    }
    return true;
}

// The result is not looked at, so a browse that ends badly still brings the user back to the
// chooser or form.
void run_browse_program()
{
    gen_state& g = gen();
    g.tool_arguments = {g.install_root + "bin/quospl", g.work_spl};
    run_in_window(false, false);
}

// The fields of one condition pop-up: 1, or 0 when cancelled.
int enter_field_conditions(gen_field& f)
{
    gen_state& g = gen();
    // Earlier conditions are dropped first, so entering a field again replaces them.
    f.conditions.clear();
    win_rec* w = gen_popup(9, 14, true);
    if (!w)
        return 0;
    const std::string title = std::string(message_text(GEN_CONDITIONS_FOR)) + f.name + index_text(f.index);
    // Centres the title around column 39: one of 20 characters starts at column 29, and a very
    // long one at column 0.
    print_at(w, 0x20, 1, std::max(0, 39 - int(title.size()) / 2), title.c_str());
    int result = 1;
    // Five rows, one condition each, cut to 80 characters. An empty row ends the entry normally; a
    // negative answer returns 0 with the rows typed so far still in place, and the caller clears
    // them.
    for (int row = 3; row <= 7; ++row) {
        const int r = ask_text_opt(w, row, 2, 75, "");
        if (r < 0) {
            result = 0;
            break;
        }
        if (g.input.empty())
            break;
        f.conditions.push_back(g.input.substr(0, 80));
    }
    free_window(w);
    return result;
}

// The query form: 1 when its conditions are to be used, 0 to go back to
// the chooser, -1 to leave.
int run_query_form(bool with_object_argument)
{
    gen_state& g = gen();
    win_rec* w = get_std_window(nullptr);
    clear_std_window();
    print_at(w, 0x20, 0, 31, message_text(GEN_FORM_CONDITIONS));
    std::vector<gen_field*> shown;
    // Conditions are cleared for all fields, including those not shown, so nothing from an earlier
    // form reaches the where text. At most 21 fields are shown, on rows 2 to 22. The kept pointers
    // stay good because g.fields is not resized while the form is up.
    for (gen_field& f : g.fields) {
        f.conditions.clear();
        if (f.flags & gen_flag::deselected || shown.size() >= 21)
            continue;
        const int row = 2 + int(shown.size());
        print_at(w, 0, row, 0, (f.name + index_text(f.index)).c_str());
        print_at(w, 0, row, 29, ":");
        shown.push_back(&f);
    }
    for (size_t i = 0; i < shown.size();) {
        const int row = 2 + int(i);
        set_message_fmt("%s", message_text(GEN_CONDITIONS_HELP));
        print_at(w, 0x20, row, 31, " ");
        g.take_defaults = false;
        const int k = wait_key(w);
        print_at(w, 0, row, 31, " ");
        // Finishes the form with the conditions given so far, just as moving past the last field
        // does.
        if (k == key::end || k == key::page_down)
            break;
        // With an object argument there is no chooser to go back to, so giving up the form leaves
        // altogether.
        if (abandoned(k))
            return with_object_argument ? -1 : 0;
        if (k == key::up || k == key::left) {
            if (i > 0)
                --i;
            continue;
        }
        // Enter and "a" tie this field to those before it with "and", "o" with "or";
        // translate_conditions reads the flag later. Keys not handled here just move on to the
        // next field.
        if (k == key::enter || k == key::carriage_return || k == 'a' || k == 'A' || k == 'o' || k == 'O') {
            gen_field& f = *shown[i];
            if (k == 'o' || k == 'O')
                f.flags |= gen_flag::or_condition;
            else
                f.flags &= ~gen_flag::or_condition;
            if (!enter_field_conditions(f))
                f.conditions.clear();
            std::string first = f.conditions.empty() ? "" : f.conditions[0];
            // Cut or padded to 46 characters, so that a shorter condition wipes out the longer one
            // shown before.
            first.resize(46, ' ');
            print_at(w, 0, row, 32, first.c_str());
        }
        ++i;
    }
    return 1;
}

// False means that no object is selected or the source could not be written, and the callers then
// stop. A failed compile is reported but still gives true, so the user can choose again.
bool write_browse_program()
{
    gen_state& g = gen();
    const gen_object* o = chosen_object();
    if (!o)
        return false;
    g.heading = o->name + " browse";
    // The value 15 needs both security level 9 and an object whose name does not begin with
    // "dict-"; otherwise it is 8.
    g.mode_bits = login().security_level == 9 && o->name.rfind("dict-", 0) != 0 ? 15 : 8;
    g.start_column = 3;
    g.use_full_description = false;
    g.go_screen = true;
    g.go_drill = g.browse_mode == 2 && !g.drill_program.empty();
    g.windowed = false;
    g.start_row = 3;
    g.procedure = false;
    std::string out = "mode go-screen prompt is \"Screen\"\n";
    if (g.go_drill)
        out += "mode go-drill prompt is \"Detail\"\n";
    if (o->type == 'E') {
        out += "mode get-first prompt is \"Get-first\"\n";
        g.mode_bits |= gen_mode::get_first;
    }
    // Two units go into one source text: temp-r, written with writing_review set, and then temp-s
    // with the screen layout. The flag must be down and the marks cleared before the second is
    // laid out.
    g.writing_review = true;
    g.unit_name = "temp-r";
    g.sequence = 1;
    layout_fields(2, 80, false);
    write_screen_unit(out, false, nullptr);
    g.writing_review = false;
    clear_marks();
    g.unit_name = "temp-s";
    g.sequence = 1;
    layout_screen_fields(false);
    write_screen_unit(out, false, nullptr);
    if (!write_work_file(g.work_spl, out))
        return false;
    if (compile_browse_source())
        run_browse_program();
    return true;
}

bool write_enquiry(const std::vector<std::string>& where)
{
    gen_state& g = gen();
    std::string text = "select\n";
    // Elements with an index of 2 or more are left out, so a repeating field is named once and
    // without its index.
    for (const gen_field& f : g.fields)
        if (!(f.flags & gen_flag::deselected) && f.index < 2)
            text += "\t" + f.name + "\n";
    text += "from\n";
    for (const gen_object& o : g.objects)
        if (!(o.flags & gen_flag::deselected))
            text += "\t" + o.name + "\n";
    // Each node becomes a line of its own; "where" stands before the first, and with no conditions
    // the clause is missing altogether.
    for (size_t i = 0; i < where.size(); ++i)
        text += (i == 0 ? "\twhere\t" : "\t\t") + where[i] + "\n";
    if (!write_work_file(g.work_enq, text))
        return false;
    g.tool_arguments = {g.install_root + "bin/quosql", "-d", g.work_enq};
    run_in_window(false, true);
    return true;
}

// Chooses the object (and its fields) of a browse: the key chosen, or -1
// to leave.
int choose_browse_object(chooser_position& at)
{
    gen_state& g = gen();
    while (true) {
        // These settings apply to this one call of the chooser and are put back right after it.
        // The position is saved in at, so the next round opens where the user left off.
        g.multi_object = true;
        g.required_count = 1;
        g.keep_dictionaries = true;
        const int r = choose_object_and_fields(at.row, at.column, at.first_entry);
        at = g.position;
        g.multi_object = false;
        g.required_count = 0;
        g.keep_dictionaries = false;
        if (abandoned(r) || chosen_object_count() != 1)
            return -1;
        // A copy, because the object list may change while the name is still in use.
        const std::string name = chosen_object()->name;
        const int keys = count_object_keys(name);
        // An object without keys gives 0 and one with a single key gives 1 unasked; the question
        // comes only when there is a choice. A negative answer returns to the chooser.
        int key = keys > 0 ? 1 : 0;
        if (keys > 1) {
            key = ask_index_number(name, keys);
            if (key < 0) {
                clear_std_window();
                continue;
            }
        }
        g.index_number = 0;
        choose_all_fields(name);
        return key;
    }
}

// A condition token: a quoted string, a word (its verb code when it is a
// keyword), a bracket, or the end.
struct cond_token {
    enum kind_t { end, string, word } kind = end;
    std::string text;
    // A word that find_verb knows is not accepted as a bare value by translate_field; it has to be
    // quoted.
    bool keyword = false;
};

// Splits the condition lines into tokens, one per call of next. An error is returned as an end
// token with error filled in, so a caller that sees the end must look at error as well. The lines
// are held by reference and must outlive the lexer.
struct cond_lexer {
    const std::vector<std::string>& lines;
    size_t line = 0, at = 0;
    std::string error;
    std::vector<cond_token> back;

    explicit cond_lexer(const std::vector<std::string>& l) : lines(l) {}

    static bool separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';'; }
    // strchr also finds the terminating NUL, so a NUL character counts as a bracket here; next
    // turns control characters away before it asks.
    static bool alone(char c) { return std::strchr("()[]@{}", c) != nullptr; }

    cond_token next()
    {
        if (!back.empty()) {
            cond_token t = back.back();
            back.pop_back();
            return t;
        }
        while (line < lines.size()) {
            const std::string& s = lines[line];
            // Commas and semicolons separate like blanks, so "10,20" is two tokens. A backquote is
            // skipped in the same way.
            while (at < s.size() && (separator(s[at]) || s[at] == '`'))
                ++at;
            if (at >= s.size()) {
                ++line;
                at = 0;
                continue;
            }
            const char c = s[at];
            // Tabs and line ends were passed over as separators already. The cast keeps bytes
            // above 127 from looking negative and being refused.
            if (static_cast<unsigned char>(c) < 32) {
                error = "Invalid character";
                return {};
            }
            if (alone(c)) {
                ++at;
                return {cond_token::word, std::string(1, c), false};
            }
            if (c == '\'' || c == '"') {
                // The closing quote must be on the same line, since a token never runs over into
                // the next condition.
                const size_t close = s.find(c, at + 1);
                if (close == std::string::npos) {
                    error = "Invalid alpha literal string";
                    return {};
                }
                // Refuses an empty literal and one with text directly behind it: 'ab'c is an
                // error, while 'ab') is fine.
                if (close == at + 1 || (close + 1 < s.size() && !separator(s[close + 1]) && !alone(s[close + 1]))) {
                    error = "Invalid character";
                    return {};
                }
                // The quotes stay part of the text, which is how quote_alpha_value sees that the
                // value needs none.
                cond_token t{cond_token::string, s.substr(at, close + 1 - at), false};
                at = close + 1;
                return t;
            }
            const size_t from = at;
            while (at < s.size() && !separator(s[at]) && !alone(s[at]) && s[at] != '`')
                ++at;
            cond_token t{cond_token::word, s.substr(from, at - from), false};
            std::string lower = t.text;
            for (char& ch : lower)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            t.keyword = lower == "space" || lower == "spaces" || find_verb(lower.c_str()) != 0;
            return t;
        }
        return {};
    }
};

std::string lower_text(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The where text, node by node: a piece that would make a node longer than
// 69 characters starts a new node.
struct where_text {
    std::vector<std::string> nodes;
    size_t field_node = 0, field_at = 0;  // where the field name was last added

    void add(const std::string& piece)
    {
        // Pieces are never split: one that is longer than 69 characters gets a node of its own.
        if (nodes.empty() || nodes.back().size() + piece.size() > 69)
            nodes.emplace_back();
        nodes.back() += piece;
    }
    void add_field(const std::string& name)
    {
        // Adding nothing makes sure that there is a node to look at, even at the very start.
        add("");
        if (nodes.back().size() + name.size() > 69)
            nodes.emplace_back();
        // The place is remembered because the field name is written before the tokens that decide
        // whether a bracket or a pattern call must go in front of it.
        field_node = nodes.size() - 1;
        field_at = nodes.back().size();
        nodes.back() += name;
    }
    // Moving field_at along keeps it on the name, so further brackets and a later pattern call
    // still land correctly.
    void open_bracket_before_field() { nodes[field_node].insert(field_at, "("); ++field_at; }
    void make_pattern_call(const std::string& name)
    {
        // Drops the blank at the end of name and opens the call: "city " becomes "pattern (city ,
        // ", to which the caller adds the value and the closing bracket.
        std::string& n = nodes[field_node];
        n.replace(field_at, name.size(), "pattern (" + name.substr(0, name.size() - 1) + " , ");
    }
};

std::string quote_alpha_value(const gen_field& f, const std::string& value)
{
    // The value must not be empty, as its first character is read; the callers see to that. Fields
    // of types other than A and S get their value exactly as typed.
    const std::string lower = lower_text(value);
    if ((f.type != 'A' && f.type != 'S') || value[0] == '\'' || value[0] == '"' || lower == "space" ||
        lower == "spaces")
        return value;
    // A value holding a double quote goes in single quotes.
    const char quote = value.find('"') == std::string::npos ? '"' : '\'';
    return quote + value + quote;
}

// The conditions of one field appended to the where text; false after a
// reported error.
bool translate_field(const gen_field& f, where_text& where)
{
    cond_lexer lex(f.conditions);
    // The blank at the end parts the name from the operator; make_pattern_call counts on it being
    // there.
    const std::string name = f.name + index_text(f.index) + " ";
    auto report = [&](const char* text, const std::string& token) {
        set_message_fmt("%s %s", text, token.c_str());
        return false;
    };
    auto value = [&](const cond_token& t) {
        // Asked first, because a lexer error arrives as an end token and would otherwise be
        // reported as a missing literal.
        if (!lex.error.empty())
            return report(lex.error.c_str(), "");
        if (t.kind == cond_token::string || (t.kind == cond_token::word && !t.keyword && !t.text.empty() &&
                                            !cond_lexer::alone(t.text[0]))) {
            where.add(quote_alpha_value(f, t.text));
            return true;
        }
        return report("Alpha-literal expected", t.text);
    };
    cond_token t = lex.next();
    // Each pass writes one condition with the field name in front. For a numeric field qty with
    // the lines "> 10" and "< 20" the result is "qty > 10 and qty < 20": the second line starts
    // without a joiner, so "and" is supplied.
    while (t.kind != cond_token::end) {
        where.add_field(name);
        while (t.kind == cond_token::word && t.text == "(") {
            where.open_bracket_before_field();
            t = lex.next();
        }
        const std::string word = lower_text(t.text);
        // Operators are matched as whole tokens. "> 10" is a comparison, but ">10" without the
        // blank is a single word and becomes a pattern value.
        static const std::pair<const char*, const char*> comparisons[] = {
            {"=", "= "},         {"!=", "!= "}, {"<>", "!= "}, {">", "> "},        {"greater", "> "},
            {"greater_than", "> "}, {"<", "< "}, {"less", "< "}, {"less_than", "< "}, {">=", ">= "},
            {"<=", "<= "}};
        const auto* cmp = std::find_if(std::begin(comparisons), std::end(comparisons),
                                       [&](const auto& c) { return t.kind == cond_token::word && word == c.first; });
        if (cmp != std::end(comparisons)) {
            where.add(cmp->second);
            if (!value(lex.next()))
                return false;
        } else if (t.kind == cond_token::word && word == "between") {
            where.add("between ");
            if (!value(lex.next()))
                return false;
            where.add(" ");
            const cond_token a = lex.next();
            if (lower_text(a.text) != "and")
                return report(message_text(GEN_AND_EXPECTED), a.text);
            where.add("and ");
            if (!value(lex.next()))
                return false;
        } else {
            if (!lex.error.empty())
                return report(lex.error.c_str(), "");
            // A value without an operator becomes a pattern call. The end of the conditions or a
            // keyword at this point is an error, for instance after a lone opening bracket.
            if (!(t.kind == cond_token::string || (t.kind == cond_token::word && !t.keyword)))
                return report(message_text(GEN_CONDITION_EXPECTED), t.text);
            where.make_pattern_call(name);
            if (!value(t))
                return false;
            where.add(")");
        }
        t = lex.next();
        while (t.kind == cond_token::word && t.text == ")") {
            where.add(")");
            t = lex.next();
        }
        // Leaves before a joiner is written, so the last condition is not followed by one.
        if (t.kind == cond_token::end)
            break;
        const std::string joiner = lower_text(t.text);
        where.add(joiner == "or" ? " or " : " and ");
        if (t.kind == cond_token::word && (joiner == "or" || joiner == "and"))
            t = lex.next();
    }
    // A lexer error after a complete condition also looks like the end, so it is caught here
    // before the field counts as translated.
    return lex.error.empty() || report(lex.error.c_str(), "");
}

}  // namespace

// Returns 1 with the finished nodes, or 0 after an error, when where holds only partial text and
// must not be used.
int translate_conditions(std::vector<std::string>& where)
{
    where_text text;
    int errors = 0;
    for (const gen_field& f : gen().fields) {
        if (f.flags & gen_flag::deselected || f.conditions.empty())
            continue;
        // The joiner comes from the later field's own flag and is left out before the first field
        // that has conditions.
        if (!text.nodes.empty())
            text.add(f.flags & gen_flag::or_condition ? " or " : " and ");
        // The brackets keep an "or" among one field's conditions from reaching into its
        // neighbours, as in (qty > 10 and qty < 20) and (pattern (city , "york")).
        text.add("(");
        if (!translate_field(f, text)) {
            // Goes on with the remaining fields, so one bad field does not keep the others from
            // being checked.
            ++errors;
            continue;
        }
        text.add(")");
    }
    where = text.nodes;
    if (errors == 0)
        return 1;
    messages_state().msg_state = 1;
    ack_message();
    return 0;
}

void browse_file()
{
    gen_state& g = gen();
    // The names must exist before the loop, since every round writes its source to the same work
    // file.
    if (!make_work_names())
        return;
    g.audit = true;
    chooser_position at;
    while (true) {
        const int key = choose_browse_object(at);
        if (key < 0)
            break;
        // The chooser was told to keep the dictionaries open; they are closed before the source is
        // written and the tools are started.
        close_dictionaries();
        if (key > 0)
            order_key_fields_first(key);
        if (!write_browse_program())
            break;
        clear_marks();
    }
    // Every way out of the loop ends here, so the work files are removed after a failure as well.
    close_dictionaries();
    remove_work_files();
}

void order_key_fields_first(int key)
{
    std::vector<gen_field>& fields = gen().fields;
    // Stable, so the order within both groups is kept: with a, b, key field c and deselected d,
    // the result is c, d, a, b. Deselected fields may stand in front because the query form and
    // the enquiry skip them. Pointers to fields taken earlier now lead to other fields.
    std::stable_partition(fields.begin(), fields.end(), [&](const gen_field& f) {
        return (f.flags & gen_flag::deselected) || in_key(f, key);
    });
}

void query_by_form()
{
    gen_state& g = gen();
    // Mode 3 runs the conditions as an enquiry; in other modes they go into a generated browse,
    // which also needs a key order and a drill program.
    const bool query = g.browse_mode == 3;
    // A name already set is kept, and temporary names are made only when there is none.
    if (g.work_spl.empty() && !make_work_names())
        return;
    chooser_position at;
    const bool with_object = query && !g.object_argument.empty();
    while (true) {
        if (with_object) {
            toggle_dictionary();
            if (!object_in_dictionary(g.object_argument)) {
                show_message_ack("%s %s", message_text(GEN_CANT_ACCESS_OBJECT), g.object_argument.c_str());
                close_dictionaries();
                // The clean-up is done here, ahead of gen_exit, and not left to the end of the
                // function.
                remove_work_files();
                gen_exit(-1);
            }
            g.field_dialogs = false;
            g.objects = {gen_object{g.object_argument.substr(0, 30), "", 0, 0}};
            g.fields.clear();
            choose_fields(g.object_argument);
            if (chosen_field_count() == 0)
                break;
        } else {
            g.field_dialogs = false;
            g.keep_dictionaries = true;
            const int r = choose_object_and_fields(at.row, at.column, at.first_entry);
            at = g.position;
            g.keep_dictionaries = false;
            if (abandoned(r) || chosen_field_count() == 0)
                break;
        }
        if (!query) {
            const gen_object* o = chosen_object();
            const int keys = o ? count_object_keys(o->name) : 0;
            int key = keys > 0 ? 1 : 0;
            // The question is put only when there are several keys, which also means that o is not
            // null. A negative answer starts again at the chooser.
            if (keys > 1 && (key = ask_index_number(o->name, keys)) < 0) {
                clear_std_window();
                continue;
            }
            if (key > 0)
                order_key_fields_first(key);
            if (ask_drill_program() < 0) {
                clear_std_window();
                continue;
            }
        }
        close_dictionaries();
        bool leave = false;
        // The form comes back after each run, and after conditions that could not be translated,
        // until the user gives it up. Each time it starts empty, because run_query_form clears the
        // conditions.
        while (true) {
            const int form = run_query_form(with_object);
            if (form <= 0) {
                leave = form < 0;
                break;
            }
            std::vector<std::string> where;
            if (!translate_conditions(where))
                continue;
            // Set only while the program or enquiry is written, so that these conditions do not
            // carry over into a later one.
            g.condition_lines = where;
            const bool done = query ? write_enquiry(where) : write_browse_program();
            g.condition_lines.clear();
            if (!done) {
                leave = true;
                break;
            }
            clear_marks();
        }
        // With an object argument there is no chooser to return to, so leaving the form ends the
        // loop.
        if (leave || with_object)
            break;
    }
    close_dictionaries();
    remove_work_files();
}

}  // namespace quo
