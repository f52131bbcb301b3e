// GET, POSITION, SERIAL and the key_ref clauses.
#include "compiler/keys.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/optable/optable.h"
#include "base/type_word.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/fields.h"
#include "compiler/lexer.h"
#include "compiler/locks.h"
#include "compiler/objects.h"
#include "compiler/on_error.h"
#include "compiler/optable_writer.h"
#include "compiler/program.h"
#include "compiler/words.h"

namespace quo {

namespace {

// Compiles three record statements into ops that point at a key_ref block in the code area. A
// statement routine emits its op, links a new key_ref to it, stores the object, presets the index
// through init_key_ref and then loops over clause words until a statement word ends the clauses.
// The shared clause routines write straight into the key_ref, so its flags and key_parts are what
// one clause leaves for the next, while key_clauses carries what the block has no room for.
// check_same_diff runs after the loop, once the index can no longer change. Most errors are
// reported and parsing goes on.
constexpr uint16_t modes = key_ref::key_next | key_ref::key_previous | key_ref::key_first | key_ref::key_last |
                           key_ref::key_current;
// Limits both the ON INDEX field list and the SAME or DIFFERENT list; a ninth field gets an error
// message.
constexpr size_t max_list_fields = 8;

// Works the address out afresh from the offset on each call, so callers need not hold a pointer
// while alloc_code adds more code.
uint8_t* ref_of(const key_clauses& k) { return code_at(k.ref); }
uint32_t object_of(const key_clauses& k) { return u24_at(ref_of(k), key_ref::object); }
uint16_t flags_of(const key_clauses& k) { return u16_at(ref_of(k), key_ref::flags); }
// Bits are added and none is cleared here, so a later clause can test what earlier ones set.
// compile_position is the exception that writes the whole flag word anew at its end.
void add_flags(const key_clauses& k, uint16_t bits) { set_u16(ref_of(k), key_ref::flags, flags_of(k) | bits); }
// An offset of 0 means that no KEY value has been linked yet. compile_key_is links the first value
// as soon as it is compiled, so this can be true even when that clause failed further on.
bool has_values(const key_clauses& k) { return u24_at(ref_of(k), key_ref::values) != 0; }
bool indexed_or_memory(uint32_t object)
{
    char t = object_type(object);
    return t == 'I' || t == 'M';
}
const char* name_of_field(uint32_t field) { return area_text(u24_at(code_at(field), op_field::name)); }

struct key_part {
    uint32_t field;
    bool descending;
};
// Flattens the linked parts of an index into a vector in index order. The prefix comparisons in
// match_index_fields and check_same_diff depend on that order.
std::vector<key_part> parts_of(uint32_t key)
{
    std::vector<key_part> parts;
    for (uint32_t p = u24_at(code_at(key), op_key::first_part); p; p = u24_at(code_at(p), op_key_field::next))
        parts.push_back({u24_at(code_at(p), op_key_field::field), u16_at(code_at(p), op_key_field::descending) != 0});
    return parts;
}

// The index number of an ON INDEX clause: the keys are searched in order,
// the database-only indexes after the last normal one left out.
uint32_t find_usable_key(uint32_t object, int number)
{
    for (uint32_t k = u24_at(code_at(object), op_object::first_key); k; k = u24_at(code_at(k), op_key::next)) {
        // Ends the search instead of stepping over the entry, which relies on the database-only
        // indexes standing last in the chain.
        if (u16_at(code_at(k), op_key::flags) & op_key::flag_db_only)
            break;
        if (code_at(k)[op_key::index_number] == number)
            return k;
    }
    return 0;
}

void optional_is()
{
    // One token of lookahead: a word other than IS is pushed back and becomes the first token of
    // the first key value.
    if (get_token() != words().is)
        push_back_token();
}

// A field reference of a clause with the object the statement works on:
// message 81 when it is qualified with another object or is not in it.
uint32_t field_of_object(const char* name, uint32_t object, bool check_member)
{
    uint32_t prefix = 0;
    uint32_t field = get_field(name, &prefix);
    // Message 81 does not clear the result, so the caller still gets the field and carries on; 0
    // comes back just when get_field found nothing. ON INDEX passes check_member as false, since
    // its fields must equal parts of the object's own indexes anyway.
    if (field && ((prefix && prefix != object) || (check_member && !fld_in_object(field, object))))
        error_by_number_ctx(81, name);
    return field;
}

// The object name of a statement: its op_object, or 0 after the message and
// the statement skipped.
uint32_t statement_object(uint32_t t)
{
    // Takes a token that is already read, because POSITION must first look past AFTER or BEFORE to
    // reach the name.
    if (object_name_token(t) != tok_name) {
        error_by_number(11);
        skip_statement();
        return 0;
    }
    uint32_t object = find_or_load_object(lexer().token_text);
    if (!object)
        skip_statement();
    return object;
}

// ON ERROR or ON INDEX, the word ON just read; true after ON ERROR, which
// ends the statement.
bool on_clause(uint32_t op, key_clauses& k)
{
    // The word is looked at and pushed back, since compile_on_index reads INDEX itself.
    uint32_t t = get_token();
    push_back_token();
    if (t == words().error) {
        compile_on_error(op, true, op_args::data_statement::error_list);
        return true;
    }
    compile_on_index(k);
    return false;
}

// The parent may be any block of code, not just an op: compile_serial hangs its key_ref on the
// serial_block.
uint32_t new_key_ref(uint32_t op, int at)
{
    uint32_t ref = alloc_code(key_ref::size);
    set_u24(code_at(op), at, ref);
    return ref;
}

}  // namespace

uint32_t find_key(uint32_t object, int number)
{
    // Unlike find_usable_key, this also looks through the database-only indexes.
    for (uint32_t k = u24_at(code_at(object), op_object::first_key); k; k = u24_at(code_at(k), op_key::next))
        if (code_at(k)[op_key::index_number] == number)
            return k;
    return 0;
}

void init_key_ref(uint32_t ref)
{
    // Index 1 is the default until ON INDEX names another. This has to run before the clauses are
    // read, or it would overwrite the number they chose.
    set_u8(code_at(ref), key_ref::index_number, 1);
    set_u16(code_at(ref), key_ref::flags, u16_at(code_at(ref), key_ref::flags) | key_ref::key_initialised);
}

// Reads one expression per part of the chosen index, in index order, and stops early at a clause
// or statement word. Fewer values than parts make a partial key. A result of 0 lets the caller
// read on even after an error message; -1 means the rest of the statement is gone and the caller
// must return.
int compile_key_is(key_clauses& k)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    // A second KEY clause is reported but still compiled; its first value then replaces the head
    // of the earlier chain.
    if (has_values(k))
        error_by_number(41);
    optional_is();
    uint8_t* ref = ref_of(k);
    // CURRENT in compile_get can leave the index number at 0. Values need an index to be checked
    // against, so it goes back to 1.
    if (ref[key_ref::index_number] == 0)
        set_u8(ref, key_ref::index_number, 1);
    uint32_t object = object_of(k);
    if (!indexed_or_memory(object))
        error_by_number(50);
    uint32_t key = find_key(object, ref[key_ref::index_number]);
    if (!key) {
        error_by_number(49);
        skip_to_clause();
        return 0;
    }
    std::vector<key_part> parts = parts_of(key);
    size_t given = 0;
    uint32_t last = 0;
    for (const key_part& part : parts) {
        uint32_t t = get_token();
        push_back_token();
        // LAST gets a test of its own so that it ends the values and reaches the clause loop. A
        // name that is no field ends them too.
        if (is_clause_word(t) || is_statement_word(t) || t == w.last ||
            (t == tok_name && !is_field_name(lex.token_text)))
            break;
        uint32_t chain = 0;
        if (compile_chain(chain, false)) {
            error_by_number(49);
            skip_statement();
            return -1;
        }
        bool alpha = !(u16_at(code_at(part.field), op_field::type_word) & tw_numeric);
        const expr_summary& sum = expr().sum;
        // Rejects an expression that is purely of the other kind. One whose summary reports both
        // numeric and alpha passes for either kind of part.
        if ((alpha && sum.numeric() && !sum.alpha()) || (!alpha && sum.alpha() && !sum.numeric())) {
            error_by_number(49);
            skip_statement();
            return -1;
        }
        uint32_t value = alloc_code(key_value::size);
        set_u24(code_at(value), key_value::item, chain);
        // The first value hangs on the key_ref and later ones on the value before them, so the
        // chain keeps the order of the key parts.
        set_u24(code_at(last ? last : k.ref), last ? key_value::next : key_ref::values, value);
        last = value;
        ++given;
        // Overwritten with each value, so it ends up describing the last one; compile_get needs it
        // for LAST with a full key.
        k.last_alpha = alpha;
    }
    // A limit other than 0 comes from an ON INDEX list that named just the leading fields. With an
    // index on A, B, C and ON INDEX A B the limit is 2: two values count as full, one as partial,
    // and three give message 49.
    size_t limit = ref_of(k)[key_ref::key_parts];
    if (limit && given > limit)
        error_by_number(49);
    if (given == parts.size() || (limit && given == limit)) {
        add_flags(k, key_ref::key_full);
    } else if (given == 0) {
        error_by_number(49);
        skip_to_clause();
    } else {
        // Records how many leading parts have values: two values on a three-part index store 2 and
        // set key_partial.
        set_u8(ref_of(k), key_ref::key_parts, unsigned(given));
        add_flags(k, key_ref::key_partial);
    }
    return 0;
}

void compile_on_index(key_clauses& k)
{
    lexer_state& lex = lexer();
    // Values already compiled were checked against the parts of the earlier index, so the index
    // may not change after KEY.
    if (has_values(k))
        error_by_number(89);
    if (get_token() != words().index) {
        error_by_number(0);
        skip_to_clause();
        return;
    }
    // Tells CURRENT in compile_get to leave the index number alone.
    k.on_index = true;
    if (get_token() != tok_number) {
        push_back_token();
        match_index_fields(k);
        return;
    }
    // The number is stored in one byte, hence the range. Comparing with the truncated value turns
    // down fractions such as 2.5, and the range tests come first so that the cast is not reached
    // with a value too big for an int.
    if (lex.value < 0 || lex.value > 255 || lex.value != static_cast<int>(lex.value)) {
        error_by_number(10);
        skip_to_clause();
        return;
    }
    if (find_usable_key(object_of(k), static_cast<int>(lex.value)))
        set_u8(ref_of(k), key_ref::index_number, static_cast<unsigned>(lex.value));
    else
        error_by_number(14);
}

// Finds an index by its fields. An index with exactly the listed fields and directions wins at
// once; otherwise the first one that merely starts with them is used as a partial key, with
// matching directions preferred over differing ones.
void match_index_fields(key_clauses& k)
{
    lexer_state& lex = lexer();
    uint32_t object = object_of(k);
    std::vector<key_part> listed;
    while (true) {
        uint32_t t = get_token();
        if (t != tok_name) {
            if (listed.empty()) {
                error_by_number(14);
                skip_to_clause();
                return;
            }
            push_back_token();
            break;
        }
        if (listed.size() == max_list_fields) {
            error_by_number(14);
            skip_to_clause();
            return;
        }
        std::string name = lex.token_text;
        uint32_t field = field_of_object(name.c_str(), object, false);
        if (!field) {
            error_by_number(14);
            skip_to_clause();
            return;
        }
        bool descending = get_token() == words().desc;
        if (!descending)
            push_back_token();
        listed.push_back({field, descending});
    }
    uint32_t candidate = 0;
    bool candidate_mismatch = false;
    // Example: index 1 is A, B and index 2 is A, B descending, C. For the list A, B descending,
    // index 1 becomes the candidate with a mismatch, then index 2 replaces it because its
    // directions agree. The result is index 2 with key_parts 2.
    for (uint32_t key = u24_at(code_at(object), op_object::first_key); key; key = u24_at(code_at(key), op_key::next)) {
        if (u16_at(code_at(key), op_key::flags) & op_key::flag_db_only)
            break;
        std::vector<key_part> parts = parts_of(key);
        size_t n = 0;
        bool mismatch = false;
        for (; n < parts.size() && n < listed.size() && parts[n].field == listed[n].field; ++n)
            mismatch = mismatch || parts[n].descending != listed[n].descending;
        // A listed field differs from the part at its place, or the index has fewer parts than the
        // list.
        if (n < listed.size())
            continue;
        if (n == parts.size() && !mismatch) {
            // The whole index is meant, so neither key_parts nor key_partial is set, and
            // compile_key_is will expect a value for every part.
            set_u8(ref_of(k), key_ref::index_number, code_at(key)[op_key::index_number]);
            return;
        }
        if (!candidate || (candidate_mismatch && !mismatch)) {
            candidate = key;
            candidate_mismatch = mismatch;
        }
    }
    if (!candidate) {
        error_by_number(14);
        return;
    }
    if (candidate_mismatch)
        comp_warning("Possible confusion over ascending/descending key fields", "");
    // This count becomes the limit that compile_key_is and check_same_diff hold their own lists
    // to. An index with all its parts listed but a direction wrong also ends up here and is marked
    // partial.
    set_u8(ref_of(k), key_ref::key_parts, unsigned(listed.size()));
    add_flags(k, key_ref::key_partial);
    set_u8(ref_of(k), key_ref::index_number, code_at(candidate)[op_key::index_number]);
}

void compile_next_prev(key_clauses& k)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    if (flags_of(k) & modes)
        error_by_number(41);
    // token_code still holds NEXT or PREVIOUS at this point; the get_token below replaces it, so
    // the two lines cannot be swapped.
    add_flags(k, lex.token_code == w.next ? key_ref::key_next : key_ref::key_previous);
    uint32_t t = get_token();
    if (t != w.same && t != w.different) {
        push_back_token();
        return;
    }
    compile_same_diff(k, t == w.same);
}

void compile_same_diff(key_clauses& k, bool same)
{
    lexer_state& lex = lexer();
    add_flags(k, same ? key_ref::key_same : key_ref::key_different);
    uint32_t object = object_of(k);
    if (!indexed_or_memory(object))
        error_by_number(50);
    // Field names are taken until some other token turns up, which is pushed back after the loop
    // for the caller's clause loop.
    while (get_token() == tok_name && is_field_name(lex.token_text)) {
        std::string name = lex.token_text;
        uint32_t field = field_of_object(name.c_str(), object, true);
        if (!field)
            continue;
        // Repeated fields are dropped with a warning, so k.same holds distinct fields.
        // check_same_diff needs that, since it strikes out one entry per key part and stores the
        // size of the list.
        if (k.same.size() >= max_list_fields)
            comp_error("Too many fields specified", name.c_str());
        else if (std::find(k.same.begin(), k.same.end(), field) != k.same.end())
            comp_warning("Field already specified", name.c_str());
        else
            k.same.push_back(field);
    }
    push_back_token();
}

// Waits until all clauses are read because ON INDEX may come after SAME. Without a field list
// there is nothing to check and key_parts stays as it was.
void check_same_diff(key_clauses& k)
{
    if (!(flags_of(k) & (key_ref::key_same | key_ref::key_different)) || k.same.empty())
        return;
    uint32_t key = find_key(object_of(k), ref_of(k)[key_ref::index_number]);
    if (!key) {
        error_by_number(49);
        skip_to_clause();
        return;
    }
    std::vector<uint32_t> left = k.same;
    // The order in the list does not matter, but there may be no gap. On an index A, B, C the list
    // B, A is struck out completely; with A, C the walk stops at B and C is left over as an error.
    for (const key_part& part : parts_of(key)) {
        auto it = std::find(left.begin(), left.end(), part.field);
        if (it == left.end())
            break;
        left.erase(it);
    }
    for (uint32_t field : left)
        comp_error("Only leading key fields allowed for SAME/DIFF", name_of_field(field));
    size_t limit = ref_of(k)[key_ref::key_parts];
    if (limit && limit < k.same.size())
        comp_error("Too many fields specified for SAME/DIFF", "");
    set_u8(ref_of(k), key_ref::key_parts, unsigned(k.same.size()));
}

// The fields come before the object's name, so the entries are chained at once and membership is
// tested at the end, when the object is known.
uint32_t compile_field_list_from(uint32_t target, int at, const char* first_name, uint32_t end_word)
{
    lexer_state& lex = lexer();
    std::vector<std::pair<uint32_t, std::string>> listed;
    uint32_t common = 0;
    std::string name = first_name;
    uint32_t last = 0;
    while (true) {
        uint32_t prefix = 0;
        uint32_t field = get_field(name.c_str(), &prefix);
        if (!field) {
            skip_statement();
            return 0;
        }
        // The first field sets the qualifier the others must share; a list that mixes qualified
        // and unqualified names gets message 132 as well.
        if (listed.empty())
            common = prefix;
        else if (prefix != common)
            error_by_number(132);
        listed.emplace_back(field, name);
        uint32_t entry = alloc_code(field_list_entry::size);
        set_u24(code_at(entry), field_list_entry::field, field);
        set_u16(code_at(entry), field_list_entry::kind, 2);
        set_u24(code_at(last ? last : target), last ? field_list_entry::next : at, entry);
        last = entry;
        if (get_token() != tok_name)
            break;
        name = lex.token_text;
    }
    if (lex.token_code != end_word) {
        error_by_number(0);
        skip_statement();
        return 0;
    }
    uint32_t object = statement_object(get_token());
    if (!object)
        return 0;
    if (common && common != object)
        error_by_number(132);
    for (const auto& [field, field_name] : listed)
        if (!fld_in_object(field, object))
            error_by_number_ctx(119, field_name.c_str());
    return object;
}

void compile_get()
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    accept_token();
    emit_debug_op(w.get);
    uint32_t op = emit_op(op_get);
    key_clauses k;
    k.ref = new_key_ref(op, op_args::data_statement::record);
    uint32_t object = 0;
    bool field_list = false;
    uint32_t t = get_token();
    if (t == w.times_op) {
        if (get_token() != w.from) {
            error_by_number(11);
            skip_statement();
            return;
        }
        object = statement_object(get_token());
    } else if (object_name_token(t) == tok_name) {
        // Copied because the lookahead below moves the lexer on, and the name is needed
        // afterwards.
        std::string name = lex.token_text;
        uint32_t next = get_token();
        push_back_token();
        // One word more decides the form: a second name or FROM makes the first name a field,
        // anything else makes it the object itself.
        if (next == tok_name || next == w.from) {
            field_list = true;
            object = compile_field_list_from(k.ref, key_ref::fields, name.c_str(), w.from);
        } else {
            object = find_or_load_object(name.c_str());
            if (!object)
                skip_statement();
        }
    } else {
        error_by_number(11);
        skip_statement();
        return;
    }
    if (!object)
        return;
    set_u24(ref_of(k), key_ref::object, object);
    init_key_ref(k.ref);
    // The result is kept so that LOOKUP can hand it back to note_object_lock further down.
    int before = note_object_lock(object, 0);
    char type = object_type(object);
    bool no_warning = false;
    while (true) {
        t = get_token();
        if (is_statement_word(t))
            break;
        // NO-WARNING covers just the clause that follows it: the flag is taken over here and
        // cleared for the next round.
        bool quiet = no_warning;
        no_warning = false;
        uint16_t flags = flags_of(k);
        if (t == w.next) {
            if (has_values(k) || (flags & key_ref::key_lookup))
                error_by_number(41);
            compile_next_prev(k);
        } else if (t == w.previous) {
            program_state& ps = program();
            // Reading backwards on an indexed object earns warning 122, except on the current
            // unit's primary object, in up or left arrow code, or after NO-WARNING.
            bool primary = ps.current_unit && u24_at(code_at(ps.current_unit), proc_header::primary_object) == object;
            if (type == 'I' && !quiet && !ps.in_up_left_arrow && !primary)
                warning_by_number(122);
            if (has_values(k) || (flags & key_ref::key_lookup))
                error_by_number(41);
            compile_next_prev(k);
        } else if (t == w.key) {
            // LAST is missing from this test on purpose of the grammar: KEY and LAST may be
            // combined in either order, while the other modes exclude KEY.
            if (flags & (key_ref::key_next | key_ref::key_previous | key_ref::key_first | key_ref::key_current))
                error_by_number(41);
            if (compile_key_is(k) < 0)
                return;
        } else if (t == w.lookup) {
            if ((flags & key_ref::key_lock) || field_list)
                error_by_number(41);
            add_flags(k, key_ref::key_lookup);
            if (type != 'I' && type != 'M')
                error_by_number(50);
            note_object_lock(object, before);
        } else if (t == w.current) {
            if ((flags & modes) || has_values(k))
                error_by_number(41);
            add_flags(k, key_ref::key_current);
            // CURRENT uses index number 0 unless an ON INDEX clause has already picked one.
            if (!k.on_index)
                set_u8(ref_of(k), key_ref::index_number, 0);
        } else if (t == w.first) {
            if ((flags & modes) || has_values(k))
                error_by_number(41);
            add_flags(k, key_ref::key_first);
        } else if (t == w.last) {
            if ((flags & modes) || (flags & key_ref::key_lookup))
                error_by_number(41);
            add_flags(k, key_ref::key_last);
        } else if (t == w.lock) {
            if (flags & key_ref::key_lookup)
                error_by_number(41);
            add_flags(k, key_ref::key_lock);
            add_object_usage(object, usage::read_locked);
            if (type != 'I' && type != 'M' && type != 'S')
                error_by_number(50);
            note_object_lock(object, 1);
        } else if (t == w.on) {
            if (on_clause(op, k))
                break;
        } else if (t == w.no_warning) {
            no_warning = true;
        } else {
            error_by_number(5);
            skip_statement();
            return;
        }
    }
    check_same_diff(k);
    uint16_t flags = flags_of(k);
    // Looks at the finished set of clauses, as the tests inside the loop see just the clauses
    // before their own.
    if (has_values(k) && (flags & (key_ref::key_next | key_ref::key_previous | key_ref::key_first | key_ref::key_current)))
        error_by_number(41);
    else if ((flags & (key_ref::key_first | key_ref::key_last)) && (flags & (key_ref::key_next | key_ref::key_previous)))
        error_by_number(41);
    if (!(flags & modes) && !has_values(k) && type != 'I' && type != 'M')
        add_flags(k, key_ref::key_next);
    if ((flags & key_ref::key_last) && (flags & key_ref::key_full) && !k.last_alpha)
        comp_error("Cannot specify full key unless last field is alpha", "");
    uint32_t first_key = u24_at(code_at(object), op_object::first_key);
    if ((flags & key_ref::key_lookup) && first_key) {
        uint32_t entry = alloc_code(field_list_entry::size);
        // LOOKUP gets a field list of one entry, the first part of the object's first index,
        // whichever index ON INDEX selected.
        set_u24(code_at(entry), field_list_entry::field,
                u24_at(code_at(u24_at(code_at(first_key), op_key::first_part)), op_key_field::field));
        set_u24(ref_of(k), key_ref::fields, entry);
    }
}

void compile_position()
{
    const word_codes& w = words();
    accept_token();
    emit_debug_op(w.position);
    uint32_t op = emit_op(op_position);
    key_clauses k;
    k.ref = new_key_ref(op, op_args::one_record::record);
    uint32_t t = get_token();
    bool after = t == w.after, before = t == w.before;
    if (after || before) {
        accept_token();
        t = get_token();
    }
    uint32_t object = statement_object(t);
    if (!object)
        return;
    set_u24(ref_of(k), key_ref::object, object);
    init_key_ref(k.ref);
    note_object_lock(object, 0);
    // FIRST and LAST are kept in locals because the flag word is rebuilt from scratch after the
    // loop.
    bool first = false, last = false, no_warning = false;
    while (true) {
        t = get_token();
        if (is_statement_word(t))
            break;
        bool quiet = no_warning;
        no_warning = false;
        if (t == w.key) {
            if (first || last)
                error_by_number(41);
            if (compile_key_is(k) < 0)
                return;
        } else if (t == w.on) {
            // Goes straight to the index clause, so ON ERROR is not accepted here as it is in GET
            // and SERIAL.
            compile_on_index(k);
        } else if (t == w.first || t == w.last) {
            if (first || last || has_values(k) || after || before)
                error_by_number(41);
            if (t == w.last && object_type(object) == 'I' && !quiet)
                warning_by_number(122);
            (t == w.first ? first : last) = true;
        } else if (t == w.no_warning) {
            no_warning = true;
        } else {
            error_by_number(5);
            skip_statement();
            return;
        }
    }
    check_same_diff(k);
    // Of the flags the clauses set, key_partial alone survives; key_full, for one, is dropped.
    uint16_t flags = uint16_t((flags_of(k) & key_ref::key_partial) | key_ref::key_initialised);
    if (first) {
        flags |= key_ref::key_first;
    } else if (last) {
        flags |= key_ref::key_last;
    } else {
        if (!indexed_or_memory(object))
            error_by_number(50);
        flags |= after ? key_ref::key_after : key_ref::key_next;
    }
    set_u16(ref_of(k), key_ref::flags, flags);
}

void compile_serial()
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    accept_token();
    emit_debug_op(w.serial);
    uint32_t op = emit_op(op_serial);
    uint32_t block = alloc_code(serial_block::size);
    set_u24(code_at(op), op_args::data_statement::record, block);
    key_clauses k;
    // The op points at the serial_block and that block at the key_ref, one step more than in GET.
    k.ref = new_key_ref(block, serial_block::key);
    uint32_t object = statement_object(get_token());
    if (!object)
        return;
    set_u24(ref_of(k), key_ref::object, object);
    if (!indexed_or_memory(object))
        error_by_number(50);
    if (get_token() != tok_name) {
        error_by_number(13);
        skip_statement();
        return;
    }
    std::string name = lex.token_text;
    uint32_t field = field_of_object(name.c_str(), object, true);
    if (!field) {
        skip_statement();
        return;
    }
    set_u24(code_at(block), serial_block::field, field);
    if (!(u16_at(code_at(field), op_field::type_word) & tw_numeric))
        error_by_number_ctx(86, name.c_str());
    set_u24(code_at(block), serial_block::subscript,
            check_subscript(compile_subscript(), u16_at(code_at(field), op_field::occurs)));
    init_key_ref(k.ref);
    note_object_lock(object, 0);
    while (true) {
        uint32_t t = get_token();
        if (is_statement_word(t))
            break;
        if (t == w.key) {
            if (compile_key_is(k) < 0)
                return;
        } else if (t == w.on) {
            if (on_clause(op, k))
                break;
        } else {
            error_by_number(5);
            skip_statement();
            return;
        }
    }
    check_same_diff(k);
    // No clause asks for these: SERIAL sets lookup and lock itself and records the object as both
    // read locked and updated.
    add_flags(k, key_ref::key_lookup | key_ref::key_lock);
    add_object_usage(object, usage::read_locked | usage::updated);
}

}  // namespace quo
