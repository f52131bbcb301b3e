// Data objects of a program: the op_object records with their field links
// (op_obj_field) and keys (op_key, op_key_field) in the code area, which the
// runtime takes as its file definitions. An OBJECT statement defines an
// object in the program (or LIKE another); any other statement that names an
// object the program does not hold loads it from the dictionary, its
// description and keys at once and its fields at the end of the program.
#pragma once

#include <cstdint>
#include <vector>
#include <string>

namespace quo {

// Usage bits a statement ORs into an object's flags; they reach the
// dictionary's program-object entries and are cleared before the table is
// written (op_object flags masked with object_flags_written).
namespace usage {
constexpr uint16_t open_lock = 0x0001;     // OPEN ... LOCK
constexpr uint16_t written = 0x0100;       // INSERT, OPEN that creates or writes
constexpr uint16_t deleted = 0x0200;       // DELETE
constexpr uint16_t updated = 0x0400;       // UPDATE
constexpr uint16_t read_locked = 0x2000;   // GET ... LOCK, SERIAL
}  // namespace usage
inline constexpr uint16_t object_flags_written = 0x0072;

void compile_object();

// The op_object of an object name: the program's own, else loaded from the
// dictionary; 0 (reported as message 15) when there is none. The caller
// skips its statement.
uint32_t find_or_load_object(const char* name);
// The object named by the token t (a name, else message 11 and the clause
// skipped); 0 after a failure, the clause (or with whole_statement the
// statement) skipped.
uint32_t expect_object(uint32_t t, bool whole_statement);
// The program's object of that name (30 characters), without loading.
uint32_t find_program_object(const char* name);
// The token t, or tok_name when the current token is a word of the language
// written as an object's name (reserved_word_as_name; quiet for an object
// the program defined under it).
uint32_t object_name_token(uint32_t t);

// A new object from the dictionary under alias, with its description and
// keys, whatever the program holds already (a tool may take one object
// twice); 0 when no open dictionary has the name, nothing reported.
uint32_t load_dictionary_object(const char* name, const char* alias);

// What kept the dictionary from describing an object, noted where the
// compilation ends for it (or where record size error 18 is counted), so
// that a tool that loads objects can say it in its own words.
enum class dict_fault {
    none,
    not_found,          // no object of the name
    record_size,        // a record size outside 1 to 4096
    record_corrupt,     // a record-layout entry whose field is missing
    layout,             // offsets or the record size disagree with the fields
    field_invalid,      // a field definition the runtime cannot hold
    no_keys,            // an indexed or memory object without key 1
    keys_corrupt,       // a key part whose field is missing, or a bad key
    key_not_in_record,  // a key field outside the object's record
};
dict_fault last_dict_fault();
// The name of the key field of key_not_in_record.
const std::string& last_dict_fault_detail();
void clear_dict_fault();

// Looks an object name up in every open dictionary: the dictionary's index
// (its record in row), or -1.
int find_dict_object_named(const char* name, std::vector<uint8_t>& row);
// A new object record at the end of the chain, with the next object number.
uint32_t new_object(const char* name);
// A field's link to the object's record at an offset: at the head of the
// field's links (newest first) and at the end of the object's.
void link_field(uint32_t object, uint32_t field, uint32_t offset);

// The description of a dictionary object (its dict_object record).
void load_object_info(uint32_t object, const uint8_t* dict_object);
// The keys of an indexed or memory object from its dictionary.
void load_object_keys(uint32_t object);
// Copies of the keys from first_key on, sharing their key-field lists.
void copy_object_keys(uint32_t object, uint32_t first_key);
// At the end of the program: the fields of every object.
void load_object_fields();
// Attaches the dictionary fields of one object: all of them, or only the
// fields the program knows.
void loadfields(uint32_t object, bool all);

// True when the object's record holds the field.
bool fld_in_object(uint32_t field, uint32_t object);

char object_type(uint32_t object);
void add_object_usage(uint32_t object, uint16_t bits);

}  // namespace quo
