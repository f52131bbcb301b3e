// Field definitions, field references and modes.
#include "compiler/fields.h"

#include <algorithm>
#include <cstring>

#include "base/optable/optable.h"
#include "base/pictures.h"
#include "base/values/storage.h"
#include "base/verbs.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/display.h"
#include "compiler/expr.h"
#include "compiler/helpers.h"
#include "compiler/helpers.h"
#include "compiler/lexer.h"
#include "compiler/neighbours.h"
#include "compiler/program.h"
#include "compiler/report.h"
#include "compiler/select.h"
#include "compiler/units.h"
#include "compiler/words.h"
#include "data/dictionary.h"

namespace quo {

namespace {

// State shared by the functions below. It holds the lookups by name for global fields and modes,
// the tail of each chain so that records can be appended, the mode usage bits, and the last
// dictionary record searched for with its index. The fields and modes themselves are records in
// the code area, linked by offset from the header at offset 0, so an offset of 0 can stand for
// none throughout.
field_tables g_fields;

const char* text_at(uint32_t offset) { return reinterpret_cast<const char*>(code_at(offset)); }

// Only the first 30 characters count, the same cut that save_name and field_key make, so a longer
// name still matches its stored form.
bool same_name(uint32_t text, const char* name) { return std::strncmp(text_at(text), name, 30) == 0; }

// A name that may not name a field or mode: reserved, a number or a date.
bool is_reserved_name(const char* name)
{
    // strncpy adds no terminator when the name fills the buffer, so the last byte is set by hand.
    char copy[lex_token_size];
    std::strncpy(copy, name, sizeof copy - 1);
    copy[sizeof copy - 1] = '\0';
    int c = classify_name(copy);
    return c == 3 || c == 4;
}

// Every stored name is cut to 30 characters here. The limit has to agree with field_key and
// same_name, or a long name would be stored in one form and looked up in another.
uint32_t save_name(const char* name)
{
    char cut[31];
    std::strncpy(cut, name, 30);
    cut[30] = '\0';
    return save_string(cut);
}

// Where the columns of a dictionary field record lie, read once from the
// field table's definition.
struct dict_field_columns {
    int name, id, desc, type, occurs, col_name, flags;
};

const dict_field_columns& dict_field_layout()
{
    // Filled on the first call and kept from then on, even across reset_field_state. The
    // dictionary must be there by then: lookup_dict_field tests the dictionary count before it
    // asks for the layout, and the other users come after a lookup or a test of their own.
    static const dict_field_columns columns = [] {
        auto column = [](const char* name) { return dict_column_offset(dict_field_table, name); };
        return dict_field_columns{column("fld_name"), column("fld_id"),       column("fld_desc"), column("fld_type"),
                                  column("fld_occurs"), column("fld_col_name"), column("fld_flags")};
    }();
    return columns;
}

// A new field record, named and numbered, of one element and no dictionary
// id; a global one (any origin but a local field's) goes to the end of the
// global chain and into the lookup by name.
uint32_t new_field_record(const char* name, int16_t origin)
{
    uint32_t field = alloc_code(op_field::size);
    uint8_t* header = code_at(0);
    uint8_t* rec = code_at(field);
    set_u24(rec, op_field::name, save_name(name));
    // The count before the increment is the number, so the first field gets 0. Local fields draw
    // from the same count as global ones.
    uint16_t number = u16_at(header, op_table_header::field_count);
    set_u16(rec, op_field::field_number, number);
    set_u16(header, op_table_header::field_count, number + 1);
    set_u16(rec, op_field::dict_id, 0xFFFF);
    set_u16(rec, op_field::origin, origin);
    // 0xFFFF reads back as -1 through s16_at, which dict_field_doc turns away as no dictionary. A
    // real dictionary index, 0 or more, is kept.
    set_u16(rec, op_field::like_origin, origin >= 0 ? origin : 0xFFFF);
    set_u16(rec, op_field::occurs, 1);
    if (origin != op_field::origin_local) {
        field_tables& fs = fields();
        if (fs.last_global)
            set_u24(code_at(fs.last_global), op_field::next, field);
        else
            set_u24(header, op_table_header::first_field, field);
        fs.last_global = field;
        // Assignment makes the newest field of a name the one that is found, while an older one
        // stays in the chain. This happens before the clauses of a definition are read.
        fs.globals[field_key(name)] = field;
    }
    return field;
}

// A field the dictionary defines, made from the cached record: it gets its
// storage from the objects that hold it or at the end of the program.
uint32_t make_dict_field(const char* name, int index)
{
    // The record read here is the one lookup_dict_field has just left in the cache, so that call
    // must have succeeded for this very name, with no other lookup in between.
    const dict_field_columns& c = dict_field_layout();
    const uint8_t* d = fields().dict_record.data();
    uint16_t tw = u16_at(d, c.desc);
    int occurs = s16_at(d, c.occurs);
    uint32_t size = type_length(static_cast<uint16_t>(tw & 0x7FFF));
    // The occurs count is read as signed, so a negative one is caught before it turns into a huge
    // product. Up to 4096 bytes are accepted: 102 elements of 40 bytes make 4080 and pass, 103
    // make 4120 and do not. The test comes before any record is allocated.
    if (occurs < 1 || size * uint32_t(occurs) >= 4097)
        msg_and_exit("Storage size too great for field '%s'", name);
    uint32_t field = new_field_record(name, int16_t(index));
    uint8_t* rec = code_at(field);
    set_u16(rec, op_field::occurs, occurs);
    set_u8(rec, op_field::type_letter, d[c.type]);
    set_u16(rec, op_field::type_word, tw);
    set_u16(rec, op_field::element_size, static_cast<int>(size));
    set_u16(rec, op_field::dict_id, u16_at(d, c.id));
    set_u16(rec, op_field::origin, index);
    set_u16(rec, op_field::like_origin, index);
    // Only the three low bits are taken over. They are the ones read_field_clauses sets for upper
    // case (1), lower case (2) and justify (4).
    set_u16(rec, op_field::flags, u16_at(d, c.flags) & 7);
    const char* column = reinterpret_cast<const char*>(d + c.col_name);
    // The column name fills up to 16 bytes, perhaps with no terminator and with blanks behind it,
    // hence strnlen and the trimming. One that starts with a blank or a zero byte counts as not
    // given, and one equal to the field name shares that stored string.
    if (static_cast<unsigned char>(column[0]) > ' ') {
        std::string col(column, strnlen(column, 16));
        while (!col.empty() && col.back() == ' ')
            col.pop_back();
        set_u24(rec, op_field::column_name, col == name ? u24_at(rec, op_field::name) : save_string(col.c_str()));
    }
    return field;
}

// The word is a member pointer because the token codes are read from words() at run time, while
// the table itself is constant. The default type serves a field that has a type word but no
// picture.
struct type_word_entry {
    uint32_t word_codes::*word;
    char letter;
    uint16_t default_type;
};

const type_word_entry type_words[] = {
    {&word_codes::alpha, 'A', 0x0028},     {&word_codes::string, 'S', 0x0028},
    {&word_codes::number, 'N', 0x25C4},    {&word_codes::numeric, 'N', 0x25C4},
    {&word_codes::decimal, 'N', 0x25C4},   {&word_codes::money, 'N', 0x25C4},
    {&word_codes::float_, 'F', 0x45C4},    {&word_codes::floating, 'F', 0x45C4},
    {&word_codes::packed, 'P', 0x0DC4},    {&word_codes::zoned, 'Z', 0x15C4},
    {&word_codes::date, 'D', 0x2080},      {&word_codes::time, 'T', 0x2100},
    {&word_codes::date_time, 'J', 0x2100}, {&word_codes::gmt_date_time, 'J', 0x2100},
    {&word_codes::local_date_time, 'L', 0x2100}, {&word_codes::boolean, 'B', 0x1020},
    {&word_codes::binary_large_object, 'X', 0x0001}, {&word_codes::blob, 'X', 0x0001},
    {&word_codes::color, 'N', 0x20A0},     {&word_codes::colour, 'N', 0x20A0},
};

// The clauses of one field definition while they are read.
struct field_clauses {
    // Says that the type word is settled, which a picture, a successful LIKE or a colour type can
    // each do. It does not mean that a picture clause was read.
    bool pic = false;
    bool type = false;
    bool like = false;
    // Set by the upper case, lower case and justify clauses. A LIKE after any of them is reported.
    bool cases = false;
    bool occurs = false;
    bool column = false;
    bool drill = false;
    // Stays 0 until TYPE or LIKE supplies a letter; finish_field_type then derives it from the
    // picture.
    char letter = 0;
    uint16_t type_word = 0;
};

// Settles type word and letter once all clauses are read, since TYPE and PICTURE may come in
// either order. With both, the picture's word is bent to the letter and checked against it; with a
// letter alone, the default type stands; with a picture alone, the letter is N for a numeric one
// and A for the rest.
void finish_field_type(uint32_t field, field_clauses& fc)
{
    uint8_t* rec = code_at(field);
    uint16_t tw = fc.type_word;
    char letter = fc.letter;
    if (letter && fc.pic) {
        // For F and P the mask 0x87FF keeps the top bit, which is the rounding mark, and the low
        // eleven bits, and clears the four between them for the new storage form. A word of 0x25C4
        // becomes 0x05C4 before the float or decimal bit goes in.
        if (letter == 'Z')
            tw = static_cast<uint16_t>((tw & ~tw_numeric) | tw_text_digits);
        else if (letter == 'F')
            tw = static_cast<uint16_t>((tw & 0x87FF) | tw_float);
        else if (letter == 'P')
            tw = static_cast<uint16_t>((tw & 0x87FF) | tw_decimal);
        if (!check_type_letter(letter, static_cast<uint16_t>(tw & 0x7FFF)))
            error_by_number(44);
    } else if (!letter) {
        if (!fc.pic)
            comp_error("PICTURE/TYPE missing", text_at(u24_at(rec, op_field::name)));
        letter = (tw & tw_numeric) ? 'N' : 'A';
    }
    set_u16(rec, op_field::type_word, tw);
    set_u8(rec, op_field::type_letter, static_cast<uint8_t>(letter));
}

// Copies the type, letter, dictionary id, flags and occurs count of another field into the one
// being defined. Fields already known to the program are tried first, then the dictionary. On
// false the clauses gathered so far are unchanged, and the error has been reported.
bool copy_like(uint32_t field, field_clauses& fc)
{
    lexer_state& lex = lexer();
    if (get_token() != tok_name) {
        error_by_number(13);
        return false;
    }
    uint32_t other = find_field(lex.token_text);
    uint8_t* rec = code_at(field);
    if (!other) {
        int index = lookup_dict_field(lex.token_text);
        if (index < 0) {
            set_current_name(lex.token_text);
            error_by_number(16);
            skip_to_clause();
            return false;
        }
        const dict_field_columns& c = dict_field_layout();
        const uint8_t* d = fields().dict_record.data();
        // Only like_origin names the dictionary. The origin stays that of the program or unit,
        // which is what lets give_field_storage give the field room of its own.
        set_u16(rec, op_field::like_origin, index);
        set_u16(rec, op_field::dict_id, u16_at(d, c.id));
        fc.type_word = u16_at(d, c.desc);
        fc.letter = static_cast<char>(d[c.type]);
        // The copied type counts as a picture, so a later TYPE changes the letter but keeps the
        // type word, except for a colour type. The pair is checked at the end.
        fc.pic = true;
        // An OCCURS read before LIKE wins over the copied count; one read after it simply
        // overwrites the count.
        if (!fc.occurs)
            set_u16(rec, op_field::occurs, std::max<int>(1, s16_at(d, c.occurs)));
        set_u16(rec, op_field::flags, u16_at(rec, op_field::flags) | (u16_at(d, c.flags) & 7));
        return true;
    }
    // A global field is in the lookup before its clauses are read, so LIKE with its own name finds
    // the half-built record.
    if (other == field) {
        comp_error("Field defined as itself", lex.token_text);
        return false;
    }
    const uint8_t* src = code_at(other);
    set_u16(rec, op_field::dict_id, u16_at(src, op_field::dict_id));
    set_u16(rec, op_field::like_origin, u16_at(src, op_field::like_origin));
    fc.type_word = u16_at(src, op_field::type_word);
    fc.letter = static_cast<char>(src[op_field::type_letter]);
    fc.pic = true;
    set_u16(rec, op_field::flags, u16_at(rec, op_field::flags) | (u16_at(src, op_field::flags) & 7));
    if (!fc.occurs)
        set_u16(rec, op_field::occurs, u16_at(src, op_field::occurs));
    return true;
}

// The definition clauses of a field; false when a clause word that is no
// field clause ended them (it stays current).
void read_field_clauses(uint32_t field, bool local)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    field_clauses fc;
    uint8_t* rec = code_at(field);
    // [IS] "text" into a text of the field, once.
    auto text_clause = [&](int slot, bool& seen) {
        // IS is optional, so any other token goes back to be read as the text.
        if (get_token() != w.is)
            push_back_token();
        if (seen)
            error_by_number(41);
        if (get_token() != tok_alpha) {
            error_by_number(0);
            return;
        }
        set_u24(rec, slot, save_string(lex.token_text));
        seen = true;
    };
    while (true) {
        uint32_t t = get_token();
        if (t == w.pic || t == w.picture) {
            // A picture may replace a type that LIKE brought in, but not one settled by an earlier
            // picture or by a colour type. The letter copied by LIKE stays and must still suit the
            // new picture.
            if (fc.pic && !fc.like) {
                error_by_number(41);
                skip_to_clause();
                continue;
            }
            picture_clause pic;
            if (parse_picture_clause(pic, false) == 0) {
                fc.type_word = pic.type_word;
                fc.pic = true;
            }
        } else if (t == w.type) {
            if (get_token() != w.is)
                push_back_token();
            uint32_t word = get_token();
            const type_word_entry* found = nullptr;
            for (const type_word_entry& e : type_words)
                if (words().*e.word == word)
                    found = &e;
            // A type word is taken whatever its class: STRING is also a
            // statement word, which would otherwise stick.
            if (found && is_statement_word(word))
                accept_token();
            // A repeated TYPE is reported, yet the later word still takes effect.
            if (fc.type)
                error_by_number(41);
            if (!found) {
                error_by_number(43);
                continue;
            }
            fc.type = true;
            fc.letter = found->letter;
            // A type word after a picture leaves the picture's type word alone; without a picture
            // it supplies its default, which a later picture replaces. The colour types are the
            // exception: they override a picture already read and mark the type as settled.
            if (found->default_type == 0x20A0 || !fc.pic) {
                fc.type_word = found->default_type;
                if (found->default_type == 0x20A0)
                    fc.pic = true;
            }
        } else if (t == w.like) {
            // LIKE has to come before the clauses that refine what it copies. OCCURS is not tested
            // here because it may stand on either side.
            if (fc.pic || fc.type || fc.cases)
                error_by_number(41);
            fc.like = copy_like(field, fc);
        } else if (t == w.occurs) {
            uint32_t n = get_token();
            double v = lex.value;
            if (n != tok_number || (lex.type_word & 0x1F) || v < 1 || v > 32767) {
                error_by_number(78);
            } else {
                set_u16(rec, op_field::occurs, static_cast<int>(v));
                fc.occurs = true;
            }
            if (get_token() != w.times)
                push_back_token();
        } else if (t == w.upper_case || t == w.lower_case) {
            uint16_t flags = u16_at(rec, op_field::flags);
            uint16_t mine = t == w.upper_case ? 0x0001 : 0x0002;
            // The exclusive or swaps 1 and 2, giving the opposite case bit. With upper case and
            // justify set (5), a lower case clause clears 1 with a warning and stores 6: the later
            // clause wins and justify is kept.
            uint16_t other = mine ^ 0x0003;
            if (flags & other) {
                warning_by_number(118);
                flags &= ~other;
            }
            set_u16(rec, op_field::flags, flags | mine);
            fc.cases = true;
        } else if (t == w.justify) {
            set_u16(rec, op_field::flags, u16_at(rec, op_field::flags) | 0x0004);
            fc.cases = true;
        } else if (t == w.data_base_column_name || t == w.db_column_name) {
            text_clause(op_field::column_name, fc.column);
        } else if (t == w.use_name_in_data_base || t == w.use_name_in_db) {
            // Shares its mark with the explicit column name clauses, so a second naming of the
            // column is reported whichever form came first. The column then points at the field's
            // own stored name, with no second copy.
            if (fc.column)
                error_by_number(41);
            set_u24(rec, op_field::column_name, u24_at(rec, op_field::name));
            fc.column = true;
        } else if (t == w.drill_back) {
            text_clause(op_field::drill_back, fc.drill);
        } else if (is_clause_word(t) && !is_statement_word(t) && !local && !definition_follows()) {
            // Only a foreign clause word in a global definition is reported and skipped. A
            // statement word, any such word in a local definition, or one that begins the next
            // definition ends the clauses and is pushed back for the caller.
            error_by_number(5);
            skip_to_clause();
        } else {
            push_back_token();
            break;
        }
    }
    // Has to run before the checks below, which read the type word it stores in the record.
    finish_field_type(field, fc);
    uint16_t tw = u16_at(rec, op_field::type_word);
    // Case and justify flags suit text only. Testing at the end also catches flags that came
    // through LIKE and a numeric type given after them.
    if ((tw & tw_numeric) && (u16_at(rec, op_field::flags) & 7))
        error_by_number(41);
    // new_field_record starts a field at 1, but the scratch record of skip_field_clauses does not
    // pass through it.
    if (u16_at(rec, op_field::occurs) < 1)
        set_u16(rec, op_field::occurs, 1);
    uint32_t size = type_length(static_cast<uint16_t>(tw & 0x7FFF));
    // The limit is on all elements together: 819 elements of 40 bytes make 32760 and fit, 820 make
    // 32800 and are reported. The element size is then stored as 0.
    if (size * u16_at(rec, op_field::occurs) > 32767) {
        error_by_number(79);
        size = 0;
    }
    set_u16(rec, op_field::element_size, static_cast<int>(size));
}

}  // namespace

// Returns the byte offset of a column in a record of the table, or -1 when it has none of that
// name. Each link record of the object holds the offset and points to the field record with the
// name; all these offsets count from the definition, not from the program's code area.
int dict_column(dict_table table, const char* wanted)
{
    const uint8_t* def = dict_definition(table);
    for (uint32_t l = u24_at(def, op_object::first_field); l; l = u24_at(def + l, op_obj_field::next_of_object)) {
        uint32_t f = u24_at(def + l, op_obj_field::field);
        if (!std::strcmp(reinterpret_cast<const char*>(def + u24_at(def + f, op_field::name)), wanted))
            return int(u16_at(def + l, op_obj_field::offset));
    }
    return -1;
}

field_tables& fields() { return g_fields; }
// The offsets held in the tables are good only for the code area they were allocated in, so none
// may be carried over into a new one.
void reset_field_state() { g_fields = field_tables{}; }

// Two names alike in their first 30 characters share one key and count as the same name.
std::string field_key(const char* name) { return std::string(name, strnlen(name, 30)); }

// Returns the dictionary index of a field, or -1 when there is no dictionary or no such field. On
// success the whole record stays in the cache, where make_dict_field and copy_like read it at
// once; the next lookup of another name overwrites it.
int lookup_dict_field(const char* name)
{
    if (dictionaries().count == 0)
        return -1;
    field_tables& fs = fields();
    const dict_field_columns& c = dict_field_layout();
    size_t size = std::max<size_t>(size_t(dict_record_size(dict_field_table)), 120);
    // The cache answers only for a name that was found last time. A miss leaves a negative index,
    // so the same name is searched for again.
    if (fs.dict_record.size() == size && fs.dict_index >= 0 &&
        std::strncmp(reinterpret_cast<const char*>(fs.dict_record.data() + c.name), name, 30) == 0)
        return fs.dict_index;
    // Zeroing first leaves nothing of the previous record behind a shorter name in the search key.
    fs.dict_record.assign(size, 0);
    std::memcpy(fs.dict_record.data() + c.name, name, strnlen(name, 30));
    // The search here goes by name (1) with no particular dictionary given (-1);
    // default_drill_back searches one dictionary by field id (2).
    fs.dict_index = find_dict_field(-1, fs.dict_record.data(), 1);
    return fs.dict_index;
}

// Wiping the name in the cached record makes the next lookup of that field search the dictionaries
// again. The record's other columns and the index are left alone.
void forget_dict_field()
{
    field_tables& fs = fields();
    if (!fs.dict_record.empty())
        std::memset(fs.dict_record.data() + dict_field_layout().name, 0, 30);
}

// Fetches one line of a field's documentation, without trailing blanks; an empty result means a
// dictionary index out of range or no such line. The column offsets are read on the first call
// that passes the range test, so a dictionary is present by then.
std::string dict_field_doc(int dictionary, uint16_t field_id, int type, int line)
{
    if (dictionary < 0 || dictionary >= dictionaries().count)
        return "";
    static const int doc_type = dict_column_offset(dict_doc_table, "doc_type");
    static const int doc_id = dict_column_offset(dict_doc_table, "doc_id");
    static const int doc_line_no = dict_column_offset(dict_doc_table, "doc_line_no");
    static const int doc_line = dict_column_offset(dict_doc_table, "doc_line");
    // The extra zero byte ends the text even when the line runs to the last byte of the record.
    std::vector<uint8_t> doc(size_t(dict_record_size(dict_doc_table)) + 1, 0);
    put_be16(doc.data() + doc_type, type);
    put_be16(doc.data() + doc_id, field_id);
    put_be16(doc.data() + doc_line_no, line);
    if (find_dict_doc(dictionary, doc.data(), 1) < 0)
        return "";
    std::string text(reinterpret_cast<const char*>(doc.data() + doc_line));
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Gives a field with no drill-back text the one its dictionary holds. It goes by like_origin, so a
// program field defined LIKE a dictionary field gets the text too, and a text set by a clause is
// never replaced.
void default_drill_back(uint32_t field)
{
    uint8_t* rec = code_at(field);
    int16_t index = s16_at(rec, op_field::like_origin);
    if (u24_at(rec, op_field::drill_back))
        return;
    std::string text = dict_field_doc(index, u16_at(rec, op_field::dict_id), 5, 0);
    if (text.empty())
        return;
    // A text written for the dictionary's name of the field speaks of the
    // program's name instead: %dictname% becomes %progname%.
    const dict_field_columns& c = dict_field_layout();
    // A buffer of its own, so the search by id does not disturb the record cached for
    // lookup_dict_field.
    std::vector<uint8_t> dict_rec(std::max<size_t>(size_t(dict_record_size(dict_field_table)), 120), 0);
    put_be16(dict_rec.data() + c.id, u16_at(rec, op_field::dict_id));
    const char* own = text_at(u24_at(rec, op_field::name));
    if (find_dict_field(index, dict_rec.data(), 2) >= 0) {
        std::string dict_name(reinterpret_cast<const char*>(dict_rec.data() + c.name),
                              strnlen(reinterpret_cast<const char*>(dict_rec.data() + c.name), 30));
        if (dict_name != own) {
            std::string out;
            size_t p = 0;
            // Copies the text pair by pair of percent signs, changing a group only when it is
            // exactly the dictionary's name. With dictionary name cust_id and own name customer,
            // orders%cust_id%open has its signs at 6 and 14 and becomes orders%customer%open. A
            // sign without a partner is copied with the rest as it stands.
            while (p < text.size()) {
                size_t open = text.find('%', p);
                // Without this test, adding 1 to npos would wrap to 0 and search the text from its
                // start.
                size_t close = open == std::string::npos ? open : text.find('%', open + 1);
                if (close == std::string::npos) {
                    out += text.substr(p);
                    break;
                }
                std::string group = text.substr(open + 1, close - open - 1);
                out += text.substr(p, open - p) + "%" + (group == dict_name ? std::string(own) : group) + "%";
                p = close + 1;
            }
            text = out;
        }
    }
    set_u24(code_at(field), op_field::drill_back, save_string(text.c_str()));
}

// Returns the record offset or 0. The locals of the unit being compiled are tried first and so
// hide a global field of the same name. The dictionary is not searched and nothing is created.
uint32_t find_field(const char* name)
{
    if (uint32_t unit = program().current_unit) {
        for (uint32_t f = u24_at(code_at(unit), proc_header::first_local); f; f = u24_at(code_at(f), op_field::next))
            if (same_name(u24_at(code_at(f), op_field::name), name))
                return f;
    }
    auto it = g_fields.globals.find(field_key(name));
    return it == g_fields.globals.end() ? 0 : it->second;
}

void skip_field_clauses()
{
    // The clauses are parsed into a scratch record that is in no chain and no lookup. Setting the
    // break back then releases it along with the texts saved on the way; errors in the clauses are
    // still reported.
    uint32_t brk = alloc_code(0);
    read_field_clauses(alloc_code(op_field::size), false);
    setbss(brk);
}

// Tests only the part after the first dot; the object before it is not checked. A dictionary field
// counts although no record is made for it, but the lookup does move the cached dictionary record.
bool is_field_name(const char* name)
{
    const char* dot = std::strchr(name, '.');
    const char* field_name = dot ? dot + 1 : name;
    return find_field(field_name) || lookup_dict_field(field_name) >= 0;
}

// Adds a field without reading any clauses. It gets no storage here; that comes from
// give_field_storage when the field is first referred to.
uint32_t add_global_field(const char* name, uint16_t type_word, char kind, int occurs)
{
    uint32_t field = new_field_record(name, op_field::origin_program);
    uint8_t* rec = code_at(field);
    set_u16(rec, op_field::occurs, occurs);
    set_u16(rec, op_field::type_word, type_word);
    set_u16(rec, op_field::element_size, static_cast<int>(type_length(type_word)));
    set_u8(rec, op_field::type_letter, uint8_t(kind));
    return field;
}

uint32_t define_field(const char* name, bool local)
{
    // The field is defined even under a refused name, so later references to it find a record.
    if (is_reserved_name(name))
        error_by_number_ctx(39, name);
    uint32_t field = new_field_record(name, local ? op_field::origin_local : op_field::origin_program);
    if (!local) {
        // The program's own definition hides the dictionary's, because get_field asks find_field
        // first; hence a warning and not an error.
        if (lookup_dict_field(name) >= 0) {
            set_current_name(name);
            warning_by_number(33);
        }
    }
    if (lookup_mode(name))
        comp_warning("Potential conflict between field and mode of same name", name);
    read_field_clauses(field, local);
    return field;
}

// Returns 0 with the type word, width and text of a picture, or 1 with the operation chain of an
// expression that yields the picture at run time. Otherwise the error has been reported and the
// output is not to be used.
int parse_picture_clause(picture_clause& out, bool operand_allowed)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    out = picture_clause{};
    uint32_t t = get_raw_token();
    if (t == w.is)
        t = get_raw_token();
    if (t != tok_raw && t != tok_alpha && t != tok_name && t != tok_number) {
        error_by_number(42);
        return skip_to_clause();
    }
    // Copied because the tokens read below overwrite the lexer's text.
    char text[lex_token_size];
    std::strcpy(text, lex.token_text);
    for (char* p = text; *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p - 'A' + 'a');
    int kind = compile_picture(text);
    if (t == tok_raw || t == tok_name) {
        // A bare word that reads as a field or function reference is an
        // expression; one that is also a valid picture (x(5) beside a field
        // x) is the picture.
        std::string head(text, std::strcspn(text, "[("));
        if (kind < 0 && (find_field(head.c_str()) || is_operand_word(find_verb(head.c_str())))) {
            // An expression is taken only where the caller allows one, and only as a bare name:
            // amount can pass, amount[2] cannot, since the raw token has already swallowed its
            // subscript.
            if (!operand_allowed || head.size() != std::strlen(text)) {
                error_by_number(139);
                return skip_to_clause();
            }
            // The picture is the text of an expression, taken when the
            // statement runs; the result summary of the item stays.
            expr_summary saved = expr().sum;
            push_expr_level();
            int bad = compile_expr_after_name(head.c_str());
            if (!bad)
                bad = finish_expression();
            // Chain and summary belong to the inner level and must be read before it is popped.
            // The pop comes before the error test so that the levels stay balanced on failure as
            // well.
            uint32_t chain = current_level().first_op;
            bool numeric = expr().sum.numeric();
            pop_expr_level();
            expr().sum = saved;
            if (bad)
                return -1;
            if (numeric) {
                error_by_number(51);
                return skip_to_clause();
            }
            out.expression = chain;
            return 1;
        }
    }
    // A negative kind is no picture at all and ends the clause. A positive one where operands are
    // not allowed is reported, but its type word is still used so that the definition can go on.
    if (kind < 0 || (kind > 0 && !operand_allowed)) {
        error_by_number(42);
        if (kind < 0)
            return skip_to_clause();
    }
    uint16_t tw = pictures().compiled.type;
    // A numeric picture starts out in integer form whatever its digits gave. For a field,
    // finish_field_type changes that when the type letter is Z, F or P.
    if (tw & tw_numeric)
        tw = static_cast<uint16_t>((tw & ~(tw_text_digits | tw_float)) | tw_integer);
    t = get_token();
    if (t == w.round || t == w.rounded) {
        // The top bit marks rounding and is no part of the type, which is why type lengths,
        // summaries and emitted type words elsewhere are taken with the mask 0x7FFF.
        if (tw & tw_numeric)
            tw |= 0x8000;
        else
            error_by_number(42);
    } else {
        push_back_token();
    }
    out.type_word = tw;
    out.width = pictures().compiled.width;
    out.dr = pictures().compiled.dr;
    out.text = text;
    return 0;
}

void compile_define()
{
    lexer_state& lex = lexer();
    accept_token();
    for (bool first = true;; first = false) {
        uint32_t t = get_token();
        // DEFINE display ..., or an item "select pic x": the word is the
        // name, and define_field reports it reserved.
        if (t != tok_name && (first || definition_follows()) && reserved_word_as_name(true, !first))
            t = tok_name;
        // Tested after the reserved word check above, so a statement word used as a field name
        // does not end the DEFINE.
        if (is_statement_word(t))
            return;
        if (t != tok_name) {
            error_by_number(39);
            skip_statement();
            return;
        }
        char name[31];
        std::strncpy(name, lex.token_text, 30);
        name[30] = '\0';
        // A duplicate is reported but still defined, and from then on the new record is the one
        // found under that name.
        if (find_field(name))
            error_by_number_ctx(40, name);
        define_field(name, false);
    }
}

// Gives a field its room on first use; get_field calls it for every reference, so it must do
// nothing the second time. Fields that already have a value, are linked to an object or come from
// the dictionary are passed over.
void give_field_storage(uint32_t field)
{
    uint8_t* rec = code_at(field);
    int16_t origin = s16_at(rec, op_field::origin);
    if (u24_at(rec, op_field::value) || u24_at(rec, op_field::first_link) ||
        (origin != op_field::origin_program && origin != op_field::origin_local))
        return;
    uint32_t size = u16_at(rec, op_field::element_size) * uint32_t(u16_at(rec, op_field::occurs));
    if (origin == op_field::origin_program) {
        set_u24(rec, op_field::value, alloc_data(size));
        return;
    }
    uint32_t unit = program().current_unit;
    if (!unit)
        return;
    uint8_t* head = code_at(unit);
    uint32_t at = u16_at(head, proc_header::local_size);
    // A value of 0 means no storage, so the first local starts at 2. A first field of 40 bytes
    // gets offset 2 and leaves local_size at 42, where the next one starts.
    if (at == 0)
        at = 2;
    uint32_t end = at + size;
    // local_size is a 16-bit value, so the area has to end before it would wrap.
    if (end > 65500)
        comp_error("Local field data storage size overflow", text_at(u24_at(rec, op_field::name)));
    set_u24(rec, op_field::value, at);
    set_u16(head, proc_header::local_size, static_cast<int>(end & 0xFFFF));
}

void merge_field_type(uint32_t field)
{
    const uint8_t* rec = code_at(field);
    merge_summary(u16_at(rec, op_field::type_word) & 0x7FFF, rec[op_field::type_letter]);
}

// Resolves a reference, with or without an object prefix, to a ready field: it finds or creates
// the record, gives it storage and merges its type into the current expression's summary. Returns
// 0 when the field or the prefix object cannot be found. A prefix that is merely not allowed is
// reported and dropped, and the field is still returned.
uint32_t get_field(const char* name, uint32_t* object_out)
{
    const char* dot = std::strchr(name, '.');
    const char* field_name = name;
    if (object_out)
        *object_out = 0;
    if (dot) {
        std::string object(name, std::min<size_t>(size_t(dot - name), 30));
        field_name = dot + 1;
        // A prefix is taken only where the statement has room for it and
        // for an object declared NO-JOINS; otherwise it is reported and
        // left out.
        if (!object_out) {
            error_by_number(120);
        } else if (uint32_t obj = find_or_load_object(object.c_str())) {
            if (!(u16_at(code_at(obj), op_object::flags) & op_object::flag_no_field_joins))
                error_by_number(123);
            else
                *object_out = obj;
        } else {
            return 0;
        }
    }
    uint32_t field = find_field(field_name);
    if (!field) {
        // Reached only when the program has no such field yet. The record made from the dictionary
        // enters the global lookup, so the next reference finds it directly.
        int index = lookup_dict_field(field_name);
        if (index < 0) {
            set_current_name(field_name);
            error_by_number(16);
            return 0;
        }
        field = make_dict_field(field_name, index);
    }
    if (object_out && *object_out && !fld_in_object(field, *object_out)) {
        error_by_number(81);
        *object_out = 0;
    }
    give_field_storage(field);
    merge_field_type(field);
    return field;
}

// A negative origin means declared by the program or a unit. A field that came from the dictionary
// gives 0, just like an unknown name.
uint32_t program_field(const char* name)
{
    const uint32_t field = find_field(name);
    return field && s16_at(code_at(field), op_field::origin) < 0 ? field : 0;
}

// Lets a reserved word stand for a field when a field of that name exists; any other token comes
// back unchanged.
uint32_t field_name_token(uint32_t t)
{
    if (t != tok_name && reserved_word_as_name(find_field(lexer().token_text) != 0))
        return tok_name;
    return t;
}

// Reads a field reference that must be there. On 0 the error has been reported and the rest of the
// clause or statement skipped, as clause_only asks, so the caller can just give up.
uint32_t expect_field(uint32_t* object_out, bool clause_only)
{
    if (object_out)
        *object_out = 0;
    if (field_name_token(get_token()) != tok_name) {
        error_by_number(13);
        clause_only ? skip_to_clause() : skip_statement();
        return 0;
    }
    char name[lex_token_size];
    std::strcpy(name, lexer().token_text);
    const uint32_t field = get_field(name, object_out);
    if (!field)
        clause_only ? skip_to_clause() : skip_statement();
    return field;
}

int compile_field_operand(const char* name)
{
    if (expr().inside_select)
        return resolve_select_field(name);
    char copy[lex_token_size];
    std::strcpy(copy, name);
    uint32_t object = 0;
    uint32_t field = get_field(copy, &object);
    if (!field) {
        skip_statement();
        return -1;
    }
    // The operation is emitted before the subscript is compiled, which fixes their order, and its
    // arguments are filled in afterwards, once the subscript is known. The occurs count goes along
    // as the bound for the subscript check.
    uint32_t op = expr().hooks.emit_op(op_push_field);
    uint32_t subscript = check_subscript(compile_subscript(), u16_at(code_at(field), op_field::occurs));
    uint8_t* rec = code_at(op);
    set_u24(rec, op_args::push_field::object, object);
    set_u16(rec, op_args::push_field::type_word, u16_at(code_at(field), op_field::type_word) & 0x7FFF);
    set_u24(rec, op_args::push_field::field, field);
    set_u24(rec, op_args::push_field::subscript, subscript);
    return 0;
}

uint32_t compile_name_argument(int kind, const char* name)
{
    if (kind == 8)
        return find_or_load_object(name);
    if (kind == 9)
        return find_report(name);
    // A leading colon is dropped from a field name. With no object pointer passed on, get_field
    // reports an object prefix as not allowed.
    const char* n = name[0] == ':' ? name + 1 : name;
    return get_field(n, nullptr);
}

uint32_t lookup_mode(const char* name)
{
    const auto it = g_fields.modes.find(field_key(name));
    return it == g_fields.modes.end() ? 0 : it->second;
}

uint32_t new_mode_record(const char* name)
{
    uint32_t mode = alloc_code(mode_record::size);
    set_u24(code_at(mode), mode_record::name, save_name(name));
    // The chain keeps modes in the order of their declaration, so a new one is hung on the last;
    // the first goes into the header.
    if (g_fields.last_mode)
        set_u24(code_at(g_fields.last_mode), mode_record::next, mode);
    else
        set_u24(code_at(0), op_table_header::first_mode, mode);
    g_fields.last_mode = mode;
    g_fields.modes.emplace(field_key(name), mode);  // after any of its name
    return mode;
}

// Never returns 0. An unknown mode is reported and given a placeholder record under its name, so
// further references find that one and are not reported again.
uint32_t find_mode(const char* name)
{
    uint32_t mode = lookup_mode(name);
    if (!mode) {
        error_by_number_ctx(88, name);
        // A placeholder at the head of the chain.
        mode = alloc_code(mode_record::size);
        set_u24(code_at(mode), mode_record::name, save_name(name));
        set_u24(code_at(mode), mode_record::next, u24_at(code_at(0), op_table_header::first_mode));
        set_u24(code_at(0), op_table_header::first_mode, mode);
        g_fields.modes[field_key(name)] = mode;
        return mode;
    }
    uint16_t flags = u16_at(code_at(mode), mode_record::flags);
    // Usage is gathered only from modes with the bit that PROCESS and DUPLICATE set. DUPLICATE
    // (0xC004) also carries the correct bit 0x0004 and so adds 0x2400.
    if (flags & 0x4000) {
        if (flags & 0x0002)
            g_fields.mode_usage |= 0x0100;
        if (flags & 0x0004)
            g_fields.mode_usage |= 0x2400;
        if (flags & 0x0008)
            g_fields.mode_usage |= 0x2200;
    }
    return mode;
}

// Turns a mode name into the value used for it: the record offset of a declared mode, or -1 for
// the built-in show, which needs no declaration. When false, the value is left as it was.
bool find_mode_value(const char* word, int32_t& value)
{
    if (!std::strcmp(word, "show")) {
        value = -1;
        return true;
    }
    uint32_t mode = lookup_mode(word);
    if (!mode)
        return false;
    value = static_cast<int32_t>(mode);
    return true;
}

void compile_mode()
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    accept_token();
    uint32_t t = get_token();
    // Looked up before the token class is tested, so a mode already declared can be named again
    // even if its name does not read as a plain name. Its clauses are then added to the existing
    // record.
    uint32_t mode = lookup_mode(lex.token_text);
    if (!mode) {
        if (t != tok_name) {
            error_by_number(39);
            skip_statement();
            return;
        }
        if (is_reserved_name(lex.token_text))
            error_by_number(39);
        mode = new_mode_record(lex.token_text);
        if (find_field(lex.token_text))
            comp_warning("Potential conflict between field and mode of same name", lex.token_text);
    }
    struct flag_clause {
        // One word's effect: flags are added to the mode's, and conflicts are the bits that must
        // not be set already when the word is read.
        uint32_t word_codes::*word;
        uint16_t flags;
        uint16_t conflicts;
    };
    // ENTRY sets 0x0002, which FIND has among its conflicts (0x818E), so ENTRY followed by FIND is
    // reported. The bit is missing from CORRECT's 0x8198, so ENTRY and CORRECT may be combined.
    static const flag_clause flag_clauses[] = {
        {&word_codes::entry, 0x0002, 0x8198},      {&word_codes::entry_once, 0x2002, 0x8198},
        {&word_codes::correct, 0x0004, 0x8198},    {&word_codes::duplicate, 0xC004, 0x019A},
        {&word_codes::find, 0x0010, 0x818E},       {&word_codes::remove, 0x0008, 0x8196},
        {&word_codes::next_scr, 0x0080, 0x811E},   {&word_codes::prev_scr, 0x0100, 0x809E},
        {&word_codes::once, 0x2000, 0},            {&word_codes::process, 0x4000, 0},
        {&word_codes::currency, 0x0001, 0},        {&word_codes::current, 0x0001, 0},
        {&word_codes::always_add, 0x0200, 0},      {&word_codes::always_show, 0x0200, 0},
        {&word_codes::no_hide, 0x0200, 0},         {&word_codes::lock, 0x0400, 0},
    };
    // A mode named again may have its prompt from before, and the default at the end must not
    // replace it.
    bool has_prompt = u24_at(code_at(mode), mode_record::prompt) != 0;
    while (true) {
        t = get_token();
        if (is_statement_word(t))
            break;
        uint8_t* rec = code_at(mode);
        uint16_t flags = u16_at(rec, mode_record::flags);
        const flag_clause* fc = nullptr;
        for (const flag_clause& c : flag_clauses)
            if (w.*c.word == t)
                fc = &c;
        if (fc) {
            // A conflict is reported, but the new flags go in beside the old ones all the same.
            if (flags & fc->conflicts)
                error_by_number(41);
            set_u16(rec, mode_record::flags, flags | fc->flags);
        } else if (t == w.perform) {
            if (get_token() != tok_name && !reserved_word_as_name(false, false)) {
                error_by_number(12);
                continue;
            }
            set_u24(code_at(mode), mode_record::perform, declare_unit(lex.token_text, false));
        } else if (t == w.prompt || t == w.help) {
            bool prompt = t == w.prompt;
            if (get_token() != w.is)
                push_back_token();
            uint32_t chain = 0;
            if (compile_text_chain(chain, prompt ? 78 : 72))
                continue;
            set_u24(code_at(mode), prompt ? mode_record::prompt : mode_record::help, chain);
            has_prompt = has_prompt || prompt;
        } else if (t == w.when) {
            if (u24_at(rec, mode_record::when))
                error_by_number(41);
            uint32_t chain = 0;
            if (compile_chain(chain, true) == 0)
                set_u24(code_at(mode), mode_record::when, chain);
        } else if (t == w.security || t == w.icon) {
            bool icon = t == w.icon;
            // Only ICON objects to being given twice; a second SECURITY simply replaces the first.
            if (icon && rec[mode_record::icon])
                error_by_number(41);
            if (get_token() != w.is)
                push_back_token();
            if (get_token() != tok_number) {
                error_by_number(9);
                if (icon)
                    skip_to_clause();
                continue;
            }
            double v = lex.value;
            // Both must be whole numbers, up to 254 for an icon and 9 for security; a value out of
            // range leaves the record unchanged.
            if (v < 0 || v > (icon ? 254 : 9) || (lex.type_word & 0x1F))
                error_by_number(10);
            else
                set_u8(code_at(mode), icon ? mode_record::icon : mode_record::security, static_cast<unsigned>(v));
        } else if (t == w.colour) {
            if (u24_at(code_at(mode), mode_record::colour_fg) || u24_at(code_at(mode), mode_record::colour_bg))
                error_by_number(41);
            colour_into_record(mode, mode_record::colour_fg, mode_record::colour_bg, false);
        } else {
            error_by_number(5);
            skip_statement();
            break;
        }
    }
    // Reached on every way out of the loop, after an unknown word too. A mode without a prompt
    // shows its own name, built with the same 78 that a PROMPT text is compiled with.
    if (!has_prompt)
        set_u24(code_at(mode), mode_record::prompt,
                add_mode_text_op(text_at(u24_at(code_at(mode), mode_record::name)), 78));
}

}  // namespace quo
