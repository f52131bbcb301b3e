// Fields and modes of a program: the op_field records of global and local
// fields, the DEFINE statement and its clauses, the resolution of a field
// name in a statement with the field's storage, and the MODE statement with
// its mode_record.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/dictionary.h"

namespace quo {

struct field_tables {
    uint32_t last_global = 0;  // tail of the global field chain
    uint32_t last_mode = 0;    // tail of the mode chain
    // Global fields by name (30 characters), the lookup of find_field.
    std::unordered_map<std::string, uint32_t> globals;
    // Modes by name (30 characters): the first of the name in the mode
    // chain, the lookup of lookup_mode.
    std::unordered_map<std::string, uint32_t> modes;
    // Objects by name (30 characters): the first of the name in the object
    // chain, the lookup of find_program_object; and the chain's last object.
    std::unordered_map<std::string, uint32_t> objects;
    uint32_t last_object = 0;
    uint16_t mode_usage = 0;   // the current unit's use of its PRIMARY object
    // The one-record cache of dictionary field lookups: the record last
    // read and the dictionary that had it (-1 none).
    std::vector<uint8_t> dict_record;
    int dict_index = -1;
};

field_tables& fields();
void reset_field_state();

// Names are compared over at most 30 characters.
std::string field_key(const char* name);

void compile_define();
uint32_t define_field(const char* name, bool local);
// A global field made outright from its type, named, numbered and listed
// like a defined one, with no storage yet (give_field_storage): the ODBC
// back end's result columns and array elements.
uint32_t add_global_field(const char* name, uint16_t type_word, char kind, int occurs);
// The field reference of every statement: its op_field, 0 when the name is
// not found (reported). object_out receives an object prefix (null: none
// allowed).
uint32_t get_field(const char* name, uint32_t* object_out);
uint32_t find_field(const char* name);
// The token t, or tok_name when the current token is a word of the language
// written as a field's name (reserved_word_as_name; quiet for a field the
// program defined under it).
uint32_t field_name_token(uint32_t t);
// The program's own field of that name (a global or local one, not one of
// the dictionary's), else 0.
uint32_t program_field(const char* name);
// The field named by the next token (a name, else message 13), with its
// object prefix: 0 after a failure, the rest of the statement skipped (of
// the clause only, with clause_only).
uint32_t expect_field(uint32_t* object_out, bool clause_only = false);
void merge_field_type(uint32_t field);
// Gives a field its storage when it has none.
void give_field_storage(uint32_t field);
// The dictionary that defines a field name (its record in the cache), or -1.
int lookup_dict_field(const char* name);
// Empties the one-record cache, so that the next lookup reads again.
void forget_dict_field();
// Reads the definition clauses of a field that is not defined (an error
// was reported): nothing is kept.
void skip_field_clauses();
// True for a program field or a dictionary field of the name (after an
// object prefix); nothing is made or reported.
bool is_field_name(const char* name);
// The offset of a column in a dictionary table's record (-1: no such column).
int dict_column(dict_table table, const char* name);

// A PIC clause: a literal picture's type word, display width and text
// (lower-cased), or the chain of an alphanumeric picture expression.
struct picture_clause {
    uint16_t type_word = 0;
    uint16_t width = 0;
    bool dr = false;           // the negative form is DR
    std::string text;
    uint32_t expression = 0;
};
// PIC [IS] picture, the word PIC just read. operand_allowed: DISPLAY, PRINT
// and ACCEPT, where an edited picture is allowed and a word that is no
// picture is an expression (elsewhere error 139). 0 for a literal picture,
// 1 for an expression, -1 after an error (reported, skipped to the next
// clause).
int parse_picture_clause(picture_clause& out, bool operand_allowed);

// A documentation line of a dictionary field (trailing blanks cut), "" when
// the dictionary has none.
std::string dict_field_doc(int dictionary, uint16_t field_id, int type, int line);

// The DRILL-BACK text a dictionary field has in the dictionary's
// documentation (type 5), for a field that has none of its own.
void default_drill_back(uint32_t field);

// The expression compiler's operand for a name: op 10 with its subscript.
int compile_field_operand(const char* name);
// A name argument of a built-in function (kinds 4 to 9).
uint32_t compile_name_argument(int kind, const char* name);

void compile_mode();
// The mode_record of a name; an unknown name is reported and made.
uint32_t find_mode(const char* name);
// The mode chain searched by name without side effects; 0 when none.
uint32_t lookup_mode(const char* name);
// A mode word's value for the expression compiler (show: -1).
bool find_mode_value(const char* word, int32_t& value);
// Appends a mode record with a name to the chain.
uint32_t new_mode_record(const char* name);

}  // namespace quo
