// One SQL text compiled into a query image: the SELECT compiler in its
// back-end mode (compiler/select.h) with the back end's routines for its
// tables and columns. The text reaches the lexer and the SELECT compiler
// and nothing else: its names resolve to dictionary objects and fields
// under the table permissions, its values become literals of the image.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/builtins.h"
#include "base/optable/optable.h"
#include "base/values/storage.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/fields.h"
#include "compiler/lexer.h"
#include "compiler/objects.h"
#include "compiler/optable_writer.h"
#include "compiler/program.h"
#include "compiler/select.h"
#include "compiler/state.h"
#include "compiler/words.h"
#include "data/access/sql_text.h"
#include "data/table_permissions.h"
#include "engine/run_state.h"
#include "services/odbc/query.h"
#include "services/odbc/query_image.h"

namespace quo {

namespace {

// The image of one query may take this much of the code area.
constexpr uint32_t query_image_limit = 65500;

// An element field made for a reference "name#n" of an array field.
struct element_field {
    uint32_t field;
    uint32_t array;
    int number;
};

struct compile_state {
    std::string text;   // the SQL text, line ends turned into blanks
    bool given = false; // the lexer has had it
    std::vector<element_field> elements;
};
compile_state& cst()
{
    static compile_state s;
    return s;
}

const char* sql_line()
{
    compile_state& c = cst();
    if (c.given)
        return nullptr;
    c.given = true;
    return c.text.c_str();
}

// Every diagnostic line ends the compilation with its text.
void diagnostic_line(const char* format, ...)
{
    char text[600];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    set_error_text(text);
    if (!odbc_backend().error_text.empty())
        odbc_fail(odbc_backend().error_text.c_str());
}

void diagnostic_exit(int) { odbc_fail(odbc_backend().error_text.c_str()); }

uint8_t* obj(uint32_t object) { return code_at(object); }
const char* name_of_object(uint32_t object) { return area_text(u24_at(obj(object), op_object::name)); }
const char* name_of_field(uint32_t field) { return area_text(u24_at(code_at(field), op_field::name)); }
bool defined(uint32_t object) { return object && s16_at(obj(object), op_object::dict_index) >= 0; }

// An object the dictionary describes, under the table permissions of the
// connection's user.
void describe_object(uint32_t object, int index, const std::vector<uint8_t>& row, const std::string& table)
{
    if (check_table_permission(nullptr, nullptr, table.c_str()) != 0) {
        set_current_name(table.c_str());
        error_by_number(133);
    }
    load_object_info(object, row.data());
    set_u16(obj(object), op_object::dict_index, index);
    load_object_keys(object);
}

// A table name of the query: as written when the query or the dictionary
// knows it so, else converted (odbc_name_in).
std::string table_name_of(const char* name)
{
    const std::string written = odbc_name_as_written(name);
    std::vector<uint8_t> row;
    if (find_program_object(written.c_str()) || find_dict_object_named(written.c_str(), row) >= 0)
        return written;
    return odbc_name_in(name);
}

uint32_t find_or_add_object(const char* name)
{
    const std::string table = table_name_of(name);
    if (uint32_t o = find_program_object(table.c_str()))
        return o;
    uint32_t object = new_object(table.c_str());
    set_u16(obj(object), op_object::dict_index, -1);
    std::vector<uint8_t> row;
    int index = find_dict_object_named(table.c_str(), row);
    if (index >= 0)
        describe_object(object, index, row, table);
    return object;
}

uint32_t define_object_alias(const char* table_name, const char* alias_name)
{
    const std::string table = table_name_of(table_name);
    const std::string alias = odbc_name_in(alias_name);
    if (alias == table || odbc_name_as_written(alias_name) == table)
        return find_or_add_object(table.c_str());
    uint32_t existing = find_program_object(alias.c_str());
    if (defined(existing))
        comp_error("Table name already defined", alias.c_str());
    std::vector<uint8_t> row;
    int index = find_dict_object_named(table.c_str(), row);
    if (index < 0) {
        set_current_name(table.c_str());
        error_by_number(15);
    }
    uint32_t object = existing ? existing : new_object(alias.c_str());
    describe_object(object, index, row, table);
    return object;
}

// [name] or name#n: the dictionary field, or the field of element n of an
// array field. The name is taken as written when a field has it so, else
// converted (odbc_name_in).
uint32_t column_field(const char* name)
{
    const std::string written = odbc_name_as_written(name);
    const size_t written_hash = written.find('#');
    const std::string column =
        is_field_name(written.substr(0, written_hash).c_str()) ? written : odbc_name_in(name);
    const size_t hash = column.find('#');
    const std::string base_name = column.substr(0, hash);
    uint32_t array = get_field(base_name.c_str(), nullptr);
    if (!array || hash == std::string::npos)
        return array;
    const std::string digits = column.substr(hash + 1);
    int number = digits.empty() || digits.size() > 4 ? -1 : 0;
    for (char c : digits)
        number = c >= '0' && c <= '9' && number >= 0 ? number * 10 + (c - '0') : -1;
    const uint8_t* a = code_at(array);
    const int occurs = u16_at(a, op_field::occurs);
    if (occurs < 2)
        comp_error("Field not subscripted", column.c_str());
    if (number < 1 || number > occurs)
        comp_error("Invalid subscript amount", column.c_str());
    const std::string element = base_name + element_suffix(number, occurs);
    if (uint32_t known = find_field(element.c_str()))
        return known;
    uint32_t field = add_global_field(element.c_str(), u16_at(a, op_field::type_word), char(a[op_field::type_letter]), 1);
    uint8_t* f = code_at(field);
    a = code_at(array);
    set_u16(f, op_field::dict_id, u16_at(a, op_field::dict_id));
    set_u16(f, op_field::origin, s16_at(a, op_field::origin));
    set_u16(f, op_field::like_origin, s16_at(a, op_field::like_origin));
    cst().elements.push_back({field, array, number});
    return field;
}

// A result column: numbers in binary storage of at most 18 digits.
uint32_t define_result_field(const char* name, const expr_summary& sum)
{
    if (find_field(name)) {
        set_current_name(name);
        error_by_number(4);
    }
    uint16_t type_word;
    char kind = char(sum.kind ? sum.kind : 'N');
    if (sum.numeric() || !sum.alpha()) {
        int decimals = std::min<int>(sum.decimals, 18);
        int digits = std::min<int>(sum.digits, 18 - decimals);
        if (digits + decimals == 0)
            digits = 1;
        if (kind == 'D')
            type_word = 0x2080;
        else if (kind == 'T' || kind == 'J' || kind == 'L')
            type_word = 0x2100;
        else {
            type_word = make_type_word(tw_integer, digits, decimals, true);
            kind = 'N';
        }
    } else {
        type_word = uint16_t(std::clamp<int>(sum.length, 1, 4096));
        if (kind != 'S')
            kind = 'A';
    }
    uint32_t field = add_global_field(name, type_word, kind, 1);
    give_field_storage(field);
    return field;
}

// The FROM objects of a select that hold a field, and whether they are
// defined.
void resolve_sql_columns(uint32_t def)
{
    const uint8_t* d = code_at(def);
    for (uint32_t f = u24_at(d, select_def::first_object); f; f = u24_at(code_at(f), sel_object::next)) {
        uint32_t object = u24_at(code_at(f), sel_object::object);
        if (object && !defined(object) && (u16_at(code_at(f), sel_object::flags) & sel_object::flag_in_from))
            odbc_fatal("Table not defined '%s'", name_of_object(object));
    }
    for (uint32_t e = u24_at(d, select_def::first_field); e; e = u24_at(code_at(e), sel_field::next)) {
        const uint8_t* r = code_at(e);
        const uint16_t flags = u16_at(r, sel_field::flags);
        if (flags & (sel_field::flag_computed | sel_field::flag_host))
            continue;
        const uint32_t field = u24_at(r, sel_field::field);
        const uint32_t from = u24_at(r, sel_field::object);
        if (from) {
            const uint32_t object = u24_at(code_at(from), sel_object::object);
            if (!(u16_at(code_at(from), sel_object::flags) & sel_object::flag_in_from))
                comp_error("Referenced object not in FROM list", object ? name_of_object(object) : "");
            if (!defined(object) || !fld_in_object(field, object))
                comp_error("Column not in table", name_of_field(field));
            continue;
        }
        int holders = 0;
        for (uint32_t f = u24_at(d, select_def::first_object); f; f = u24_at(code_at(f), sel_object::next)) {
            uint32_t object = u24_at(code_at(f), sel_object::object);
            if ((u16_at(code_at(f), sel_object::flags) & sel_object::flag_in_from) && defined(object) &&
                fld_in_object(field, object))
                ++holders;
        }
        if (holders > 1)
            comp_error("Ambiguous column", name_of_field(field));
        if (holders == 0)
            comp_error("Column not in any tables selected", name_of_field(field));
    }
}

// The words SQL text keeps: operators and punctuation, the words of the
// SELECT grammar, and a built-in function's name before its "(". Every
// other word of the language is a name there, so that a column may be
// called NAME or DATE.
bool sql_keyword(uint32_t code)
{
    constexpr uint32_t classes = VERB_CLASS_UNIT | VERB_CLASS_STATEMENT | VERB_CLASS_CLAUSE | VERB_CLASS_OPERAND;
    if (!(code & classes))
        return true;
    const word_codes& w = words();
    for (uint32_t kept : {w.select, w.from, w.where, w.group, w.by, w.having, w.order, w.union_, w.all, w.distinct,
                          w.distinctrow, w.as, w.asc, w.ascending, w.desc, w.for_, w.update, w.for_update, w.on,
                          w.index, w.left, w.right, w.optional, w.like, w.in, w.collate})
        if (code == kept)
            return true;
    return (code & VERB_CLASS_OPERAND) && next_char_on_line() == '(';
}

// Name arguments of built-in functions: fields and objects of the query.
uint32_t name_argument(int kind, const char* name)
{
    if (kind == arg_object)
        return find_or_add_object(name);
    if (kind == arg_report)
        return 0;
    return column_field(name);
}

// The fields the query references, in the records of its objects; each
// element field at its array's place plus the elements before it.
void load_query_fields()
{
    for (uint32_t o = u24_at(code_at(0), op_table_header::first_object); o; o = u24_at(obj(o), op_object::next)) {
        if (!defined(o))
            odbc_fatal("Table not defined '%s'", name_of_object(o));
        loadfields(o, false);
        const bool joins = !(u16_at(obj(o), op_object::flags) & op_object::flag_no_field_joins);
        const uint32_t record = u24_at(obj(o), op_object::record);
        for (const element_field& e : cst().elements) {
            for (uint32_t l = u24_at(obj(o), op_object::first_field); l;
                 l = u24_at(code_at(l), op_obj_field::next_of_object)) {
                if (u24_at(code_at(l), op_obj_field::field) != e.array)
                    continue;
                const uint32_t size = u16_at(code_at(e.array), op_field::element_size);
                const uint32_t offset = u16_at(code_at(l), op_obj_field::offset) + uint32_t(e.number - 1) * size;
                // The element's column is the array's column of that element.
                if (!u24_at(code_at(e.field), op_field::column_name)) {
                    const std::string column = raw_column_name(code_at(0), e.array, obj(o), 0, e.number);
                    set_u24(code_at(e.field), op_field::column_name, save_string(column.c_str()));
                }
                link_field(o, e.field, offset);
                if (joins && !u24_at(code_at(e.field), op_field::value))
                    set_u24(code_at(e.field), op_field::value, record + offset);
                break;
            }
        }
    }
}

void set_up_compiler()
{
    compile_state& c = cst();
    c.given = false;
    c.elements.clear();
    reset_areas();
    area_state& a = areas();
    a.code_limit = query_image_limit;
    a.code_limit_text = "Query is too large";
    reset_program_state();
    reset_expr_program();
    reset_field_state();
    reset_select_compile_state();

    reset_diag_state();
    diag_state& dg = diag();
    dg.brief_mode = true;
    dg.warnings_off = true;
    dg.info_off = true;
    dg.output = diagnostic_line;
    dg.exit_routine = diagnostic_exit;

    reset_lexer_state();
    lexer_state& lex = lexer();
    lex.comma_is_token = true;
    lex.split_operators = true;
    lex.control_allowed = true;
    lex.line_reader = sql_line;
    lex.keyword_filter = sql_keyword;
    lex.scan = "";

    compiler().sql_mode = true;
    sql_select_hooks& h = sql_hooks();
    h.find_or_add_object = find_or_add_object;
    h.define_object_alias = define_object_alias;
    h.column_field = column_field;
    h.define_result_field = define_result_field;
    h.resolve_sql_columns = resolve_sql_columns;

    expr_hooks& e = expr().hooks;
    e.emit_op = emit_op;
    e.field_operand = compile_field_operand;
    e.name_argument = name_argument;
    e.mode_value = nullptr;
    e.put_aggregate = put_aggr;
    e.translate_texts = false;
    e.if_then_else = false;

    alloc_code(op_table_header::size);
    alloc_data(2);
}

}  // namespace

int compile_odbc_query(odbc_statement& st)
{
    compile_state& c = cst();
    c.text = st.sql;
    for (char& ch : c.text)
        if (ch == '\r' || ch == '\n')
            ch = ' ';
    set_up_compiler();
    const word_codes& w = words();
    uint32_t t = get_token();
    const bool parenthesised = t == w.lparen;
    if (parenthesised)
        t = get_token();
    if (t != w.select) {
        odbc_backend().error_text.clear();
        return -1;
    }
    accept_token();
    const uint32_t def = compile_select(false, parenthesised, 0, 0);
    if (get_token() != tok_eof)
        odbc_fatal("Syntax error '%s'", lexer().token_text);
    load_query_fields();
    pad_area_breaks();
    put_query_image(st, def, areas().code, areas().code_break, areas().data, areas().data_break);
    return 0;
}

}  // namespace quo
