// Where a program stands, as one line per statement rebuilt from the
// operations table: the unit, the statement's number in the unit, its verb
// as the language spells it and its main operands, with expressions turned
// back into infix text. Also the browsing commands of the command loop:
// moving through a unit's statements, going to another unit, and showing or
// setting a field.
#include "engine/debug/debugger.h"

#include "base/pictures.h"
#include "base/values/field_format.h"
#include "base/values/stack.h"
#include "base/verbs.h"
#include "engine/code.h"
#include "engine/fields.h"
#include "engine/hooks.h"
#include "engine/run_state.h"
#include "engine/text_items.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace quo {

namespace {

// Applied to each text as it is pushed and again to the finished expression, so a long chain loses
// its tail instead of growing with every nesting level.
constexpr size_t expression_max = 255;
constexpr size_t listing_max = 511;
// Names are compared on their first 30 characters only: two longer names that first differ at
// character 31 count as the same, and the one met first in its chain is taken.
constexpr size_t name_compare = 30;
// Limits each quoted text in a case list; numbers are listed in full.
constexpr size_t case_text_max = 49;
// Longer chains than this are a damaged table, not a program.
constexpr int chain_guard = 1 << 20;

// Shorthand for the one set of debugger registers (browsed unit, current statement, its number,
// last listing) that the browsing functions here read and move.
debug_registers& regs() { return debugger(); }

bool all_digits(const std::string& s)
{
    // An empty word is not a number, so it goes on to the name search. The cast matters because
    // isdigit is undefined for negative char values.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The digits at i (blanks before them skipped), or fallback without any.
int number_at(const std::string& s, size_t i, int fallback)
{
    i = skip_blanks(s, i);
    long n = 0;
    bool any = false;
    // The limit is tested before a digit is taken, so the result has at most six digits and fits
    // an int: "1234567" reads as 123456.
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && n < 100000) {
        n = n * 10 + (s[i++] - '0');
        any = true;
    }
    // A typed "0" is returned as 0, not as the fallback, so callers that count from 1 raise it
    // themselves.
    return any ? int(n) : fallback;
}

// The record keeps the address of its name in the three bytes at offset 3. Record 0 gives an empty
// text, so callers can append the result without a test.
const char* name_at(uint32_t record) { return record ? code_text(u24_at(code_at(record, 6), 3)) : ""; }

// Address 0 means no operation and must be ruled out before the opcode is read.
bool is_statement(uint32_t op) { return op != 0 && opcode_at(op) == op_statement; }

// The first op 81 from an op along its next links (0 none).
uint32_t statement_from(uint32_t op)
{
    // The op given counts too: if it is a statement itself, it is returned at once. A chain that
    // runs in a circle ends at the guard and gives 0, as if it held no statement.
    for (int guard = 0; op != 0 && guard < chain_guard; ++guard) {
        if (opcode_at(op) == op_statement) return op;
        op = u24_at(op_at(op), op_record::next);
    }
    return 0;
}

// The first statement of every unit that has one, in ascending order. It is built once for a
// debugging environment and kept there; next_statement searches it to see where one unit's
// statements end and another's begin.
const std::vector<uint32_t>& unit_starts()
{
    // A static empty list, because the function returns a reference that must outlive the call.
    static const std::vector<uint32_t> none;
    debug_env* env = current_debug_env();
    if (!env) return none;
    // A flag of its own rather than a test for an empty list, so a program without any statements
    // is not scanned again at each call.
    if (!env->unit_starts_known) {
        env->unit_starts.clear();
        uint32_t u = u24_at(rs().code, op_table_header::first_unit);
        for (int guard = 0; u != 0 && guard < 65536; ++guard) {
            if (const uint32_t s = first_statement(u)) env->unit_starts.push_back(s);
            u = u24_at(code_at(u, proc_header::size), proc_header::next);
        }
        // The units come in the order of their chain, not by statement address, and the binary
        // search in next_statement needs ascending addresses.
        std::sort(env->unit_starts.begin(), env->unit_starts.end());
        env->unit_starts_known = true;
    }
    return env->unit_starts;
}

// Returns the unit's last statement and sets number to its position counted from 1. A unit without
// statements gives 0 for both.
uint32_t last_statement(uint32_t unit, int& number)
{
    uint32_t s = first_statement(unit);
    number = s ? 1 : 0;
    // n looks one statement ahead and s moves only when there is one, so s is left on the last
    // statement instead of 0. With three statements number goes 1, 2, 3 and the loop stops when n
    // is 0.
    for (uint32_t n; s && (n = next_statement(unit, s)) != 0 && number < chain_guard; s = n) ++number;
    return s;
}

// The comparison is case-sensitive; debug_name_cmd lowers the typed word before it calls this. A
// unit without statements is found as well, and the caller has to check for that.
uint32_t find_unit(const std::string& name)
{
    uint32_t u = u24_at(rs().code, op_table_header::first_unit);
    for (int guard = 0; u != 0 && guard < 65536; ++guard) {
        if (std::strncmp(unit_name(u), name.c_str(), name_compare) == 0) return u;
        u = u24_at(code_at(u, proc_header::size), proc_header::next);
    }
    return 0;
}

// Serves both a unit's local fields and the global ones, since both chains are linked through
// op_field::next; the caller picks the chain by its first field.
uint32_t find_in_chain(uint32_t field, const std::string& name)
{
    for (int guard = 0; field != 0 && guard < 65536; ++guard) {
        if (std::strncmp(field_name(field), name.c_str(), name_compare) == 0) return field;
        field = u24_at(code_at(field, op_field::size), op_field::next);
    }
    return 0;
}

// ---- expressions ----------------------------------------------------------------

// A stored literal: a number formatted as kind 'N' with its type word, a
// text in single quotes.
std::string literal_text(uint32_t value, uint16_t tw, size_t text_max)
{
    // The type word tells the two storage forms apart: for a number it describes the format, for a
    // text it is simply the length in bytes.
    if (is_numeric_type(tw)) {
        const uint8_t* stored = code_at(value, std::max<uint32_t>(type_length(tw), 1));
        double v = 0;
        load_value_number(stored, tw, &v);
        char out[128];
        const int n = format_value(out, v, tw, 'N');
        // A negative result from the formatter is taken as an empty text, since it would otherwise
        // become a huge size.
        std::string s(out, size_t(std::max(n, 0)));
        // The formatted number may be padded on the left; the blanks are dropped so that it reads
        // naturally inside an expression. A result of blanks only is left as it is.
        const size_t b = s.find_first_not_of(' ');
        return b == std::string::npos ? s : s.substr(b);
    }
    // A text of 12 bytes is listed whole under a limit of 49, while one of 200 bytes is cut to its
    // first 49.
    const size_t length = std::min<size_t>(tw, text_max);
    const char* text = reinterpret_cast<const char*>(code_at(value, uint32_t(std::max<size_t>(length, 1))));
    return "'" + std::string(text, length) + "'";
}

// Builds the text of an expression chain on a stack of texts, as the
// chain's operations build its value on the operations stack.
class expression_lister {
public:
    // Runs the chain and joins whatever texts it leaves, in the order they were pushed: a chain
    // that leaves "a" and "b" gives "a b". The stack is not cleared first, so each chain is given
    // a new lister.
    std::string text_of(uint32_t chain)
    {
        walk(chain);
        std::string out;
        for (const std::string& t : texts_) out += (out.empty() ? "" : " ") + t;
        return cut(out);
    }

private:
    // A comparison with a list or range: x in {a, b} or x between a and b.
    enum class form { none, in, between, not_in, not_between };
    std::vector<std::string> texts_;
    // Set by the first comparison of a list or range and reset by its last one; between them every
    // comparison adds a member to the same text.
    form list_ = form::none;
    int logic_to_swallow_ = 0;  // the AND/OR ops that join a list's members

    static std::string cut(std::string s)
    {
        if (s.size() > expression_max) s.resize(expression_max);
        return s;
    }
    std::string pop()
    {
        // An operation that finds no operand lists "?" in its place, so that a chain with parts
        // the lister cannot follow still gives a line.
        if (texts_.empty()) return "?";
        std::string s = texts_.back();
        texts_.pop_back();
        return s;
    }
    void push(std::string s) { texts_.push_back(cut(std::move(s))); }
    void binary(const char* op)
    {
        // The right operand was pushed last, so it must be popped first. Pushing a, then b, then
        // subtracting gives "(a - b)"; popping the other way round would turn it into "(b - a)".
        const std::string right = pop(), left = pop();
        push("(" + left + op + right + ")");
    }

    // Handles single comparisons and the members of a list. For x in {1, 2, 3} the first
    // comparison gives "x in {1", the second "x in {1, 2" and the third, without the keep-left
    // bit, "x in {1, 2, 3} ". The second and third each leave one joining AND or OR to be
    // swallowed, so the whole list remains one text.
    void compare(uint16_t code)
    {
        // The keep-left bit says that the left operand is needed again by a following comparison;
        // its absence marks the last member of a list, or a comparison that stands alone.
        const bool member = (code & cmp_keep_left) != 0;
        const uint16_t relation = code & (cmp_less | cmp_greater | cmp_equal);
        if (list_ == form::none && member) {
            // The first member decides the form; the left operand stays.
            if (relation == cmp_equal) list_ = form::in;
            else if (relation == (cmp_equal | cmp_greater)) list_ = form::between;
            else if (relation == (cmp_less | cmp_greater)) list_ = form::not_in;
            else list_ = form::not_between;
            // The brace opened here is closed only by the member that comes without the keep-left
            // bit.
            const std::string right = pop(), left = pop();
            const bool in_list = list_ == form::in || list_ == form::not_in;
            push(left + (list_ == form::not_in || list_ == form::not_between ? " not" : "") +
                 (in_list ? " in {" : " between ") + right);
            return;
        }
        // Here the left text is the list built so far, not the original operand, so the new member
        // is appended to it.
        if (list_ != form::none) {
            const std::string right = pop(), left = pop();
            const bool in_list = list_ == form::in || list_ == form::not_in;
            // Each member after the first comes with one joining operation, which logic() must
            // skip because the list text already expresses it.
            ++logic_to_swallow_;
            std::string joined = left + (in_list ? ", " : " and ") + right;
            if (!member) {
                if (in_list) joined += "} ";
                list_ = form::none;
            }
            push(joined);
            return;
        }
        // The relation bits spell the operator in this order: less and equal give "<=", less and
        // greater give "<>". The like bit replaces the whole operator.
        std::string op = " ";
        if (relation & cmp_less) op += "<";
        if (relation & cmp_greater) op += ">";
        if (relation & cmp_equal) op += "=";
        if (code & cmp_like) op = " like";
        binary((op + " ").c_str());
    }

    void logic(const char* op)
    {
        // A joining operation of a list leaves the stack untouched. Treating it as a real AND or
        // OR would pop the finished list and whatever lies below it and join the two.
        if (logic_to_swallow_ > 0) {
            --logic_to_swallow_;
            return;
        }
        binary(op);
    }

    // Follows the next links in execution order, and every operation leaves its text where the
    // program would leave its value. An opcode without a case pushes "?", so later operations
    // still find an operand.
    void walk(uint32_t op)
    {
        for (int guard = 0; op != 0 && guard < chain_guard; ++guard) {
            const uint8_t* o = op_at(op);
            switch (o[op_record::opcode]) {
            case op_compare: compare(u16_at(o, op_args::compare::code)); break;
            case op_and: logic(" and "); break;
            case op_or: logic(" or "); break;
            case op_multiply: binary(" * "); break;
            case op_divide: binary(" / "); break;
            case op_add: binary(" + "); break;
            case op_subtract: binary(" - "); break;
            case op_remainder: binary(" % "); break;
            case op_negate: push("( -" + pop() + ")"); break;
            case op_push_field: {
                std::string name = field_name(u24_at(o, op_args::push_field::field));
                // The subscript is a chain of its own. A new lister keeps its texts and any list
                // it contains apart from the expression being built here.
                if (const uint32_t sub = u24_at(o, op_args::push_field::subscript))
                    name += "[" + expression_lister().text_of(sub) + "]";
                push(name);
                break;
            }
            case op_push_literal:
            case op_push_dated:
                push(literal_text(u24_at(o, op_args::push_literal::value), u16_at(o, op_args::push_literal::type_word),
                                  expression_max));
                break;
            case op_push_field_name:
            case op_push_object_name:
                // The value is not a text but a four-byte record address; the name is fetched from
                // that record.
                push(name_at(uint32_t(u32_at(code_at(u24_at(o, op_args::push_literal::value), 4), 0))));
                break;
            case op_push_mode: {
                // The sign selects the meaning: negative is the word "show", zero is listed as
                // nothing, and a positive value is the address of a record whose name is listed.
                const int32_t mode = int32_t(u32_at(code_at(u24_at(o, op_args::push_literal::value), 4), 0));
                push(mode < 0 ? "show" : mode == 0 ? "" : name_at(uint32_t(mode)));
                break;
            }
            // The blank added at the end sets the block off from what follows; builtin() takes it
            // off again when the block is an argument.
            case op_block: push(expression_lister().text_of(u24_at(o, op_args::block::chain)) + " "); break;
            case op_builtin: builtin(o); break;
            case op_push_text_item: {
                int length = 0;
                const char* text = get_text_item(u16_at(o, op_args::text_item::item), &length);
                push("'" + std::string(text ? text : "", size_t(std::max(length, 0))) + "'");
                break;
            }
            case op_if_then_else:
                push("if_then_else(" + expression_lister().text_of(u24_at(o, op_args::if_then_else::condition)) +
                     ", " + expression_lister().text_of(u24_at(o, op_args::if_then_else::when_true)) + ", " +
                     expression_lister().text_of(u24_at(o, op_args::if_then_else::when_false)) + ")");
                break;
            case op_push_select_field: {
                const uint32_t item = u24_at(o, op_args::push_select_field::field);
                // The operand leads to a select-list item, and only the item leads to the field;
                // without an item there is nothing to name.
                push(item ? field_name(u24_at(code_at(item, 8), sel_field::field)) : "?");
                break;
            }
            default: push("?"); break;
            }
            op = u24_at(o, op_record::next);
        }
    }

    // A built-in call: its name from the verb code of a table compiled
    // with debug information, and its arguments (one text each, left by
    // its blocks) joined by ", ".
    void builtin(const uint8_t* o)
    {
        // The count decides how many texts belong to the call; anything below them on the stack
        // belongs to the surrounding expression and must stay.
        const int count = o[op_args::builtin::arg_count];
        std::vector<std::string> args;
        for (int i = 0; i < count; ++i) {
            std::string a = pop();
            while (!a.empty() && a.back() == ' ') a.pop_back();
            // The last argument is on top of the stack, so each one is put in front of those
            // already taken: "b" is popped first, then "a", giving "f(a, b)".
            args.insert(args.begin(), a);
        }
        const char* name = nullptr;
        if (rs().debug_table)
            if (const uint32_t verb = u24_at(o, op_args::builtin::verb))
                name = verb_name(u32_at(code_at(verb, 4), 0));
        std::string joined;
        for (const std::string& a : args) joined += (joined.empty() ? "" : ", ") + a;
        push(std::string(name ? name : "????") + "(" + joined + ")");
    }
};

// ---- statements -------------------------------------------------------------------

// The operands of a statement as its verb lists them; the statement's
// first operation must be the one the verb compiles to.
std::string statement_operands(uint16_t verb, uint32_t op)
{
    if (!op) return std::string();
    const uint8_t* o = op_at(op);
    const unsigned code = o[op_record::opcode];
    // Read before the opcode is checked, so its meaning depends on the case below: a record, a
    // unit, the first entry of a value list or directly an expression chain. Several cases must
    // therefore test the opcode, and that it is not 0, before following it.
    const uint32_t record = u24_at(o, op_args::one_record::record);
    // Brings its own leading blank, and nothing at all for an empty chain, so callers can append
    // the result directly to the verb or to a word.
    auto expression = [](uint32_t chain) { return chain ? " " + list_expression(chain) : std::string(); };
    // If the opcode does not fit the verb, the case breaks out and the result is empty: the line
    // then shows the verb alone instead of operands read with the wrong layout.
    switch (verb) {
    case VERB_CALL:
    case VERB_SPL:
    case VERB_QUERY:
    case VERB_SQL:
    case VERB_ENQUIRE:
    case VERB_COMMAND:
        if ((code == op_command || code == op_call || code == op_query) && record)
            return expression(u24_at(code_at(record, 5), run_block::program));
        break;
    case VERB_ABORT:
    case VERB_MESSAGE:
        // The text is an expression chain held in the operation itself, not in a separate record.
        if (code == op_abort || code == op_message) return expression(u24_at(o, op_args::message::text));
        break;
    case VERB_INITIALISE:
    case VERB_RESTORE:
    case VERB_SAVE:
    case VERB_DELETE:
    case VERB_INSERT:
    case VERB_UPDATE:
        if (code == op_initialise || code == op_restore || code == op_save || code == op_delete ||
            code == op_insert || code == op_update)
            return std::string(" ") + name_at(record);
        break;
    case VERB_GET:
    case VERB_POSITION:
        if ((code == op_get || code == op_position) && record)
            return std::string(" ") + name_at(u24_at(code_at(record, key_ref::size), key_ref::object));
        break;
    case VERB_EXTRACT:
        if (code == op_extract && record) {
            // Two links lie between the statement and the name: the extract block gives the key,
            // and the key gives the object.
            const uint32_t key = u24_at(code_at(record, 3), extract_block::key);
            return std::string(" ") + (key ? name_at(u24_at(code_at(key, key_ref::size), key_ref::object)) : "");
        }
        break;
    case VERB_DO:
        // The record is the called unit itself, so its name is read from the unit's header.
        if ((code == op_do || code == op_do_args) && record) return std::string(" ") + unit_name(record);
        break;
    case VERB_ACCEPT:
        if (code == op_accept && record) {
            const uint8_t* block = code_at(record, 15);
            std::string s = std::string(" ") + field_name(u24_at(block, 9));
            if (const uint32_t sub = u24_at(block, 12)) s += "[" + list_expression(sub) + "]";
            return s;
        }
        break;
    case VERB_OPEN:
        if (code == op_open && record) {
            const uint8_t* block = code_at(record, open_block::size);
            std::string s = std::string(" ") + name_at(u24_at(block, open_block::object));
            if (const uint32_t file = u24_at(block, open_block::file_name)) s += " file is " + list_expression(file);
            return s;
        }
        break;
    case VERB_OPTION:
        // The option's wording comes from a hook that the engine may not have set; without it the
        // verb is listed alone. The buffer starts empty, so a hook that writes nothing gives empty
        // quotes.
        if (code == op_option && engine().option_text) {
            char text[256] = "";
            engine().option_text(op, text, sizeof text);
            return std::string(" '") + text + "'";
        }
        break;
    case VERB_SERIAL:
        if (code == op_serial && record) {
            const uint8_t* block = code_at(record, serial_block::size);
            const uint32_t key = u24_at(block, serial_block::key);
            const char* object = key ? name_at(u24_at(code_at(key, key_ref::size), key_ref::object)) : "";
            return std::string(" ") + object + " " + field_name(u24_at(block, serial_block::field));
        }
        break;
    case VERB_IF:
    case VERB_ELSE_IF:
    case VERB_WHILE:
    case VERB_FOR:
        // The condition hangs directly on the operation, so the record is listed as an expression
        // chain.
        if (code == op_if || code == op_while || code == op_assign) return expression(record);
        break;
    case VERB_SWITCH:
        if (code == op_switch) return " on" + expression(record);
        break;
    case VERB_PRINT:
    case VERB_DISPLAY:
        if ((code == op_print_line || code == op_display_item) && record) {
            // An item address of 0 stands for output without an expression and is listed as "box".
            const uint32_t item = u24_at(code_at(record, 9), 6);
            return item ? expression(item) : std::string(" box");
        }
        break;
    case VERB_CASE:
        if (code == op_case) {
            std::string s;
            int guard = 0;
            // The values are linked and end at address 0; each is added with a blank before it, so
            // 1, 2 and a text list as " 1 2 'abc'". The guard ends a list that runs in a circle.
            for (uint32_t v = record; v != 0 && ++guard < 65536;) {
                const uint8_t* entry = code_at(v, 8);
                s += " " + literal_text(u24_at(entry, case_value::value), u16_at(entry, case_value::type_word),
                                        case_text_max);
                v = u24_at(entry, case_value::next);
            }
            return s;
        }
        break;
    case VERB_SET:
        if (code == op_assign || code == op_assign_array) {
            std::string s = std::string(" ") + field_name(u24_at(o, op_args::assign::field));
            // Only the single-element assignment has a subscript operand; an array assignment is
            // listed with the bare field name.
            if (code == op_assign)
                if (const uint32_t sub = u24_at(o, op_args::assign::subscript)) s += "[" + list_expression(sub) + "]";
            // The blank after "=" comes from the expression itself: " total =" and " 5" make "
            // total = 5".
            return s + " =" + expression(u24_at(o, op_args::assign::value));
        }
        break;
    case VERB_CLOSE:
    case VERB_UNLOCK:
        if (code == op_close || code == op_unlock) {
            // No record means that the statement applies to everything rather than to one named
            // object.
            if (!record) return " all";
            std::string s = std::string(" ") + name_at(record);
            // The flag is looked at for close only, although unlock shares this case.
            if (code == op_close && (u16_at(o, op_args::data_statement::flags) & close_remove)) s += " and remove";
            return s;
        }
        break;
    default: break;
    }
    return std::string();
}

// ---- field values -------------------------------------------------------------------

void show_field_value(uint32_t field, int element, activation* frame)
{
    // The element counts from 0. No place is returned when the field has no storage, or when it is
    // local and no activation was passed.
    const uint8_t* value = element_of(field, element, frame);
    if (!value) {
        debug_message("No storage space allocated for field");
        return;
    }
    const uint8_t* f = code_at(field, op_field::size);
    std::string text = field_name(field);
    // The user counts elements from 1, so element 2 is shown as "[3]". A field that does not
    // repeat gets no subscript.
    if (u16_at(f, op_field::occurs) > 1) text += "[" + std::to_string(element + 1) + "]";
    const std::string shown = field_value_text(field, value);
    text += is_numeric_type(u16_at(f, op_field::type_word)) ? "=" + shown : "='" + shown + "'";
    debug_message(text);
}

// The typed text goes through the operations stack, which converts it to the field's type when it
// is popped. On a value that cannot be read, push_typed_value has already given the message and
// the field keeps its old value.
void set_field_value(uint32_t field, int element, activation* frame, const std::string& typed)
{
    uint8_t* place = element_of(field, element, frame);
    if (!place) {
        debug_message("No storage space allocated for field");
        return;
    }
    const uint8_t* f = code_at(field, op_field::size);
    const uint16_t tw = u16_at(f, op_field::type_word);
    // Holds the typed text from the push to the pop, so it must be declared here and not inside
    // the push.
    std::string holder;
    if (!push_typed_value(typed, tw, holder)) return;
    pop_to_field(place, tw, f[op_field::type_letter]);
    // The new value reaches every record that holds the field.
    const int16_t saved = rs().subscript;
    // join_field finds the element through the run state's subscript, counted from 0. The old
    // subscript is put back afterwards, because the stopped program goes on with it.
    rs().subscript = int16_t(element);
    join_field(field, 0);
    rs().subscript = saved;
    // The value is read back from storage, so the user sees what the field now holds after
    // conversion, not what was typed.
    show_field_value(field, element, frame);
}

// Shows the statement the registers point at.
void show_listing()
{
    // The line is kept in the registers as well as shown. Callers make sure that there is a
    // current statement; without one the line would be empty.
    regs().listing = listing_line(regs().current);
    debug_message(regs().listing);
}

// Goes to a statement number of the browsed unit: its last statement, with
// "(end)", when the list is shorter.
void go_to_number(int number)
{
    const uint32_t unit = regs().browsed_unit;
    uint32_t s = statement_at(unit, number < 1 ? 1 : number);
    if (!s) {
        // number is overwritten with the last statement's position: asking for 40 in a unit of 12
        // statements shows statement 12 after "(end)".
        s = last_statement(unit, number);
        debug_message("(end)");
    }
    // A unit without statements leaves the current statement and its number as they were.
    if (!s) return;
    regs().current = s;
    regs().number = int16_t(number < 1 ? 1 : number);
    show_listing();
}

void move_statement(const std::string& text)
{
    if (!regs().current) {
        debug_message("No current statement");
        return;
    }
    // Reading starts behind the sign. A sign alone moves by one statement, and so does "+0"
    // because of the next line.
    int n = number_at(text, 1, 1);
    if (n < 1) n = 1;
    const int target = text[0] == '+' ? regs().number + n : regs().number - n;
    // Moving back stops at the first statement: "-9" from statement 5 gives -4, which becomes 1.
    // Moving too far forward is handled by go_to_number.
    go_to_number(std::max(target, 1));
}

}  // namespace

// ---- reading what was typed ------------------------------------------------------

std::string lowered(std::string text)
{
    // tolower is undefined for negative char values, hence the cast to unsigned char first.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Skips blanks only, not tabs, and returns the text's size when nothing else follows; callers
// compare against the size before they read.
size_t skip_blanks(const std::string& text, size_t at)
{
    while (at < text.size() && text[at] == ' ') ++at;
    return at;
}

// Expects at on the "[" and moves it behind the "]" only on success. Returns the subscript counted
// from 1; 0 means that a message has been given and the command should end.
int read_subscript(const std::string& text, size_t& at, int occurs)
{
    size_t i = skip_blanks(text, at + 1);
    const size_t digits = i;
    long n = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && n < 100000)
        n = n * 10 + (text[i++] - '0');
    i = skip_blanks(text, i);
    // Catches a missing number, a missing bracket and "[0]" together. With 5 elements "[0]" is
    // invalid, "[7]" passes here and is then out of range.
    if (i == digits || i >= text.size() || text[i] != ']' || n < 1) {
        debug_message("Invalid subscript value");
        return 0;
    }
    if (n > occurs) {
        debug_message("Subscript out of range");
        return 0;
    }
    at = i + 1;
    return int(n);
}

// Leaves exactly one value on the operations stack, ready for pop_to_field, or returns false after
// a message. For a text, holder receives the characters and must live until the value is popped.
bool push_typed_value(const std::string& text, uint16_t type_word, std::string& holder)
{
    // Anything left over from earlier work is cleared, so the next pop takes the typed value.
    empty_stack();
    if (is_numeric_type(type_word)) {
        uint16_t parsed = 0;
        double v = 0;
        if (parse_number(text, parsed, v) != 0) {
            debug_message("Value must be numeric");
            return false;
        }
        push_number(v);
        return true;
    }
    holder = text;
    // Quotes are optional, and either kind may be used to protect the other. The first matching
    // quote closes the text and anything after it is dropped: 'ab' xyz gives ab.
    if (!holder.empty() && (holder[0] == '\'' || holder[0] == '"')) {
        const size_t close = holder.find(holder[0], 1);
        if (close == std::string::npos) {
            debug_message("Mismatched quotes");
            return false;
        }
        holder = holder.substr(1, close - 1);
    }
    // The length is passed in 16 bits; without the limit a longer text would wrap to a small
    // length.
    push_text(holder.data(), uint16_t(std::min<size_t>(holder.size(), 65535)), 'A');
    return true;
}

// ---- names, units and elements ----------------------------------------------------

const char* unit_name(uint32_t unit) { return unit ? code_text(u24_at(code_at(unit, proc_header::size), proc_header::name)) : ""; }
// Field 0 gives an empty text, so a listing can append the name without checking the address.
const char* field_name(uint32_t field) { return field ? code_text(u24_at(code_at(field, op_field::size), op_field::name)) : ""; }

// Tries the unit's chains in the order before, detail, after and starts from the first one that is
// present; 0 means that the unit is 0 or that no statement was found.
uint32_t first_statement(uint32_t unit)
{
    if (!unit) return 0;
    const uint8_t* u = code_at(unit, proc_header::size);
    for (int chain : {proc_header::before_chain, proc_header::detail_chain, proc_header::after_chain})
        if (const uint32_t start = u24_at(u, chain)) return statement_from(start);
    return 0;
}

// Returns the statement that follows within the same unit, or 0 at its end. All walks through a
// unit here go through this function, so they agree on where a unit stops and on statement
// numbers.
uint32_t next_statement(uint32_t unit, uint32_t statement)
{
    if (!statement) return 0;
    const uint32_t next = u24_at(op_at(statement), op_args::statement::next);
    if (!is_statement(next)) return 0;
    const std::vector<uint32_t>& starts = unit_starts();
    // A link may lead on to the first statement of another unit; that is the end of this one, not
    // its next statement.
    if (next != first_statement(unit) && std::binary_search(starts.begin(), starts.end(), next)) return 0;
    return next;
}

// Counts from the unit's first statement, which is number 1. Returns 0 if the statement does not
// belong to the unit.
int statement_number(uint32_t unit, uint32_t statement)
{
    int number = 1;
    for (uint32_t s = first_statement(unit); s != 0 && number < chain_guard; s = next_statement(unit, s), ++number)
        if (s == statement) return number;
    return 0;
}

// The reverse of statement_number. A number past the end gives 0, and a number of 1 or less gives
// the first statement.
uint32_t statement_at(uint32_t unit, int number)
{
    uint32_t s = first_statement(unit);
    for (int i = 1; s != 0 && i < number; ++i) s = next_statement(unit, s);
    return s;
}

// A unit's local field hides a global one of the same name. local tells the caller that the value
// lives in an activation, so element_of will need a frame. Names are compared as given, so callers
// lower them first.
uint32_t find_field_by_name(uint32_t unit, const std::string& name, bool& local)
{
    local = false;
    if (name.empty()) return 0;
    if (unit)
        if (const uint32_t f = find_in_chain(u24_at(code_at(unit, proc_header::size), proc_header::first_local), name)) {
            local = true;
            return f;
        }
    return find_in_chain(u24_at(rs().code, op_table_header::first_field), name);
}

// The walk starts at the innermost activation, so for a unit that has called itself the latest
// call is found. An activation that records a program counts only if it is the current one.
activation* activation_of(uint32_t unit)
{
    for (activation* a = rs().current_activation; a; a = a->previous)
        if (a->unit == unit && (!a->program || a->program == rs().current)) return a;
    return nullptr;
}

// The single place where a field's address is worked out. element counts from 0, and the result is
// null unless the whole element lies inside the storage it is taken from.
uint8_t* element_of(uint32_t field, int element, activation* frame)
{
    if (!field) return nullptr;
    const uint8_t* f = code_at(field, op_field::size);
    const uint32_t value = u24_at(f, op_field::value);
    const uint32_t size = u16_at(f, op_field::element_size);
    // A count of 0 is treated as one element.
    const int occurs = std::max<int>(u16_at(f, op_field::occurs), 1);
    if (value == 0 || element < 0 || element >= occurs) return nullptr;
    // With the value at offset 100 and elements of 8 bytes, element 2 starts at 116 and ends
    // before 124; that end is checked against the storage size below.
    const size_t at = size_t(value) + size_t(element) * size;
    // The same offset means two different places: a local field lies in its activation's locals,
    // any other field in the data area of the run state.
    if (s16_at(f, op_field::origin) == op_field::origin_local) {
        if (!frame || at + size > frame->locals.size()) return nullptr;
        return frame->locals.data() + at;
    }
    if (at + size > rs().data_size) return nullptr;
    return rs().data + at;
}

std::string field_value_text(uint32_t field, const uint8_t* element)
{
    const uint8_t* f = code_at(field, op_field::size);
    uint16_t tw = u16_at(f, op_field::type_word);
    // For a text the type word is its length, so this limits the text shown to 59 characters. A
    // number's type word must stay untouched, since it describes the format.
    if (!is_numeric_type(tw)) tw = std::min<uint16_t>(tw, 59);
    char out[256];
    const int n = format_field(out, element, tw, char(f[op_field::type_letter]));
    // The returned length is kept between 0 and the buffer size before it is used to build the
    // text.
    return std::string(out, size_t(std::clamp(n, 0, int(sizeof out))));
}

// ---- listing ---------------------------------------------------------------------------

std::string list_expression(uint32_t chain) { return expression_lister().text_of(chain); }

std::string listing_line(uint32_t statement)
{
    if (!statement) return std::string();
    const uint8_t* s = op_at(statement);
    char head[128];
    // The unit and number are those of the browsed unit, so that must be set before a line is
    // built; a statement outside it would get number 0.
    std::snprintf(head, sizeof head, "%s+%d: ", unit_name(regs().browsed_unit),
                  statement_number(regs().browsed_unit, statement));
    std::string line = head;
    // Stays 0 when the statement has no verb information; the line then shows the word number in
    // hex unless 0 has a name.
    uint32_t word = 0;
    if (const uint32_t info = u24_at(s, op_args::statement::verb)) word = u32_at(code_at(info, 4), 0);
    if (const char* verb = verb_name(word)) {
        line += verb;
    } else {
        char hex[32];
        std::snprintf(hex, sizeof hex, "wordid=%lx", static_cast<unsigned long>(word));
        line += hex;
    }
    // The operands are found from the operation that follows the statement mark, which is the
    // first one the verb compiled to.
    line += statement_operands(verb_number(word), u24_at(s, op_record::next));
    if (line.size() > listing_max) line.resize(listing_max);
    return line;
}

// start can be any operation; the statement at or after it is taken. Number 0 makes that statement
// current and works out its number, the number already current only rebuilds the line, and any
// other number goes to that statement of the browsed unit. Returns false, with the registers
// unchanged, if no statement follows.
bool list_statement(uint32_t start, int number)
{
    const uint32_t s = statement_from(start);
    if (!s) {
        debug_message("At end of procedure");
        return false;
    }
    debug_registers& r = regs();
    if (number == 0) {
        r.current = s;
        r.number = int16_t(statement_number(r.browsed_unit, s));
    } else if (number != r.number) {
        uint32_t t = statement_at(r.browsed_unit, number);
        if (!t) {
            // Replaces number with the last statement's position, so the registers store the
            // statement reached rather than the one asked for.
            t = last_statement(r.browsed_unit, number);
            debug_message("(end)");
        }
        r.current = t ? t : s;
        r.number = int16_t(number);
    }
    r.listing = listing_line(r.current);
    return true;
}

// ---- browsing -----------------------------------------------------------------------------

void debug_browse(const std::string& text)
{
    debug_registers& r = regs();
    // Returns to where the program stopped. The browsed unit is set first because list_statement
    // numbers the statement within it.
    if (text == ".") {
        activation* a = rs().current_activation;
        r.browsed_unit = a ? a->unit : 0;
        if (!r.entered_at) {
            debug_message("No current statement");
            return;
        }
        if (list_statement(r.entered_at, 0)) debug_message(r.listing);
        return;
    }
    // An empty line steps forward and "^" steps back. At either end the position stays, a note is
    // given and the same statement is shown again.
    if (text.empty() || text == "^") {
        if (!r.current) {
            debug_message("No current statement");
            return;
        }
        if (text.empty()) {
            if (const uint32_t n = next_statement(r.browsed_unit, r.current)) {
                r.current = n;
                ++r.number;
            } else {
                debug_message("(end)");
            }
        } else {
            const uint32_t p = u24_at(op_at(r.current), op_args::statement::previous);
            // The first statement is tested separately, so that a previous link cannot lead out of
            // the browsed unit.
            if (r.current == first_statement(r.browsed_unit) || !is_statement(p)) {
                debug_message("(start)");
            } else {
                r.current = p;
                if (r.number > 1) --r.number;
            }
        }
        show_listing();
        return;
    }
    if (text[0] == '+' || text[0] == '-') {
        move_statement(text);
        return;
    }
    debug_name_cmd(text);
}

// Tries the word as a statement number, then as a unit, then as a field, so a unit hides a field
// of the same name. The word ends at a blank, "=", "+" or "[".
void debug_name_cmd(const std::string& text)
{
    debug_registers& r = regs();
    const size_t end = std::min(text.find_first_of(" =+["), text.size());
    const std::string word = lowered(text.substr(0, end));
    if (all_digits(word)) {
        if (!r.current) {
            debug_message("No current screen");
            return;
        }
        go_to_number(number_at(word, 0, 1));
        return;
    }
    if (const uint32_t unit = find_unit(word)) {
        // Checked before the registers change, so a unit without statements leaves the browsing
        // position alone.
        const uint32_t first = first_statement(unit);
        if (!first) {
            debug_message("Procedure has no statements");
            return;
        }
        r.browsed_unit = unit;
        r.current = first;
        r.number = 1;
        const size_t plus = text.find('+', end);
        // The number after "+" is a statement number, not a distance: "name+5" shows statement 5,
        // while "name+1" and the plain name both show the first.
        const int n = plus == std::string::npos ? 1 : number_at(text, plus + 1, 1);
        if (n > 1)
            go_to_number(n);
        else
            show_listing();
        return;
    }
    activation* a = rs().current_activation;
    bool local = false;
    // Looks in the unit being executed, not in the one being browsed, so that a local field has an
    // activation with a value.
    const uint32_t field = find_field_by_name(a ? a->unit : 0, word, local);
    if (!field) {
        debug_message("Name not found");
        return;
    }
    const int occurs = std::max<int>(u16_at(code_at(field, op_field::size), op_field::occurs), 1);
    int element = 0;
    size_t i = skip_blanks(text, end);
    if (i < text.size() && text[i] == '[') {
        // Moves i behind the "]", so that the checks below see either the end of the text or the
        // "=".
        const int n = read_subscript(text, i, occurs);
        if (n == 0) return;
        element = n - 1;
        i = skip_blanks(text, i);
    }
    // A global field is found without an activation; only a local one needs the frame.
    activation* frame = local ? a : nullptr;
    if (i >= text.size())
        show_field_value(field, element, frame);
    else if (text[i] == '=')
        set_field_value(field, element, frame, text.substr(skip_blanks(text, i + 1)));
    else
        debug_message("Unknown command");
}

}  // namespace quo
