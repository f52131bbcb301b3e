// The query compiler: statements and clauses into query blocks, with the
// dictionary side (objects, fields, keys, automatic joins) and the
// expression compiler's hooks for field references, aggregates, whole-field
// arguments, sub-queries and INPUT values.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/builtins.h"
#include "base/login.h"
#include "base/optable/access.h"
#include "base/optable/records.h"
#include "base/values/storage.h"
#include "base/verbs.h"
#include "base/textwin/screen.h"
#include "compiler/diagnostics.h"
#include "engine/builtins/dispatch.h"
#include "compiler/expr.h"
#include "compiler/fields.h"
#include "compiler/functions.h"
#include "compiler/lexer.h"
#include "compiler/object_defs.h"
#include "compiler/objects.h"
#include "compiler/words.h"
#include "data/dictionary.h"
#include "query/permissions.h"
#include "query/sql_keywords.h"
#include "query/sql_message_numbers.h"
#include "query/sql_state.h"
#include "query/work_compile.h"

namespace quo {

namespace {

const word_codes& w() { return words(); }

int sql_error(int number, const char* context = "")
{
    return comp_error(smsg(number), context);
}

// A closing parenthesis ends a list as well, because a GROUP BY may be the last clause of a
// sub-query and the parenthesis after it belongs to the enclosing expression.
bool ends_list(uint32_t t)
{
    return t == tok_eof || t == w().rparen || is_clause_word(t) || is_statement_word(t);
}

void copy_name(char* to, const char* from)
{
    // A name longer than sql_name_size - 1 is cut, and the terminator is written in either case,
    // so the target must hold sql_name_size bytes.
    const size_t n = strnlen(from, sql_name_size - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

// Only the first 30 characters count, and case matters. Two names that differ from the 31st
// character on are the same name to the lookups here.
bool same_name(const char* a, const char* b) { return std::strncmp(a, b, 30) == 0; }

// Dictionary columns read here.
struct field_columns {
    // Each member is the place of that column in a dictionary field row, as a byte offset from the
    // row's start. The order must stay that of the initializer in fcols(), which fills them by
    // position.
    int name, id, size, desc, type, occurs, sec;
};
const field_columns& fcols()
{
    // The offsets are looked up once, at the first call, and kept for the rest of the run.
    static const field_columns c{dict_column(dict_field_table, "fld_name"), dict_column(dict_field_table, "fld_id"),
                                 dict_column(dict_field_table, "fld_size"), dict_column(dict_field_table, "fld_desc"),
                                 dict_column(dict_field_table, "fld_type"), dict_column(dict_field_table, "fld_occurs"),
                                 dict_column(dict_field_table, "fld_sec")};
    return c;
}

std::vector<uint8_t> dict_row(dict_table table)
{
    // The row starts zeroed, as callers fill in just the key columns they search by. It has 120
    // bytes even where the record size is smaller: find_field_row writes its name into the row
    // before it tests whether a dictionary is open.
    return std::vector<uint8_t>(std::max<size_t>(size_t(dict_record_size(table)), 120), 0);
}

// ---- objects ------------------------------------------------------------

sql_query* new_block(sql_query* parent)
{
    auto* q = bss_new<sql_query>();
    q->parent = parent;
    q->h_flags = qryf::no_row_yet;
    return q;
}

// The tool's run-time definitions of its objects (compiler/object_defs.h).
const uint8_t* defs_at(uint32_t offset) { return object_defs_code() + offset; }
const char* defs_text(uint32_t offset) { return reinterpret_cast<const char*>(defs_at(offset)); }
// Definitions link to one another by offset, not by pointer, and a 24-bit link of 0 ends a chain
// or means none. Test the offset before turning it into an address, as defs_at(0) is still a
// valid-looking pointer to the start of the code.
const uint8_t* def_rec(uint32_t def) { return defs_at(def); }

// Takes the object's fields, keys and record from its run-time definition.
void fill_from_definition(sql_object* o, uint32_t def)
{
    o->definition = def;
    const uint8_t* d = def_rec(def);
    o->type = static_cast<char>(d[op_object::file_type]);
    o->version = static_cast<char>(d[op_object::version_char]);
    o->subtype = static_cast<char>(d[op_object::separator]);
    o->reclen = static_cast<int16_t>(u16_at(d, op_object::record_size));
    o->dict_index = s16_at(d, op_object::dict_index);
    
    // Type E is treated as a whole record without being selected as one: bind_block makes entries
    // for the fields of its record but adds them to the output only for SELECT * or all_selected,
    // and place_field leaves them off the object's own field chain.
    if (o->type == 'E')
        o->o_flags |= objf_sql::whole_record;
}

sql_object* find_object(sql_query* q, const char* alias)
{
    for (sql_object* o = q->h_objects; o; o = o->o_next)
        if (same_name(o->o_name, alias))
            return o;
    return nullptr;
}

// Finds or makes an object entry of the block: a declaration when a
// dictionary object name is given, else a reference.
sql_object* sql_find_object(sql_query* q, const char* alias, const char* object_name, bool search_enclosing)
{
    // The select list is compiled before FROM, so a prefix is met before its object is declared.
    // In "select c.name from c = customer" the prefix makes an undeclared entry c, and FROM later
    // completes that same entry. Fields that already point to it thus stay right.
    if (sql_object* o = find_object(q, alias)) {
        if (!object_name)
            return o;
        // A second declaration of an alias is an error, but the first entry is returned so that
        // FROM can be read on for further errors. The error count then keeps the statement from
        // being bound.
        if (!(o->o_flags & objf_sql::undeclared)) {
            sql_error(SQL_MULTIPLY_DEFINED, alias);
            return o;
        }
    } else if (!object_name && search_enclosing) {
        // The nearest enclosing block wins. Its object is copied into this block, so that the
        // block's own fields can hang on an entry of their own, marked as belonging outside.
        for (sql_query* p = q->parent; p; p = p->parent)
            if (sql_object* outer = find_object(p, alias)) {
                auto* copy = bss_new<sql_object>();
                *copy = *outer;
                // The copy must start its own chain of placed fields. With the outer pointer left
                // in, place_field would link this block's fields in front of the outer block's.
                copy->fields = nullptr;
                copy->o_flags |= objf_sql::outer_copy;
                copy->o_next = q->h_objects;
                q->h_objects = copy;
                // The block now depends on a row of an enclosing block, which this flag records.
                q->h_flags |= qryf::correlated;
                return copy;
            }
    }
    // What is found here is an undeclared entry waiting for its declaration. With nothing found, a
    // new entry is put at the head of the list, so the list order is not the FROM order;
    // bind_block sorts by from_pos.
    sql_object* o = find_object(q, alias);
    if (!o) {
        o = bss_new<sql_object>();
        copy_name(o->o_name, alias);
        o->o_next = q->h_objects;
        q->h_objects = o;
    }
    if (!object_name) {
        // The mark stays until a declaration clears it. One that is left when the block is bound
        // means a prefix that FROM does not name, and bind_block reports it.
        o->o_flags |= objf_sql::undeclared;
        return o;
    }
    o->o_flags &= static_cast<uint16_t>(~objf_sql::undeclared);
    copy_name(o->dict_name, object_name);
    // The dictionary must have the object, and the operator may use it.
    uint32_t def = build_object_def(object_name, alias);
    // An unknown object is an ordinary error of the statement, giving null after the rest is
    // skipped. A definition that cannot be built for another reason ends the run through sql_exit,
    // after the compiler's own message.
    if (!def) {
        if (object_def_fault() == dict_fault::not_found) {
            set_current_name(object_name);
            error_by_number(15);
            skip_statement();
            return nullptr;
        }
        sql_state& s = sql();
        show_message_fmt("%s: %s '%s'", s.program_name.c_str(), smsg(SQL_NO_DEFINITION), object_name);
        // What the dictionary gets wrong, in the compiler's words.
        if (!object_def_message().empty())
            show_message_fmt("%s", object_def_message().c_str());
        sql_exit(-1);
    }
    // Any result but 0 refuses the object. The caller gets null and must not use the entry, whose
    // definition has not been filled in yet.
    if (check_query_permission(object_name) != 0) {
        error_by_number(133);
        return nullptr;
    }
    // The operator's level must reach the object's.
    {
        // The row serves twice: its name column is the search key, and after a hit obj_sec is read
        // from the same buffer. A level equal to the object's is enough. A lower one counts an
        // error but still lets the entry be filled, so that the remaining text can be compiled.
        std::vector<uint8_t> row = dict_row(dict_object_table);
        const int name_at = dict_column(dict_object_table, "obj_name");
        std::memcpy(row.data() + name_at, object_name, strnlen(object_name, 30));
        if (find_dict_object(-1, row.data(), 1) >= 0 &&
            s16_at(row.data(), dict_column(dict_object_table, "obj_sec")) > login().security_level)
            sql_error(SQL_OBJECT_SECURITY, object_name);
    }
    // This must come before any field is placed, since place_field walks o->definition.
    fill_from_definition(o, def);
    // A record length must be 1 to 4096. The definition holds it unsigned and reclen is signed, so
    // 40000 arrives as -25536 and is caught by the first test. The length is then set to 0 and the
    // entry is still returned.
    if (o->reclen <= 0 || o->reclen > 4096) {
        error_by_number(18);
        o->reclen = 0;
    }
    return o;
}

// ---- fields -------------------------------------------------------------

// The dictionary's field row of a name (any open dictionary); its index.
int find_field_row(const char* name, std::vector<uint8_t>& row)
{
    // The row is built afresh even when the result is -1, so a caller must test the index before
    // it reads any column.
    row = dict_row(dict_field_table);
    std::string n(name, strnlen(name, 30));
    std::memcpy(row.data() + fcols().name, n.data(), n.size());
    if (dictionaries().count == 0)
        return -1;
    return find_dict_field(-1, row.data(), 1);
}

sql_field* sql_new_field(sql_query* q, sql_object* object, const char* name, bool new_calculated)
{
    // References to one field share one entry. The same name under two different objects (a.id and
    // b.id) gives two entries, because the loop passes over an entry of another object. The name
    // once with a prefix and once without is refused with diagnostic 90, as it could mean one
    // field or two.
    for (sql_field* f = q->h_fields; f; f = f->f_next) {
        if (!same_name(f->f_name, name))
            continue;
        // A computed column's name must be new to the block, also against plain dictionary fields
        // mentioned before it.
        if (new_calculated) {
            error_by_number(40);
            return nullptr;
        }
        if (f->object == object)
            return f;
        // A computed column belongs to no object, so a prefix before its name is an error.
        if (object && (f->f_flags & fldf::computed)) {
            sql_error(SQL_CALC_IN_OBJECTS, name);
            return nullptr;
        }
        if (!f->object || !object) {
            error_by_number(90);
            return nullptr;
        }
    }
    auto* f = bss_new<sql_field>();
    copy_name(f->f_name, name);
    f->object = object;
    // f_join starts as a ring of one. bind_block inserts the joined copies of the field into this
    // ring, and the other places that make a field entry set it the same way.
    f->f_join = f;
    if (!new_calculated) {
        std::vector<uint8_t> row;
        int index = find_field_row(name, row);
        if (index < 0) {
            set_current_name(name);
            error_by_number(16);
            // An unknown name still gets an entry, so that the expression can be compiled on.
            // Marked computed, it is passed over when bind_block looks for fields to place.
            f->f_flags |= fldf::computed;
        } else {
            const field_columns& c = fcols();
            f->dict_index = static_cast<int16_t>(index);
            // A dictionary value of 0 or less counts as one element. The array tests compare with
            // 1 and rely on this.
            f->occurs = std::max<int16_t>(1, s16_at(row.data(), c.occurs));
            f->letter = f->second = static_cast<char>(row[c.type]);
            f->type = u16_at(row.data(), c.desc);
            f->size = static_cast<int16_t>(type_length(f->type));
            f->dict_number = static_cast<int16_t>(u16_at(row.data(), c.id));
            if (s16_at(row.data(), c.sec) > login().security_level)
                sql_error(SQL_FIELD_SECURITY, name);
        }
    } else {
        f->f_flags |= fldf::computed;
    }
    // The mark tells a value that comes from an enclosing block's row from one of this block's own
    // objects.
    if (object && (object->o_flags & objf_sql::outer_copy))
        f->f_flags |= fldf::outer_ref;
    // New entries go to the head, so h_fields runs from the newest to the oldest. bind_block turns
    // the order round before it places them.
    f->f_next = q->h_fields;
    q->h_fields = f;
    return f;
}

// The op_obj_field of a name in a run-time definition, 0 when none.
uint32_t definition_link(uint32_t def, const char* name)
{
    // The chain holds link records, each pointing to its field record, which in turn points to the
    // name. A link without a field is passed over. The link is what gets returned, because the
    // offset in the record is stored there and not in the field.
    for (uint32_t link = u24_at(def_rec(def), op_object::first_field); link;
         link = u24_at(defs_at(link), op_obj_field::next_of_object)) {
        uint32_t field = u24_at(defs_at(link), op_obj_field::field);
        if (field && same_name(defs_text(u24_at(defs_at(field), op_field::name)), name))
            return link;
    }
    return 0;
}

// Places a field in its object's record: its offset from the definition.
bool place_field(sql_field* f, sql_object* o)
{
    // A false without a message means the object has no such field, and the caller decides what to
    // report. A mismatch has already given diagnostic 32.
    uint32_t link = definition_link(o->definition, f->f_name);
    if (!link)
        return false;
    const uint8_t* fr = defs_at(u24_at(defs_at(link), op_obj_field::field));
    // A field read from the dictionary must agree with the run-time definition in type word and
    // number of elements. The expression has already been compiled with the dictionary's type, so
    // a different one could not be put in its place here. A count of 0 in the definition compares
    // as 1.
    if (f->dict_index >= 0 && (u16_at(fr, op_field::type_word) != f->type ||
                               std::max<int>(1, u16_at(fr, op_field::occurs)) != f->occurs)) {
        error_by_number(32);
        return false;
    }
    f->type = u16_at(fr, op_field::type_word);
    f->size = static_cast<int16_t>(u16_at(fr, op_field::element_size));
    f->occurs = static_cast<int16_t>(std::max<int>(1, u16_at(fr, op_field::occurs)));
    f->letter = f->second = static_cast<char>(fr[op_field::type_letter]);
    f->rec_offset = static_cast<int16_t>(u16_at(defs_at(link), op_obj_field::offset));
    f->object = o;
    f->placed = true;
    // A whole-record object gets no chain of single fields. The flag must therefore be set before
    // the first field is placed.
    if (!(o->o_flags & objf_sql::whole_record)) {
        f->f_fldobj = o->fields;
        o->fields = f;
    }
    return true;
}

sql_field* field_in_object(sql_query* q, sql_object* o, const char* name)
{
    // The object is compared as a pointer, so a field without a prefix is found only once
    // place_field has given it its object.
    for (sql_field* f = q->h_fields; f; f = f->f_next)
        if (f->object == o && same_name(f->f_name, name))
            return f;
    return nullptr;
}

// The dictionary's documentation of kind 5 for the field, first line, at
// most 79 characters: the column's text in the extraction file.
void fill_doc(sql_field* f)
{
    // A text that is already there is kept. Computed columns have no dictionary number and get
    // none.
    if (f->doc[0] || f->dict_number <= 0 || dictionaries().count == 0)
        return;
    std::vector<uint8_t> row = dict_row(dict_doc_table);
    set_u16(row.data(), dict_column(dict_doc_table, "doc_type"), 5);
    set_u16(row.data(), dict_column(dict_doc_table, "doc_id"), static_cast<uint16_t>(f->dict_number));
    set_u16(row.data(), dict_column(dict_doc_table, "doc_line_no"), 1);
    if (find_dict_doc(-1, row.data(), 1) < 0)
        return;
    const char* line = reinterpret_cast<const char*>(row.data() + dict_column(dict_doc_table, "doc_line"));
    // Trailing blanks are dropped, so a line of blanks leaves the text empty. With its terminator
    // the text can take 80 bytes.
    size_t n = strnlen(line, 79);
    while (n && line[n - 1] == ' ')
        --n;
    std::memcpy(f->doc, line, n);
    f->doc[n] = '\0';
}

void append_selected(sql_query* q, sql_field* f, sql_field** at = nullptr)
{
    // The selected flag must be set before the call, or the column gets no documentation text.
    // Hidden columns are appended without the flag and so get none.
    if (f->f_flags & fldf::selected)
        fill_doc(f);
    // With a link given, the field goes in at that link, in front of what it points to. Without
    // one it goes to the end of the list. A field has a single f_selected link, so one that is
    // already on the list must not be added again; callers ask is_selected first.
    sql_field** p = at ? at : &q->h_selected;
    if (!at)
        while (*p)
            p = &(*p)->f_selected;
    f->f_selected = *p;
    *p = f;
}

// Hidden columns count too, since the list is searched and not the selected flag.
bool is_selected(sql_query* q, const sql_field* f)
{
    for (sql_field* s = q->h_selected; s; s = s->f_selected)
        if (s == f)
            return true;
    return false;
}

// ---- expression hooks ------------------------------------------------------

sql_query* block() { return sql().current; }

int field_operand_hook(const char* name)
{
    sql_state& s = sql();
    sql_query* q = block();
    char object_name[sql_name_size] = {};
    const char* field_name = name;
    if (const char* dot = std::strchr(name, '.')) {
        // The prefix is cut to 30 characters, the length that same_name compares.
        std::string prefix(name, std::min<size_t>(static_cast<size_t>(dot - name), 30));
        copy_name(object_name, prefix.c_str());
        field_name = dot + 1;
    }
    sql_object* object = object_name[0] ? sql_find_object(q, object_name, nullptr, true) : nullptr;
    sql_field* f = sql_new_field(q, object, field_name, false);
    if (!f) {
        skip_statement();
        return -1;
    }
    expr_state& ex = expr();
    // The three rules for aggregate columns. Inside an aggregate's argument none may stand. In
    // HAVING, outside such an argument, nothing else may: with "total = sum(qty)" selected, HAVING
    // may name total but not qty. Elsewhere outside the select list, as in WHERE, none may stand,
    // because its rows are tested one by one.
    if (ex.inside_aggregate) {
        // bind_block reads this mark to carry the field in the output record even where it is not
        // selected.
        f->f_flags |= fldf::in_aggregate;
        if (f->f_flags & fldf::aggregate)
            return error_by_number(106), skip_statement(), -1;
    } else if (s.in_having) {
        if (!(f->f_flags & fldf::aggregate))
            return error_by_number(107), skip_statement(), -1;
    } else if (!s.in_select_list && (f->f_flags & fldf::aggregate)) {
        return error_by_number(91), skip_statement(), -1;
    }
    // The operation keeps a pointer to the field entry, not an offset, since the field's place in
    // a record is known only after binding.
    work_op* op = put_work_op(wop_field);
    op->slot.field = f;
    op->type = static_cast<int16_t>(f->type);
    merge_summary(f->type, f->letter == 'N' || f->letter == 0 ? 'N' : static_cast<uint16_t>(f->letter));
    // A field of several elements without a subscript means the whole array. It may pass only in
    // an unnamed select item, and finish_column then accepts it only if it is the entire item. So
    // "arr" selects the array, while "arr + 1" and "x = arr" are errors.
    if (f->occurs <= 1 || next_char_on_line() == '[') {
        uint32_t sub = compile_subscript();
        check_subscript(sub, f->occurs);
        op->subscript.chain = work_op_of(sub);
    } else if (s.in_select_item) {
        s.whole_array_seen = true;
    } else {
        sql_error(SQL_WHOLE_ARRAY, f->f_name);
    }
    return 0;
}

uint32_t name_argument_hook(int kind, const char* name)
{
    sql_query* q = block();
    sql_field* f = sql_find_field(q, name);
    if (!f)
        return 0;
    return work_pointer_handle(f);
}

uint32_t aggregate_hook(uint32_t function_code, uint32_t argument_chain, bool distinct)
{
    // The entry goes to the current block's list, so an aggregate in a sub-query stays with the
    // sub-query. The flag tells compile_select_item that the item holds an aggregate.
    const uint32_t handle = put_aggregate_entry(function_code, argument_chain, distinct, block()->aggregates);
    sql().expr_aggregate = true;
    return handle;
}

int compile_select(sql_query* q);
int sub_query_hook(int kind);
int input_hook();

}  // namespace

// ---- field lists ------------------------------------------------------------

sql_field* sql_find_field(sql_query* q, const char* name)
{
    const char* field_name = name;
    char object_name[sql_name_size] = {};
    if (const char* dot = std::strchr(name, '.')) {
        std::string prefix(name, std::min<size_t>(static_cast<size_t>(dot - name), 30));
        copy_name(object_name, prefix.c_str());
        field_name = dot + 1;
    }
    // This finds only what the block has already mentioned and makes no entry. A field in GROUP BY
    // or ORDER BY must have appeared earlier, in the select list or in a condition compiled before
    // it. Without a prefix the newest entry of that name is taken.
    for (sql_field* f = q->h_fields; f; f = f->f_next) {
        if (!same_name(f->f_name, field_name))
            continue;
        if (object_name[0] && (!f->object || !same_name(f->object->o_name, object_name)))
            continue;
        return f;
    }
    sql_error(SQL_NOT_SELECTED, name);
    return nullptr;
}

namespace {

// Whether a field entry of the block has the name.
bool names_field(const sql_query* q, const char* name)
{
    for (const sql_field* f = q->h_fields; f; f = f->f_next)
        if (same_name(f->f_name, name))
            return true;
    return false;
}

// GROUP BY and ORDER BY: field names up to a clause word.
int compile_field_list(sql_query* q, sql_list*& list, bool order)
{
    lexer_state& lex = lexer();
    sql_list** tail = &list;
    while (true) {
        uint32_t t = get_token();
        if (ends_list(t) && t != tok_name) {
            // The ending word goes back so that the clause loop of compile_select can act on it.
            // An empty list is left null and gives no error.
            push_back_token();
            break;
        }
        // A word of the language stands for a field the block names so (a
        // computed column called val).
        if (t != tok_name && !(t > tok_raw && names_field(q, lex.token_text))) {
            error_by_number(13);
            return skip_to_clause();
        }
        sql_field* f = sql_find_field(q, lex.token_text);
        if (!f)
            return skip_to_clause();
        auto* e = bss_new<sql_list>();
        e->field = f;
        *tail = e;
        tail = &e->next;
        // The direction is kept on the field, not on the list entry, so it holds wherever that
        // field is a sort key. Ascending is the default, and a token that is no direction word is
        // put back as the start of the next item.
        if (order) {
            uint32_t n = get_token();
            if (n == VERB_CODE_DESC)
                f->f_flags |= fldf::descending;
            else if (n != VERB_CODE_ASC && n != VERB_CODE_ASCEND)
                push_back_token();
        }
    }
    return 0;
}

// The column an expression item becomes.
void finish_column(sql_query* q, sql_field* named, work_op* chain, const expr_summary& sum, bool aggregate)
{
    sql_state& s = sql();
    // An item that is nothing but a field, without a subscript, selects the field's own entry, so
    // it keeps its name, type and elements. Everything else becomes a computed column with an
    // operation chain.
    if (!named && chain && !chain->next && chain->opcode == wop_field && !chain->subscript.chain) {
        auto* f = static_cast<sql_field*>(chain->slot.field);
        if (is_selected(q, f)) {
            sql_error(SQL_ALREADY_SELECTED, f->f_name);
            return;
        }
        f->f_flags |= fldf::selected;
        append_selected(q, f);
        return;
    }
    // The field of an array item has been handled above. Here the array stood within a larger
    // expression, which has no single value for it.
    if (s.whole_array_seen) {
        sql_error(SQL_WHOLE_ARRAY);
        return;
    }
    // A column that is one aggregate has the aggregate's own type.
    expr_summary typed = sum;
    if (chain && !chain->next && chain->opcode == wop_aggregate) {
        const aggr_entry* a = chain->operand.aggregate;
        const uint16_t tw = static_cast<uint16_t>(a->type);
        typed = expr_summary{};
        typed.kind = a->kind;
        if (is_numeric_type(tw)) {
            typed.digits = static_cast<int16_t>(type_digits(tw));
            typed.decimals = static_cast<int16_t>(type_decimals(tw));
        } else {
            // The type word of a text is its length in bytes.
            typed.length = static_cast<int16_t>(tw);
        }
    }
    sql_field* f = named;
    if (!f) {
        f = bss_new<sql_field>();
        f->f_join = f;
        f->f_flags |= fldf::computed;
        f->f_next = q->h_fields;
        q->h_fields = f;
    }
    f->chain = chain;
    // A lone literal or INPUT value does not change from row to row.
    if (chain && !chain->next && (chain->opcode == wop_literal || chain->opcode == wop_input))
        f->f_flags |= fldf::constant;
    if (typed.numeric() && typed.alpha()) {
        error_by_number(23);
        return;
    }
    if (typed.numeric() || !typed.alpha()) {
        // An expression of more than one operation gets one digit more, as room for a carry.
        // Together with the decimals 18 digits are the limit, and the decimals are kept at the
        // cost of the whole digits: 17 digits and 4 decimals become 14 and 4. If nothing is known
        // of the size, 8 digits are taken.
        int digits = typed.digits + (chain && chain->next ? 1 : 0);
        int decimals = typed.decimals;
        if (digits + decimals > 18)
            digits = std::max(0, 18 - decimals);
        if (digits == 0 && decimals == 0)
            digits = 8;
        // The digits stand from bit 5 up and the decimals below them. With 6 digits and 2
        // decimals, 6 * 32 + 0x2000 + 2 is 0x20C2, and 0x24C2 once the flag below is added for a
        // kind other than date or time.
        uint16_t tw = static_cast<uint16_t>(digits * 32 + 0x2000 + decimals);
        if (typed.kind != 'D' && typed.kind != 'T')
            tw |= 0x0400;
        f->type = tw;
    } else {
        // An expression of no known length still gets one byte, so that no column has a width of
        // zero.
        f->type = static_cast<uint16_t>(std::max<int16_t>(1, typed.length));
    }
    // The column's kind: a date or time keeps its letter; other numbers are
    // stored in the column's own integer form.
    char kind = static_cast<char>(typed.kind ? typed.kind : 'N');
    if (is_numeric_type(f->type))
        kind = kind == 'D' || kind == 'T' ? kind : 'N';
    else if (kind == 'N' || !std::isalpha(static_cast<unsigned char>(kind)))
        kind = 'A';
    f->letter = f->second = kind;
    f->size = static_cast<int16_t>(type_length(f->type));
    f->occurs = 1;
    // This mark lets HAVING name the column later and keeps it out of WHERE and out of another
    // aggregate's argument.
    if (aggregate)
        f->f_flags |= fldf::aggregate;
    f->f_flags |= fldf::selected;
    append_selected(q, f);
}

// One select item after its first token t.
int compile_select_item(sql_query* q, uint32_t t)
{
    sql_state& s = sql();
    lexer_state& lex = lexer();
    sql_field* named = nullptr;
    std::string first;
    // A function's word before "=" names a computed column (val = qty * 2):
    // no call stands there.
    if (t != tok_name && is_operand_word(t) && next_char_on_line() == '=' && reserved_word_as_name(true))
        t = tok_name;
    if (t == tok_name) {
        first = lex.token_text;
        size_t n = first.size();
        if (n > 2 && first.compare(n - 2, 2, ".*") == 0) {
            sql_object* o = sql_find_object(q, first.substr(0, n - 2).c_str(), nullptr, false);
            if (o) {
                // The object's fields are not known yet, as FROM has not been read. The item only
                // notes its place, and bind_block puts the fields there.
                o->o_flags |= objf_sql::whole_record | objf_sql::all_selected;
                sql_field** at = &q->h_selected;
                while (*at)
                    at = &(*at)->f_selected;
                // The point is the link at the end of the list as it now stands. In "a c.* b" it
                // is the link after a; b is hung on it next, and binding then inserts the fields
                // of c between the two.
                o->insert_point = at;
            }
            return 0;
        }
        // One token of lookahead tells "name = expression" from an expression that starts with a
        // name. In the second case the name has been read already and only the token after it is
        // put back, so the name is handed to compile_expr_after_name.
        if (get_token() == w().equals) {
            if (first.find('.') != std::string::npos) {
                sql_error(SQL_NO_PREFIX, first.c_str());
                return skip_to_clause();
            }
            named = sql_new_field(q, nullptr, first.c_str(), true);
            if (!named)
                return skip_to_clause();
            first.clear();
        } else {
            push_back_token();
        }
    } else {
        push_back_token();
    }
    // A named item is not marked, so field_operand_hook refuses a whole array in it at once.
    s.in_select_item = named == nullptr;
    s.whole_array_seen = false;
    s.expr_aggregate = false;
    push_expr_level();
    int bad = !first.empty() ? compile_expr_after_name(first.c_str()) : compile_expression();
    if (!bad)
        bad = finish_expression();
    // The chain and the summary belong to the expression level and must be taken before it is
    // popped.
    work_op* chain = level_chain();
    expr_summary sum = expr().sum;
    pop_expr_level();
    s.in_select_item = false;
    if (bad)
        return -1;
    finish_column(q, named, chain, sum, s.expr_aggregate);
    return 0;
}

int compile_select_list(sql_query* q)
{
    sql_state& s = sql();
    uint32_t t = get_token();
    if (t == w().distinct) {
        q->h_flags |= qryf::distinct;
        t = get_token();
    }
    // Only a clause word may follow the star, so no other item can be combined with it. The
    // columns themselves are added in bind_block, when the objects are known.
    if (t == w().times_op) {
        q->h_flags |= qryf::star;
        uint32_t n = get_token();
        push_back_token();
        if (!is_clause_word(n))
            sql_error(SQL_NO_OTHER_SELECTIONS, lexer().token_text);
        return 0;
    }
    s.in_select_list = true;
    expr().aggregates_allowed = true;
    while (true) {
        // SET is left out of the words that end the list, so that it gets its own message below
        // instead of a complaint about a missing FROM.
        if (t == tok_eof || (is_clause_word(t) && t != w().set && t != tok_name)) {
            push_back_token();
            break;
        }
        if (t == w().set) {
            sql_error(SQL_NO_SET);
            accept_token();  // a statement word sticks until accepted
            skip_to_clause();
        } else if (t == tok_name || t == tok_alpha || t == tok_number || t == tok_date || t == tok_time ||
                   t == w().lparen || t == w().minus || is_operand_word(t) || t == w().input) {
            compile_select_item(q, t);
        } else {
            error_by_number(13);
            skip_to_clause();
        }
        t = get_token();
    }
    s.in_select_list = false;
    expr().aggregates_allowed = false;
    return 0;
}

int compile_from(sql_query* q)
{
    lexer_state& lex = lexer();
    if (get_token() != VERB_CODE_FROM) {
        sql_error(SQL_FROM_EXPECTED, lex.token_text);
        push_back_token();
        return skip_to_clause();
    }
    int position = 0;
    while (true) {
        uint32_t t = get_token();
        bool outer = false;
        if (t == VERB_CODE_OPTIONAL || t == VERB_CODE_OUTER) {
            outer = true;
            t = get_token();
        }
        if (t != tok_name) {
            // At least one object is needed, and OPTIONAL or OUTER must be followed by one.
            // Otherwise a token that is no name ends the list and goes back to the clause loop.
            if (outer || position == 0) {
                error_by_number(11);
                return skip_to_clause();
            }
            push_back_token();
            break;
        }
        char alias[sql_name_size];
        copy_name(alias, lex.token_text);
        char object_name[sql_name_size];
        // Without "=" the object serves as its own alias. In "c = customer" the alias is c and the
        // dictionary name customer.
        copy_name(object_name, alias);
        // A look at the end of the input must not lose the name's line for
        // the messages of its declaration.
        const int16_t line = lex.current_line;
        if (get_token() == tok_eof)
            lex.current_line = line;
        push_back_token();
        if (get_token() == w().equals) {
            if (get_token() != tok_name) {
                error_by_number(11);
                return skip_to_clause();
            }
            copy_name(object_name, lex.token_text);
        } else {
            push_back_token();
        }
        sql_object* o = sql_find_object(q, alias, object_name, false);
        if (!o)
            return skip_to_clause();
        // Positions count from 1 in the order written. bind_block sorts by them, and they decide
        // which object a field without a prefix belongs to.
        o->from_pos = static_cast<int16_t>(++position);
        if (outer)
            o->o_flags |= objf_sql::outer_join;
        ++q->object_count;
        if (get_token() == VERB_CODE_ON) {
            if (get_token() != VERB_CODE_INDEX) {
                error_by_number(0);
                return skip_to_clause();
            }
            uint32_t n = get_token();
            if (n == tok_number) {
                // An index number must be whole, as its value is cast to an integer below.
                if (type_decimals(lex.type_word)) {
                    error_by_number(10);
                    return skip_to_clause();
                }
                o->forced_key = static_cast<int16_t>(lex.value);
            } else {
                push_back_token();
                std::vector<std::string> names;
                while (names.size() < 8 && get_token() == tok_name)
                    names.emplace_back(lex.token_text);
                push_back_token();
                // The key whose parts are exactly those fields in that order.
                int number = 0;
                // The names must match a key's parts completely and in order: a key on region and
                // number is not found by region alone. Without a match the number stays 0, which
                // the test below refuses.
                for (uint32_t key = u24_at(def_rec(o->definition), op_object::first_key); key;
                     key = u24_at(defs_at(key), op_key::next)) {
                    std::vector<std::string> parts;
                    for (uint32_t p = u24_at(defs_at(key), op_key::first_part); p;
                         p = u24_at(defs_at(p), op_key_field::next))
                        parts.emplace_back(defs_text(u24_at(defs_at(u24_at(defs_at(p), op_key_field::field)),
                                                            op_field::name)));
                    if (parts == names) {
                        number = defs_at(key)[op_key::index_number];
                        break;
                    }
                }
                o->forced_key = static_cast<int16_t>(number);
            }
            // This covers both ways of naming the index: a number must exist in the object's
            // definition, and 0 is refused in any case.
            bool exists = false;
            for (uint32_t key = u24_at(def_rec(o->definition), op_object::first_key); key;
                 key = u24_at(defs_at(key), op_key::next))
                exists = exists || defs_at(key)[op_key::index_number] == o->forced_key;
            if (!exists || o->forced_key == 0) {
                error_by_number(14);
                return skip_to_clause();
            }
            // One forced index marks the whole block as having a fixed order, not only the object
            // it stands with.
            q->h_flags |= qryf::fixed_order;
        } else {
            push_back_token();
        }
    }
    return 0;
}

int compile_condition_into(work_op*& chain)
{
    uint32_t handle = 0;
    // The chain is stored even when the compile fails. That does no harm to binding, which runs
    // only when no error has been counted.
    int bad = compile_chain(handle, true);
    chain = work_op_of(handle);
    return bad;
}

int compile_select(sql_query* q)
{
    sql_state& s = sql();
    q->h_flags |= qryf::selects;
    // The results of these calls are not tested. Errors add up in diag(), and the clauses after a
    // bad one are still read, so that one run reports as much as it can.
    compile_select_list(q);
    compile_from(q);
    // The clauses may come in any order, since the loop only notes which ones it has seen.
    bool seen_where = false, seen_group = false, seen_having = false, seen_order = false;
    // Each clause at most once: a second one is skipped with diagnostic 41.
    auto first_time = [](bool& seen) {
        if (seen) {
            error_by_number(41);
            skip_to_clause();
            return false;
        }
        seen = true;
        return true;
    };
    while (true) {
        uint32_t t = get_token();
        if (t == VERB_CODE_WHEN) {
            if (first_time(seen_where))
                compile_condition_into(q->where);
        } else if (t == VERB_CODE_GROUP) {
            if (!first_time(seen_group))
                continue;
            skip_optional(VERB_CODE_BY);
            compile_field_list(q, q->group_list, false);
        } else if (t == VERB_CODE_HAVING) {
            if (!first_time(seen_having))
                continue;
            // Both marks hold for this one condition. A fault in it is no way out before they are
            // reset, so the clauses after HAVING are compiled under the usual rules.
            s.in_having = true;
            expr().aggregates_allowed = true;
            compile_condition_into(q->having);
            expr().aggregates_allowed = false;
            s.in_having = false;
        } else if (t == VERB_CODE_ORDER) {
            // Only the outermost select may be ordered, not a sub-query and not the select of an
            // INSERT.
            if (q->parent || (q->h_flags & qryf::insert)) {
                error_by_number(5);
                skip_to_clause();
                continue;
            }
            if (!first_time(seen_order))
                continue;
            skip_optional(VERB_CODE_BY);
            compile_field_list(q, q->order_list, true);
        } else if (t == VERB_CODE_INTO) {
            sql_error(SQL_NO_CLAUSE);
            skip_to_clause();
        } else if (t == VERB_CODE_FROM || t == VERB_CODE_UNION) {
            error_by_number(1);
            skip_to_clause();
        } else {
            push_back_token();
            break;
        }
    }
    // The sort list: ORDER BY; GROUP BY sorts on its own list, then by the
    // ORDER BY list when that is not a leading part of it.
    if (q->group_list) {
        // GROUP BY a b with ORDER BY a is leading: the group order already gives it, and a b alone
        // is the sort list. ORDER BY c is not leading, and neither is ORDER BY a b c, whose third
        // field finds no group field left. Those give a warning and a sort list of the group
        // fields followed by the order fields.
        bool leading = true;
        sql_list* g = q->group_list;
        for (sql_list* o = q->order_list; o; o = o->next, g = g ? g->next : nullptr)
            leading = leading && g && g->field == o->field;
        if (q->order_list && !leading)
            comp_warning(smsg(SQL_GROUP_ORDER_DIFFER), "");
        q->sort_list = q->group_list;
        if (q->order_list && !leading) {
            sql_list** tail = &q->sort_list;
            sql_list* copy = nullptr;
            sql_list** ct = &copy;
            // The group entries are copied before the ORDER BY list is hung on their end. Linked
            // directly, the group list itself would grow by those fields, and rows would be
            // grouped on them too. The ORDER BY entries are shared, not copied.
            for (sql_list* e = q->group_list; e; e = e->next) {
                auto* c = bss_new<sql_list>();
                c->field = e->field;
                *ct = c;
                ct = &c->next;
            }
            *ct = q->order_list;
            *tail = copy;
        }
    } else {
        q->sort_list = q->order_list;
    }
    return 0;
}

// The object of UPDATE, DELETE and INSERT, declared as object and alias;
// none after diagnostic 11 or a dictionary error.
sql_object* target_object(sql_query* q)
{
    if (get_token() != tok_name) {
        error_by_number(11);
        return nullptr;
    }
    std::string name = lexer().token_text;
    // The object name is also the alias, so references in the statement use the dictionary name as
    // prefix.
    return sql_find_object(q, name.c_str(), name.c_str(), false);
}

void optional_where(sql_query* q)
{
    if (get_token() == VERB_CODE_WHEN)
        compile_condition_into(q->where);
    else
        push_back_token();
}

int compile_update(sql_query* q)
{
    lexer_state& lex = lexer();
    q->h_flags |= qryf::update;
    sql_object* o = target_object(q);
    if (!o)
        return skip_statement();
    o->from_pos = 1;
    q->object_count = 1;
    // SET is a statement word of the language: it sticks until accepted.
    if (skip_optional(w().set))
        accept_token();
    work_op** tail = &q->set_chain;
    while (true) {
        uint32_t t = get_token();
        // The first token that is no name ends the assignments. It goes back so that
        // optional_where can look at it.
        if (t != tok_name) {
            push_back_token();
            break;
        }
        // Without a prefix, as every other reference of the statement: the
        // binding places it in the one object.
        sql_field* f = sql_new_field(q, nullptr, lex.token_text, false);
        if (!f)
            return skip_statement();
        // The subscript stands before the "=", so it is compiled first and kept as a handle until
        // the assignment is built.
        uint32_t sub = compile_subscript();
        if (get_token() != w().equals) {
            error_by_number(1);
            return skip_statement();
        }
        expr_summary sum;
        uint32_t chain = 0;
        if (compile_chain(chain, false))
            return -1;
        // The summary must be read right after compile_chain, as it describes the last expression
        // compiled.
        sum = expr().sum;
        bool numeric_field = is_numeric_type(f->type);
        // A text value for a number field is refused, and so is a numeric value for a text field.
        if ((numeric_field && sum.alpha() && !sum.numeric()) || (!numeric_field && sum.numeric()))
            error_by_number(23);
        // The assignment holds the field in slot, its subscript in subscript and its value in
        // operand. Adding at the tail keeps the assignments in the order written.
        auto* op = bss_new<work_op>();
        op->opcode = wop_assign;
        op->slot.field = f;
        op->type = static_cast<int16_t>(f->type);
        op->subscript.chain = work_op_of(sub);
        op->operand.chain = work_op_of(chain);
        *tail = op;
        tail = &op->next;
    }
    optional_where(q);
    return 0;
}

int compile_delete(sql_query* q)
{
    q->h_flags |= qryf::del;
    skip_optional(VERB_CODE_FROM);
    sql_object* o = target_object(q);
    if (!o)
        return skip_statement();
    o->from_pos = 1;
    q->object_count = 1;
    optional_where(q);
    return 0;
}

int compile_insert(sql_query* q)
{
    lexer_state& lex = lexer();
    q->h_flags |= qryf::insert;
    skip_optional(VERB_CODE_INTO);
    sql_object* o = target_object(q);
    if (!o)
        return skip_statement();
    // Set before the first place_field below, so that the columns are not linked into the object's
    // chain.
    o->o_flags |= objf_sql::whole_record;
    // The column list is linked through f_selected and kept apart from h_fields. These entries
    // belong to INSERT alone and are made new for each name, so arr[1] and arr[2] can both stand
    // in the list.
    sql_field* columns = nullptr;
    sql_field** tail = &columns;
    if (get_token() == w().lparen) {
        while (true) {
            uint32_t t = get_token();
            if (t != tok_name)
                break;
            sql_field* f = bss_new<sql_field>();
            copy_name(f->f_name, lex.token_text);
            f->f_join = f;
            // The object is already declared, so a column can be placed here instead of waiting
            // for bind_block.
            if (!place_field(f, o)) {
                set_current_name(f->f_name);
                error_by_number(16);
                return skip_statement();
            }
            if (get_token() == w().lbracket) {
                if (f->occurs < 2) {
                    error_by_number(76);
                    return skip_statement();
                }
                if (get_token() != tok_number) {
                    sql_error(SQL_NO_SUBSCRIPT_EXPRESSION);
                    return skip_statement();
                }
                int n = static_cast<int>(lex.value);
                if (n < 1 || n > f->occurs) {
                    error_by_number(77);
                    return skip_statement();
                }
                // The column becomes the one element: with an offset of 20 and an element size of
                // 4, subscript 3 gives 20 + 2 * 4 = 28. With occurs at 1 it is paired with a
                // single value.
                f->rec_offset = static_cast<int16_t>(f->rec_offset + (n - 1) * f->size);
                f->occurs = 1;
                if (get_token() != w().rbracket) {
                    error_by_number(74);
                    return skip_statement();
                }
            } else {
                push_back_token();
            }
            *tail = f;
            tail = &f->f_selected;
        }
        // The loop ends at the first token that is no name, and that token must be the closing
        // parenthesis.
        if (lex.token_code != w().rparen) {
            sql_error(SQL_EXPECTED_PAREN, lex.token_text);
            return skip_statement();
        }
    } else {
        push_back_token();
        o->o_flags |= objf_sql::all_selected;
        // Every field of the record, in record order.
        for (uint32_t link = u24_at(def_rec(o->definition), op_object::first_field); link;
             link = u24_at(defs_at(link), op_obj_field::next_of_object)) {
            uint32_t field = u24_at(defs_at(link), op_obj_field::field);
            if (!field)
                continue;
            sql_field* f = bss_new<sql_field>();
            copy_name(f->f_name, defs_text(u24_at(defs_at(field), op_field::name)));
            f->f_join = f;
            place_field(f, o);
            *tail = f;
            tail = &f->f_selected;
        }
    }
    q->insert_target = o;
    // The target is taken out of the block before its select is compiled. Left in, it would be
    // bound as one of the objects read, and a select that reads the same object would be refused
    // as declaring it twice.
    q->h_objects = nullptr;
    q->h_fields = nullptr;
    q->insert_columns = columns;
    uint32_t t = get_token();
    if (t == VERB_CODE_VALUES) {
        sql_error(SQL_NO_VALUES);
        return skip_statement();
    }
    if (t != w().select) {
        error_by_number(0);
        return skip_statement();
    }
    // SELECT is a statement word and would be read again if it were not accepted.
    accept_token();
    return compile_select(q);
}

// A sub-query operand: a block after the current one, compiled and bound.
int sub_query_hook(int kind)
{
    sql_state& s = sql();
    accept_token();
    sql_query* outer = s.current;
    auto* q = new_block(outer);
    q->sub_kind = static_cast<uint8_t>(kind);
    // The new block goes in right after the enclosing one. The main block thus stays at the head,
    // and sql_compile_statement reaches each sub-query by following h_headers from it.
    q->h_headers = outer->h_headers;
    outer->h_headers = q;
    // The operand must be put in while the enclosing expression is still the current one. After
    // the switch below it would land in the sub-query's state.
    work_op* op = put_work_op(wop_sub_query);
    op->operand.query = q;
    op->count = static_cast<uint8_t>(kind);
    // The expression compiler's state is saved around the block.
    expr_state saved_expr = expr();
    // The select list, HAVING and item marks belong to the enclosing clause. Left set, they would
    // apply its aggregate and array rules to the fields of the sub-query.
    bool saved_select = s.in_select_list, saved_having = s.in_having, saved_item = s.in_select_item;
    bool saved_aggregate = s.expr_aggregate;
    s.in_select_list = s.in_having = s.in_select_item = false;
    s.current = q;
    // The sub-query starts with no open expression level. The hooks lie in the same state and are
    // not touched, so they go on serving inside it.
    expr().level = -1;
    expr().top = -1;
    compile_select(q);
    // The sub-query is bound at once, because its column's type is needed below for the enclosing
    // expression.
    if (diag().error_count == 0)
        bind_block(q);
    s.current = outer;
    // The whole state goes back, including the summary gathered so far, before the sub-query's
    // value is merged into it.
    expr() = saved_expr;
    s.in_select_list = saved_select;
    s.in_having = saved_having;
    s.in_select_item = saved_item;
    s.expr_aggregate = saved_aggregate;
    // Columns are counted by the selected flag, because binding may have appended hidden ones for
    // sorting or aggregates. Those come after the real column, so h_selected is the sub-query's
    // value.
    int columns = 0;
    for (sql_field* f = q->h_selected; f; f = f->f_selected)
        if (f->f_flags & fldf::selected)
            ++columns;
    if (columns != 1) {
        sql_error(SQL_ONE_FIELD_SUB_QUERY);
        return -1;
    }
    // EXISTS gives a number whatever its column is. The other kinds take the type of the column.
    if (kind != subq_exists)
        merge_summary(q->h_selected->type, q->h_selected->letter ? q->h_selected->letter : 'N');
    else
        merge_summary(0x4100, 'N');
    return 0;
}

// INPUT [words in any order] PROMPT [IS] text: a value asked before the run.
int input_hook()
{
    sql_state& s = sql();
    lexer_state& lex = lexer();
    char kind = 'A';
    uint32_t bits = 0;
    const char* help = nullptr;
    // These words are looked up by name. The codes are compared with each token in the loop below.
    const uint32_t numeric = find_verb("numeric"), decimal = find_verb("decimal"), tool_tip = find_verb("tool_tip");
    const uint32_t right_justify = find_verb("right_justify");
    while (true) {
        uint32_t t = get_token();
        if (t == VERB_CODE_ALPHA || t == VERB_CODE_STRING)
            kind = t == VERB_CODE_ALPHA ? 'A' : 'S';
        else if (t == VERB_CODE_DATE)
            kind = 'D';
        else if (t == VERB_CODE_TIME)
            kind = 'T';
        else if (t == VERB_CODE_MONEY || t == VERB_CODE_NUMBER || t == numeric || t == decimal)
            kind = 'N';
        else if (t == VERB_CODE_UPPER_CASE)
            bits = (bits & ~0x300u) | 0x100u;
        else if (t == VERB_CODE_LOWER_CASE)
            bits = (bits & ~0x300u) | 0x200u;
        else if (t == VERB_CODE_JUSTIFY || t == right_justify) {
            if (get_token() != tok_number)
                return error_by_number(10), skip_to_clause();
            // The low byte holds the number, at most 79, and leaves the case bits alone. JUSTIFY
            // 100 with UPPER_CASE gives 79 | 0x100, which is 0x14F.
            bits = (bits & ~0xFFu) | (static_cast<uint32_t>(std::min(79.0, lex.value)) & 0xFFu);
        } else if (t == VERB_CODE_HELP || t == tool_tip) {
            skip_optional(w().is);
            if (get_token() != tok_alpha)
                return error_by_number(8), skip_to_clause();
            help = bss_string(lex.token_text);
        } else if (t == VERB_CODE_PROMPT) {
            skip_optional(w().is);
            if (get_token() != tok_alpha)
                return error_by_number(8), skip_to_clause();
            // PROMPT ends the words, so options must stand before it, and it cannot be left out:
            // any other token, the end of the text included, is diagnostic 8. Its text stays in
            // token_text and must be copied before another token is read.
            break;
        } else {
            error_by_number(8);
            return skip_to_clause();
        }
    }
    work_op* op = put_work_op(wop_input);
    op->kind = static_cast<uint8_t>(kind);
    op->operand.prompt = bss_string(lex.token_text);
    op->slot.picture = help;
    op->subscript.input_bits = bits;
    // The type word of a number, date or time is 0x4100, the same as the 0x4000 | (8 << 5) merged
    // below: 8 digits and no decimals. For a text, 40 is its length.
    op->type = static_cast<int16_t>(kind == 'N' || kind == 'D' || kind == 'T' ? 0x4100 : 40);
    s.has_inputs = true;
    if (kind == 'N')
        merge_summary(0x4000 | (8 << 5), 'N');
    else if (kind == 'D' || kind == 'T')
        merge_summary(0x4000 | (8 << 5), static_cast<uint16_t>(kind));
    else
        merge_summary(1, 'A');
    return 0;
}

bool not_implemented(uint32_t t)
{
    // Each of these words is also in the list of sql_keyword. A word missing there would be read
    // as a name, and the statement would be reported as unknown instead of not implemented.
    static const char* const words_[] = {"alter", "check", "data_base", "drop", "grant", "info", "information",
                                         "load", "recover", "rename", "repair", "revoke", "start", "unload",
                                         "create", "lock", "begin", "commit", "close", "unlock"};
    for (const char* word : words_)
        if (find_verb(word) == t)
            return true;
    return false;
}

void compile_format()
{
    sql_state& s = sql();
    lexer_state& lex = lexer();
    uint32_t t = get_token();
    // FORMAT is optional. Without it the output chosen before stays.
    if (t == tok_eof)
        return;
    if (t != VERB_CODE_FORMAT) {
        sql_error(SQL_TEXT_AFTER_QUERY, lex.token_text);
        return;
    }
    t = get_token();
    if (t == w().is || t == w().are)
        t = get_token();
    // List and report leave the words after them unread and do not check them. The other formats
    // must be the last thing in the text.
    bool rest_checked = true;
    if (t == VERB_CODE_LST) {
        s.output = sql_output::list;
        rest_checked = false;
    } else if (t == VERB_CODE_RPT) {
        s.output = sql_output::report;
        rest_checked = false;
    } else if (t == VERB_CODE_LOTUS || t == VERB_CODE_CSV || t == VERB_CODE_PRN) {
        s.output = sql_output::lotus;
    } else if (t == VERB_CODE_EXTERNAL) {
        s.output = sql_output::external;
    } else if (t == VERB_CODE_EXCEL) {
        s.output = sql_output::excel;
        uint32_t n = get_token();
        if (n == tok_name || n == tok_alpha) {
            // The sheet name may be a name or a text of at most 198 characters. An overlong one is
            // reported and not stored.
            if (std::strlen(lex.token_text) > 198)
                sql_error(SQL_BAD_SHEET_NAME, lex.token_text);
            else
                s.workbook = lex.token_text;
        } else if (n != tok_eof) {
            sql_error(SQL_BAD_SHEET_NAME, lex.token_text);
            return;
        } else {
            // The end of the text goes back so that the check below reads it again and finds
            // nothing after the format.
            push_back_token();
        }
    } else {
        sql_error(SQL_UNKNOWN_FORMAT, lex.token_text);
        return;
    }
    if (rest_checked && get_token() != tok_eof)
        sql_error(SQL_TEXT_AFTER_QUERY, lex.token_text);
}

// A function of the verb table that the tool carries out: an aggregate, or
// one whose routine the run has (line_no and page_no belong to the
// writers' reports and have none here).
bool runs_here(uint32_t code)
{
    const builtin_function* f = find_builtin(code);
    if (!f)
        return false;
    // The aggregates are answered before the handler is looked at, as aggregate_hook takes them
    // and they need no routine of their own in the table.
    for (uint32_t aggregate : {agg_count, agg_sum, agg_average, agg_max, agg_min})
        if (f->code == aggregate)
            return true;
    return builtin_row(static_cast<int>(f->code)).handler != nullptr;
}

}  // namespace

// The words of the query language; every other word of the verb table is a
// name in an enquiry (a field called name or total). A function the tool
// does not carry out is a name too unless a call follows it: a field
// called lineno (which the table takes for line_no) is the field.
bool sql_keyword(uint32_t code)
{
    // Codes with nothing in the top byte carry no word class and are let through unchanged, as are
    // words of the query class.
    if ((code & 0xFF000000u) == 0 || (code & VERB_CLASS_QUERY))
        return true;
    // The character after the word decides for a function that is not run here: "lineno(" stays a
    // function, while lineno before a blank is a name.
    if (code & VERB_CLASS_QUERY_FUNCTION)
        return runs_here(code) || next_char_on_line() == '(';
    // The list is built at the first call and kept. A word that the verb table does not know has
    // code 0 and is left out, so that it cannot match.
    static const std::vector<uint32_t> words_ = [] {
        std::vector<uint32_t> v;
        for (const char* word : {"set", "into", "by", "desc", "descending", "asc", "ascending", "on", "index",
                                 "optional", "outer", "distinct", "unique", "is", "are", "values", "exists", "any",
                                 "some", "all", "in", "like", "alpha", "string", "date", "time", "money", "number",
                                 "numeric", "decimal", "upper_case", "lower_case", "justify", "right_justify", "help",
                                 "tool_tip", "prompt", "lst", "rpt", "lotus", "csv", "prn", "external", "excel",
                                 "input", "alter", "check", "data_base", "drop", "grant", "info", "information",
                                 "load", "recover", "rename", "repair", "revoke", "start", "unload", "create", "lock",
                                 "begin", "commit", "close", "unlock"})
            if (uint32_t c = find_verb(word))
                v.push_back(c);
        return v;
    }();
    return std::find(words_.begin(), words_.end(), code) != words_.end();
}

namespace {

void install_hooks()
{
    // The filter decides whether a word is read as a keyword or a name, so it must be in place
    // before the first token of the statement is taken.
    lexer().keyword_filter = sql_keyword;
    lexer().statement_is_clauses = true;
    install_work_op_hooks();
    expr_hooks& h = expr().hooks;
    h.field_operand = field_operand_hook;
    h.name_argument = name_argument_hook;
    h.put_aggregate = aggregate_hook;
    h.sub_query = sub_query_hook;
    h.input_value = input_hook;
}

}  // namespace

int sql_compile_statement()
{
    sql_state& s = sql();
    // The hooks work on the shared lexer, expression and query state, and reach the block being
    // compiled through s.current. That is why both block pointers are set before any clause is
    // read.
    install_hooks();
    sql_query* q = new_block(nullptr);
    s.main = s.current = q;
    uint32_t t = get_token();
    // A statement word is given again by get_token until it is accepted.
    accept_token();
    if (t == w().select) {
        compile_select(q);
        if (diag().error_count == 0)
            compile_format();
    } else if (t == w().update || t == w().delete_ || t == w().insert) {
        if (t == w().update)
            compile_update(q);
        else if (t == w().delete_)
            compile_delete(q);
        else
            compile_insert(q);
        // Statements other than SELECT take no FORMAT, so nothing may follow them. After an error
        // the rest is not looked at, since the position in the text may mean nothing.
        if (diag().error_count == 0 && get_token() != tok_eof)
            sql_error(SQL_TEXT_AFTER_QUERY, lexer().token_text);
    } else if (not_implemented(t)) {
        sql_error(SQL_NOT_IMPLEMENTED, lexer().token_text);
    } else {
        sql_error(SQL_STATEMENT_REQUIRED, lexer().token_text);
    }
    // Binding relies on complete entries, such as an object's definition, and is left out after
    // any error.
    if (diag().error_count == 0)
        bind_block(q);
    // The error count is tested again, since binding can add errors. The user is thus not asked
    // for values for a query that will not run.
    if (diag().error_count == 0)
        for (sql_query* b = q; b; b = b->h_headers)
            ask_inputs(b);
    // The main block is made current again, whatever sub-queries were compiled.
    s.current = q;
    return diag().error_count == 0 ? 0 : -1;
}

// ---- binding ------------------------------------------------------------

void bind_block(sql_query* q)
{
    // The steps depend on their order. Fields are placed before whole records are expanded, so
    // that entries already made are found and used again. INSERT pairs its columns, and DISTINCT
    // takes its sort list, before hidden columns join h_selected, as both must see the selected
    // columns alone.
    sql_state& s = sql();
    // Objects in FROM order.
    std::vector<sql_object*> from;
    for (sql_object* o = q->h_objects; o; o = o->o_next)
        from.push_back(o);
    // h_objects runs newest first and mixes in entries made by prefixes. from_pos restores the
    // order written.
    std::sort(from.begin(), from.end(), [](sql_object* a, sql_object* b) { return a->from_pos < b->from_pos; });
    for (sql_object* o : from)
        if (o->o_flags & objf_sql::undeclared) {
            sql_error(SQL_NOT_IN_FROM, o->o_name);
            return;
        }
    // Field references to objects; a field without prefix to the first FROM
    // object that has it, and a joined copy in every further one.
    std::vector<sql_field*> fields;
    // The fields are collected first, because the loop below adds joined copies to the head of
    // h_fields and they must not be taken for references themselves.
    for (sql_field* f = q->h_fields; f; f = f->f_next)
        fields.push_back(f);
    std::reverse(fields.begin(), fields.end());
    for (sql_field* f : fields) {
        // Computed columns have no place in a record. A field that is already placed keeps its
        // object.
        if ((f->f_flags & fldf::computed) || f->placed)
            continue;
        if (f->object) {
            if (!place_field(f, f->object)) {
                std::string both = std::string(f->object->o_name) + "." + f->f_name;
                set_current_name(both.c_str());
                error_by_number(16);
            }
            continue;
        }
        sql_field* first = nullptr;
        for (sql_object* o : from) {
            if (!definition_link(o->definition, f->f_name))
                continue;
            // The reference itself goes to the first object that has the field. Later objects get
            // copies, which is how an automatic join arises.
            if (!first) {
                place_field(f, o);
                first = f;
                continue;
            }
            auto* copy = bss_new<sql_field>();
            *copy = *f;
            // The copy must not take over what belongs to the original: its place, its link in the
            // select list and its selected flag. Otherwise the value would be put out twice or the
            // list would be linked wrongly.
            copy->placed = false;
            copy->f_selected = nullptr;
            copy->chain = nullptr;
            copy->f_flags = static_cast<uint16_t>(f->f_flags & ~(fldf::selected | fldf::auto_join_copies));
            place_field(copy, o);
            copy->f_next = q->h_fields;
            q->h_fields = copy;
            // The copy goes into the ring right after the first entry. With the field in objects
            // a, b and c, the ring ends as a, c, b and back to a, so the others can be reached
            // from any of them.
            copy->f_join = first->f_join;
            first->f_join = copy;
            first->f_flags |= fldf::auto_join_copies;
            if (s.plan_listing && s.output_mode >= 0 && !s.html)
                sql_window_line(-1, "%s '%s' %s '%s' %s '%s'", smsg(SQL_AUTO_JOIN), f->f_name, smsg(SQL_IN_WORD),
                                o->o_name, smsg(SQL_AND_WORD), first->object->o_name);
        }
        if (!first) {
            set_current_name(f->f_name);
            error_by_number(87);
        }
    }
    // SELECT * and "object.*": every field of the record, in record order.
    for (sql_object* o : from) {
        bool star = (q->h_flags & qryf::star) != 0;
        if (!star && !(o->o_flags & objf_sql::whole_record))
            continue;
        // This is null for SELECT * and for an object without ".*", and the fields then go to the
        // end of the list.
        sql_field** at = o->insert_point;
        std::vector<sql_field*> whole;
        for (uint32_t link = u24_at(def_rec(o->definition), op_object::first_field); link;
             link = u24_at(defs_at(link), op_obj_field::next_of_object)) {
            uint32_t field = u24_at(defs_at(link), op_obj_field::field);
            if (!field)
                continue;
            const char* name = defs_text(u24_at(defs_at(field), op_field::name));
            // A field that WHERE or another clause has named already is used again, so that it
            // does not stand twice in the block.
            sql_field* f = field_in_object(q, o, name);
            if (!f) {
                f = bss_new<sql_field>();
                copy_name(f->f_name, name);
                f->f_join = f;
                place_field(f, o);
                f->f_next = q->h_fields;
                q->h_fields = f;
            }
            whole.push_back(f);
        }
        // An object that is whole_record without being selected gets its entries above but no
        // output columns.
        if (star || (o->o_flags & objf_sql::all_selected)) {
            for (sql_field* f : whole) {
                // A field named beside ".*" of its own object is an error, as its one link can
                // hold only one place in the list.
                if (is_selected(q, f)) {
                    sql_error(SQL_ALREADY_SELECTED, f->f_name);
                    continue;
                }
                f->f_flags |= fldf::selected;
                if (at) {
                    append_selected(q, f, at);
                    // Moving on to the link of the field just inserted keeps the record order.
                    // Inserting at the same link each time would turn it round.
                    at = &f->f_selected;
                } else {
                    append_selected(q, f);
                }
            }
        }
    }
    // The keys of indexed and memory objects: their parts' fields in the object.
    for (sql_object* o : from) {
        if (o->keys || (o->type != 'I' && o->type != 'M'))
            continue;
        sql_key** kt = &o->keys;
        for (uint32_t key = u24_at(def_rec(o->definition), op_object::first_key); key;
             key = u24_at(defs_at(key), op_key::next)) {
            auto* k = bss_new<sql_key>();
            k->number = defs_at(key)[op_key::index_number];
            k->unique = (u16_at(defs_at(key), op_key::flags) & op_key::flag_unique) ? 1 : 0;
            sql_key_part** pt = &k->parts;
            for (uint32_t p = u24_at(defs_at(key), op_key::first_part); p; p = u24_at(defs_at(p), op_key_field::next)) {
                const char* name = defs_text(u24_at(defs_at(u24_at(defs_at(p), op_key_field::field)), op_field::name));
                sql_field* f = field_in_object(q, o, name);
                if (!f) {
                    // A key part that the query does not name still needs an entry to give its
                    // type and offset. It is not selected and so does not show in the output.
                    f = bss_new<sql_field>();
                    copy_name(f->f_name, name);
                    f->f_join = f;
                    if (!place_field(f, o)) {
                        // A key that names a field its object lacks makes the definition useless
                        // for access, and binding stops here.
                        sql_error(SQL_KEYS_CORRUPT, o->o_name);
                        return;
                    }
                    f->f_next = q->h_fields;
                    q->h_fields = f;
                }
                auto* part = bss_new<sql_key_part>();
                part->field = f;
                part->descending = u16_at(defs_at(p), op_key_field::descending) ? 1 : 0;
                *pt = part;
                pt = &part->next;
            }
            *kt = k;
            kt = &k->next;
        }
    }
    // INSERT: the columns pair with the selected values.
    if (q->h_flags & qryf::insert) {
        sql_field* c = q->insert_columns;
        sql_field* v = q->h_selected;
        // Columns and values pair by position, not by name. Text must meet text and number must
        // meet number, with the same number of elements; length and digits may differ. When the
        // loop ends with one list not used up, the counts differ.
        for (; c && v; c = c->f_selected, v = v->f_selected) {
            if (is_numeric_type(c->type) != is_numeric_type(v->type))
                sql_error(SQL_INSERT_INCOMPATIBLE, c->f_name);
            else if (c->occurs != v->occurs)
                sql_error(SQL_INSERT_OCCURS, c->f_name);
        }
        if (c || v)
            sql_error(SQL_SELECT_COUNT);
    }
    // A DISTINCT select without a sort list sorts on its columns, so that
    // equal rows meet.
    if ((q->h_flags & qryf::distinct) && !q->sort_list && !q->aggregates && !q->group_list) {
        // All selected columns become sort keys, in the order selected, because two rows are
        // duplicates only if every column agrees. A list from ORDER BY is left as it is, and
        // blocks with aggregates or GROUP BY are not touched.
        sql_list** tail = &q->sort_list;
        for (sql_field* f = q->h_selected; f; f = f->f_selected) {
            auto* e = bss_new<sql_list>();
            e->field = f;
            *tail = e;
            tail = &e->next;
        }
    }
    // Aggregate inputs that travel in the output record as hidden columns.
    if (q->aggregates)
        for (sql_field* f = q->h_fields; f; f = f->f_next)
            if ((f->f_flags & fldf::in_aggregate) && !(f->f_flags & fldf::computed) && !is_selected(q, f))
                append_selected(q, f);
    // So do the fields the rows are sorted or grouped on that are not
    // selected (named only in WHERE): the sort keys and the group test read
    // the output record.
    for (sql_list* list : {q->sort_list, q->group_list})
        for (sql_list* e = list; e; e = e->next)
            if (!(e->field->f_flags & fldf::computed) && !is_selected(q, e->field))
                append_selected(q, e->field);
}

}  // namespace quo
