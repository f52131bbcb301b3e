// The FROM list of a select (objects, optional objects and their join
// groups, ON INDEX, ON join conditions), and after the clause the binding
// of every field entry to the object that supplies it.
#include <cstring>
#include <string>

#include "compiler/diagnostics.h"
#include "compiler/keys.h"
#include "compiler/lexer.h"
#include "compiler/locks.h"
#include "compiler/objects.h"
#include "compiler/select.h"
#include "compiler/select_internal.h"
#include "compiler/state.h"
#include "compiler/words.h"

namespace quo::selc {

namespace {

// The fields of an object's record, in record order (the row identity of
// the relational method left out).
template <typename Fn>
void for_each_object_field(uint32_t object, Fn fn)
{
    // A FROM entry whose table could not be resolved holds object 0 and yields no fields.
    if (!object)
        return;
    for (uint32_t l = u24_at(code_at(object), op_object::first_field); l;
         l = u24_at(code_at(l), op_obj_field::next_of_object))
        if (uint32_t field = u24_at(code_at(l), op_obj_field::field))
            fn(field);
}

// The ring is linked one way, so the predecessor is found by going all the way round; a ring of
// one gives the entry itself.
uint32_t ring_predecessor(uint32_t entry)
{
    uint32_t p = entry;
    while (ring_next(p) != entry)
        p = ring_next(p);
    return p;
}

void append_entry(uint32_t def, uint32_t entry)
{
    // A moved entry still carries its old successor, which would tie the end of the list back into
    // its middle.
    set_u24(code_at(entry), sel_field::next, 0);
    uint32_t last = 0;
    for (uint32_t e = first_entry(def); e; e = next_entry(e))
        last = e;
    set_u24(code_at(last ? last : def), last ? sel_field::next : select_def::first_field, entry);
}

void unlink_entry(uint32_t def, uint32_t entry)
{
    uint32_t prev = 0;
    for (uint32_t e = first_entry(def); e; prev = e, e = next_entry(e)) {
        if (e != entry)
            continue;
        // Removing the head changes first_field in the select_def. The entry keeps its own next
        // link, which append_entry clears.
        set_u24(code_at(prev ? prev : def), prev ? sel_field::next : select_def::first_field, next_entry(e));
        return;
    }
}

// A new unbound entry of a field, selected, at the end of the list.
uint32_t new_selected_entry(uint32_t def, uint32_t field)
{
    // Unlike entry_of_field, this makes an entry without searching for an existing one, so callers
    // look first. The binding is left to the second pass of finish_select_fields.
    uint32_t entry = alloc_code(sel_field::size);
    uint8_t* r = code_at(entry);
    set_u24(r, sel_field::field, field);
    uint16_t number = u16_at(code_at(def), select_def::field_count);
    set_u16(r, sel_field::item_number, number);
    set_u16(code_at(def), select_def::field_count, number + 1);
    set_u24(r, sel_field::ring_next, entry);
    set_u16(r, sel_field::flags, sel_field::flag_made | sel_field::flag_selected);
    append_entry(def, entry);
    return entry;
}

// One side of an ON pair: the entry of [object.]field; its object prefix
// (0 none) in *object.
uint32_t join_side(uint32_t& object)
{
    lexer_state& lex = lexer();
    char name[200];
    copy_cut(name, sizeof name, lex.token_text);
    join_qualified_name(name, sizeof name);
    std::string prefix, part;
    split_prefix(name, prefix, part);
    uint32_t from = 0;
    // Two zeros to keep apart: object 0 with a valid entry means the side had no prefix, while a
    // returned 0 means the side failed.
    object = 0;
    if (!prefix.empty()) {
        from = find_from_object(prefix.c_str(), false);
        object = from ? object_of(from) : 0;
        if (!object)
            return 0;
    }
    return add_field(from, part.c_str());
}

// field = field: the two entries go into one join ring.
bool compile_join_pair()
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    uint32_t left_object = 0, right_object = 0;
    uint32_t left = join_side(left_object);
    if (!left) {
        skip_statement();
        return false;
    }
    // The second get_token runs only if the first delivered "=", so on success the current token
    // is the name that join_side reads next.
    if (get_token() != w.equals || get_token() != tok_name) {
        error_by_number(0);
        skip_statement();
        return false;
    }
    uint32_t right = join_side(right_object);
    if (!right) {
        skip_statement();
        return false;
    }
    // The object checks apply only to sides with a prefix; an unprefixed side has no object yet
    // and is bound after the clause.
    if (left_object && right_object && left_object == right_object)
        comp_error("JOIN objects are the same", lex.token_text);
    uint32_t lf = field_of(left), rf = field_of(right);
    if (is_numeric_field(lf) != is_numeric_field(rf))
        error_by_number(104);
    if (left_object && !fld_in_object(lf, left_object))
        comp_error("Column not in table", field_name(lf));
    if (right_object && !fld_in_object(rf, right_object))
        comp_error("Column not in table", field_name(rf));
    // Splicing two members of one ring would break it in two. With A = B AND B = C AND A = C the
    // third pair finds A and C already joined and changes nothing.
    if (!same_ring(left, right)) {
        splice_ring(left, right);
        diag_line("%s JOIN TO %s", field_name(lf), field_name(rf));
    }
    return true;
}

// ON (condition) | ON field = field, each [AND condition].
void compile_join_on()
{
    const word_codes& w = words();
    // Calls itself for the inside of parentheses and again after each AND, so ON (A = B) AND (C =
    // D) and ON (A = B AND C = D) both work. All pairs are joined by AND; no other connective is
    // read.
    uint32_t t = get_token();
    if (t == w.lparen) {
        compile_join_on();
        if (get_token() != w.rparen) {
            error_by_number(22);
            push_back_token();
            return;
        }
    } else if (t != tok_name) {
        error_by_number(0);
        skip_statement();
        return;
    } else if (!compile_join_pair()) {
        return;
    }
    if (get_token() == w.and_)
        compile_join_on();
    else
        push_back_token();
}

// ON INDEX n | ON INDEX field ... of one FROM object.
void compile_from_index(uint32_t from)
{
    uint32_t object = object_of(from);
    key_clauses k;
    // A key_ref is made just so that compile_on_index can work on it; what the select keeps is the
    // one index number byte copied into the FROM entry.
    k.ref = alloc_code(key_ref::size);
    set_u24(code_at(k.ref), key_ref::object, object);
    init_key_ref(k.ref);
    compile_on_index(k);
    code_at(from)[sel_object::index_number] = code_at(k.ref)[key_ref::index_number];
    add_select_flags(sc().current, select_def::flag_on_index);
}

// Returns false when the list ended on an error (the statement skipped).
bool compile_from_list(uint16_t group, uint16_t enclosing)
{
    // Reads objects until a word that ends the list. Plain objects get the join group passed in as
    // group, with enclosing as its parent; an optional object opens a group of its own beneath it.
    const word_codes& w = words();
    lexer_state& lex = lexer();
    uint32_t def = sc().current;
    while (true) {
        uint32_t t = get_token();
        if (t == w.comma)
            continue;
        // OPTIONAL, LEFT and RIGHT introduce another object and so must not end the list. A
        // closing bracket is put back for the call that read the opening one.
        if (((is_clause_word(t) || is_statement_word(t)) && t != w.optional && t != w.left && t != w.right) ||
            t == w.rparen || t == w.rbrace) {
            push_back_token();
            return true;
        }
        bool optional = false;
        if (t == w.outer || t == w.optional) {
            optional = true;
            t = get_token();
        } else if (t == w.left) {
            if (get_token() != w.outer || get_token() != w.join) {
                error_by_number(0);
                skip_statement();
                return false;
            }
            optional = true;
            t = get_token();
        } else if (t == w.inner) {
            if (get_token() != w.join) {
                error_by_number(0);
                skip_statement();
                return false;
            }
            t = get_token();
        } else if (t == w.right) {
            error_by_number(137);
            skip_statement();
            return false;
        }
        uint16_t item_group = group, item_enclosing = enclosing;
        if (optional) {
            // In FROM A OPTIONAL B OPTIONAL C, A is in group 1 with parent 0, B in group 2 and C
            // in group 3, both with parent 1.
            item_group = ++sc().join_groups;
            item_enclosing = group;
        }
        if (t == w.lparen || t == w.lbrace) {
            bool brace = t == w.lbrace;
            if (brace && get_token() != w.oj) {
                error_by_number(0);
                return false;
            }
            // After OPTIONAL the counter holds the group just opened, so in A OPTIONAL (B C) both
            // B and C get group 2 with parent 1. The nested call leaves the closing bracket to be
            // checked here.
            if (!compile_from_list(sc().join_groups, group))
                return false;
            if (get_token() != (brace ? w.rbrace : w.rparen)) {
                error_by_number(0);
                return false;
            }
            continue;
        }
        if (t != tok_name) {
            error_by_number(11);
            skip_statement();
            return false;
        }
        // The name is copied because reading a possible alias replaces the lexer's token text.
        char name[31];
        copy_cut(name, sizeof name, lex.token_text);
        uint32_t from = 0;
        std::string alias = compiler().sql_mode ? sql_name_after(11) : std::string();
        if (!alias.empty()) {
            // The entry belongs to the alias object and not to the table, which lets one table
            // stand in FROM under several aliases.
            from = from_entry_of(sql_hooks().define_object_alias(name, alias.c_str()));
        } else {
            from = find_from_object(name, false);
        }
        uint8_t* r = code_at(from);
        uint16_t flags = u16_at(r, sel_object::flags);
        // The entry may already exist from a prefix in the SELECT list. The number is given when
        // FROM first names the object, so numbers follow FROM order and a repeated name is not
        // counted twice.
        if (!(flags & sel_object::flag_in_from)) {
            uint16_t number = u16_at(code_at(def), select_def::object_count);
            set_u16(r, sel_object::number, number);
            set_u16(code_at(def), select_def::object_count, number + 1);
        }
        flags |= sel_object::flag_in_from;
        if (optional)
            flags |= sel_object::flag_optional;
        // SELECT * was read before FROM, so its effect is spread here to each object as it is
        // named.
        if (select_flags(def) & select_def::flag_star)
            flags |= sel_object::flag_all_fields;
        set_u16(r, sel_object::flags, flags);
        set_u16(r, sel_object::join_group, item_group);
        set_u16(r, sel_object::parent_group, item_enclosing);
        if ((flags & sel_object::flag_all_fields) && object_of(from))
            loadfields(object_of(from), true);
        // Several ON clauses may follow one object. The token after ON is only peeked at to tell
        // INDEX from a join condition, as both compilers read it again.
        while (true) {
            if (get_token() != w.on) {
                push_back_token();
                break;
            }
            t = get_token();
            push_back_token();
            if (t == w.index) {
                if (object_of(from))
                    compile_from_index(from);
            } else {
                compile_join_on();
            }
        }
    }
}

}  // namespace

// Resolves the name and returns its entry in the current select, making one if needed. Even a name
// that resolves to object 0 gets an entry, so join_side looks at the object to detect failure.
uint32_t find_from_object(const char* name, bool look_outward)
{
    (void)look_outward;  // no select encloses another
    bool sql = compiler().sql_mode;
    return from_entry_of(sql ? sql_hooks().find_or_add_object(name) : find_or_load_object(name));
}

uint32_t from_entry_of(uint32_t object)
{
    uint32_t def = sc().current;
    uint32_t last = 0;
    for (uint32_t f = first_from(def); f; f = next_from(f)) {
        // Object 0 never matches, so each unresolved name gets a separate entry.
        if (object && object_of(f) == object)
            return f;
        last = f;
    }
    uint32_t from = alloc_code(sel_object::size);
    set_u24(code_at(from), sel_object::object, object);
    set_u24(code_at(last ? last : def), last ? sel_object::next : select_def::first_object, from);
    // Reached only when an entry is created, so an object is noted once per select however often
    // it is named.
    if (object && !compiler().sql_mode)
        note_object_lock(object, 0);
    return from;
}

void compile_from()
{
    // Groups count from 1, which leaves 0 to mean that the outermost group has no parent.
    sc().join_groups = 1;
    compile_from_list(1, 0);
}

bool same_ring(uint32_t a, uint32_t b)
{
    // The test comes before the step, so an entry is in the same ring as itself and a ring of one
    // ends after one round.
    uint32_t m = a;
    do {
        if (m == b)
            return true;
        m = ring_next(m);
    } while (m != a);
    return false;
}

// Merges two separate rings: a, x and b, y become a, b, y, x. The entries must not share a ring,
// which callers check with same_ring.
void splice_ring(uint32_t a, uint32_t b)
{
    uint32_t b_last = ring_predecessor(b);
    // Read before the link of a changes, or the rest of its ring would be lost.
    uint32_t after_a = ring_next(a);
    set_u24(code_at(a), sel_field::ring_next, b);
    set_u24(code_at(b_last), sel_field::ring_next, after_a);
}

// Works in two passes, and their order matters. The first selects or creates entries for objects
// that deliver all fields; the second binds every unbound entry, including those just created, and
// turns fields held by several objects into joins. quiet silences only the host field warning.
void finish_select_fields(bool union_mode, bool quiet)
{
    uint32_t def = sc().current;
    bool star = (select_flags(def) & select_def::flag_star) != 0;
    for (uint32_t from = first_from(def); from; from = next_from(from)) {
        uint32_t object = object_of(from);
        if (!(from_flags(from) & sel_object::flag_in_from))
            comp_error("Referenced object not in FROM list", object ? object_name(object) : "");
        if (!(from_flags(from) & sel_object::flag_all_fields))
            continue;
        bool nfj = no_field_joins(object);
        for_each_object_field(object, [&](uint32_t field) {
            uint32_t found = 0;
            // An existing entry serves if it is bound to this object, or unbound while the object
            // takes part in field joins and may still claim it.
            for (uint32_t e = first_entry(def); e && !found; e = next_entry(e))
                if (field_of(e) == field && !host_or_computed(e) &&
                    (bound_to(e) == from || (!bound_to(e) && !nfj)))
                    found = e;
            if (found) {
                add_flags(found, sel_field::flag_selected);
                // In union mode the entry moves to the end, so that the fields of whole records
                // line up in record order. Without a successor it is already there.
                if (union_mode && next_entry(found)) {
                    unlink_entry(def, found);
                    append_entry(def, found);
                }
                return;
            }
            if (union_mode) {
                new_selected_entry(def, field);
                return;
            }
            // Outside union mode a whole record needs no entry per field. One is made under SELECT
            // * only when another joining object holds the same field, as the second pass needs an
            // entry to build the join on.
            if (!star || nfj)
                return;
            for (uint32_t other = first_from(def); other; other = next_from(other))
                if (other != from && !no_field_joins(object_of(other)) && fld_in_object(field, object_of(other))) {
                    new_selected_entry(def, field);
                    return;
                }
        });
    }
    for (uint32_t e = first_entry(def); e; e = next_entry(e)) {
        if (host_or_computed(e) || bound_to(e))
            continue;
        uint32_t field = field_of(e);
        bool claimed = false;
        for (uint32_t from = first_from(def); from; from = next_from(from)) {
            uint32_t object = object_of(from);
            if (!object || no_field_joins(object) || !fld_in_object(field, object))
                continue;
            // The first object in FROM order that holds the field supplies it.
            if (!claimed) {
                set_u24(code_at(e), sel_field::object, from);
                claimed = true;
                continue;
            }
            // A further object holding the field: joined to the first on it.
            uint32_t copy = alloc_code(sel_field::size);
            std::memcpy(code_at(copy), code_at(e), sel_field::size);
            uint8_t* c = code_at(copy);
            uint16_t number = u16_at(code_at(def), select_def::field_count);
            set_u16(c, sel_field::item_number, number);
            set_u16(code_at(def), select_def::field_count, number + 1);
            set_u24(c, sel_field::object, from);
            set_u16(c, sel_field::flags, flags_of(e) | sel_field::flag_copy);
            // The copy goes in right after the entry, so a ring formed by ON stays whole. For a
            // field in A, B and C the ring runs from A's entry to the copy for C, then the copy
            // for B, and back.
            set_u24(c, sel_field::ring_next, ring_next(e));
            set_u24(code_at(e), sel_field::ring_next, copy);
            // Copies go to the head of the list, behind the loop, so they are not visited in this
            // pass.
            set_u24(c, sel_field::next, first_entry(def));
            set_u24(code_at(def), select_def::first_field, copy);
        }
        if (!claimed) {
            // No FROM object holds the field, so it becomes a host field even without a colon. The
            // warning is limited to fields whose dict_id is not negative.
            add_flags(e, sel_field::flag_host);
            if (!quiet && s16_at(code_at(field), op_field::dict_id) >= 0)
                comp_warning("Host fields should have a colon (:) prefix", field_name(field));
        }
    }
}

// Lists the fields an object has to supply, in entry order. It goes by the bindings, so
// finish_select_fields must have run. An object that delivers its whole record gets no list.
void build_object_fields(uint32_t from)
{
    if (from_flags(from) & sel_object::flag_all_fields)
        return;
    uint32_t def = sc().current;
    uint32_t last = 0;
    for (uint32_t e = first_entry(def); e; e = next_entry(e)) {
        if (host_or_computed(e) || bound_to(e) != from)
            continue;
        uint32_t link = alloc_code(sel_obj_field::size);
        set_u24(code_at(link), sel_obj_field::field, field_of(e));
        // 2 marks a field that is part of the result, 0 one that is only used elsewhere in the
        // select.
        set_u16(code_at(link), sel_obj_field::selected, (flags_of(e) & sel_field::flag_selected) ? 2 : 0);
        set_u24(code_at(last ? last : from), last ? sel_obj_field::next : sel_object::first_field, link);
        last = link;
    }
}

}  // namespace quo::selc
