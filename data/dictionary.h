// Data dictionaries: the objects of an installation, their fields, record
// layouts, keys, relations, programs and documentation, held in eight
// indexed tables (files of type I, one each in the dictionary's location,
// named by the location, the table's letters and "4") plus a one-line
// version file "-dict.ver". Up to three dictionaries are open at once (a
// user, a distributed and the main dictionary); searches run over them in
// the order they were opened, so the first that has an entry wins.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quo {

enum dict_table : int {
    dict_object_table,   // O  0x0001
    dict_field_table,    // F  0x0002
    dict_record_table,   // R  0x0004
    dict_key_table,      // K  0x0008
    dict_doc_table,      // D  0x0010
    dict_obj_rel_table,  // OR 0x0080
    dict_prog_rel_table, // PR 0x0100
    dict_prog_obj_table, // PO 0x0200
    dict_table_count
};

namespace dict_mask {
constexpr int object = 0x0001, field = 0x0002, record = 0x0004, key = 0x0008, doc = 0x0010, obj_rel = 0x0080,
              prog_rel = 0x0100, prog_obj = 0x0200, version = 0x0400;
constexpr int standard = 0x001F;
}  // namespace dict_mask

constexpr int max_dictionaries = 3;

struct dictionary {
    std::string location;
    uint32_t driver_flags = 0;          // 8 local only; remote server number + 1 in bits 28-30
    int handle[dict_table_count];
    int current_key[dict_table_count];
    bool open[dict_table_count];
    std::string version;                // at most 19 characters
};

struct dictionary_state {
    dictionary dicts[max_dictionaries];
    int count = 0;                      // open dictionaries
    int current = 0;                    // the last one that answered
    int mask = dict_mask::standard;     // the tables a program opens
    bool quiet = false;                 // one-shot: a failing O table returns -1 instead of ending the run
};
dictionary_state& dictionaries();
void reset_dictionaries();

// Opens the dictionary at location, or with none QUOUSRDICT, QUODISTDICT and
// QUODICT in this order (each set one while the previous ones succeeded).
int open_dictionaries(const char* location, int read_only);
int open_dictionary(const char* location, int read_only);
void close_dictionaries();

// The definition every dictionary's table file is opened with, its record
// size and its table letters ("O", "OR", ...).
uint8_t* dict_definition(dict_table table);
int dict_record_size(dict_table table);
const char* dict_letters(dict_table table);
// The table's own record buffer (used when a caller passes none).
uint8_t* dict_buffer(dict_table table);
// The offset of a column (by its field name) in the table's record; -1 when
// the table has no such column.
int dict_column_offset(dict_table table, const char* column);

// One record of a dictionary table for a tool that reads or writes the
// tables: its columns by their names. Texts are read up to their NUL or
// their width, without trailing blanks; numbers are the tables' signed
// big-endian 16-bit values.
class dict_record {
public:
    explicit dict_record(dict_table table);
    uint8_t* data() { return bytes_.data(); }
    const uint8_t* data() const { return bytes_.data(); }
    dict_table table() const { return table_; }
    std::string text(const char* column) const;
    char letter(const char* column) const;
    int number(const char* column, int element = 0) const;
    dict_record& set_text(const char* column, const std::string& value);
    dict_record& set_number(const char* column, int value, int element = 0);

private:
    dict_table table_;
    std::vector<uint8_t> bytes_;
};

// The generic accessors. index -1: all open dictionaries in order (for next
// and delete: the current one). The index of the dictionary that answered,
// or -1 (0 or -1 for insert, update and delete).
int find_dict_row(int index, dict_table table, void* buffer, int key);
int start_dict_table(int index, dict_table table, void* buffer, int key);
int next_dict_row(int index, dict_table table, void* buffer);
int insert_dict_row(int index, dict_table table, void* buffer);
int update_dict_row(int index, dict_table table, void* buffer);
int delete_dict_row(int index, dict_table table, void* buffer);

// One member per table of each family.
int find_dict_object(int index, void* buffer, int key);
int find_dict_field(int index, void* buffer, int key);
int find_dict_record(int index, void* buffer, int key);
int find_dict_key(int index, void* buffer, int key);
int find_dict_obj_rel(int index, void* buffer);
int find_dict_prog_rel(int index, void* buffer, int key);
int find_dict_prog_obj(int index, void* buffer, int key);
int find_dict_doc(int index, void* buffer, int key);
int start_dict_object(int index, void* buffer, int key);
int start_dict_field(int index, void* buffer, int key);
int start_dict_record(int index, void* buffer, int key);
int start_dict_key(int index, void* buffer, int key);
int start_dict_obj_rel(int index, void* buffer, int key);
int start_dict_prog_rel(int index, void* buffer, int key);
int start_dict_prog_obj(int index, void* buffer, int key);
int start_dict_doc(int index, void* buffer, int key);
int next_dict_object(int index, void* buffer);
int next_dict_field(int index, void* buffer);
int next_dict_record(int index, void* buffer);
int next_dict_key(int index, void* buffer);
int next_dict_obj_rel(int index, void* buffer);
int next_dict_prog_rel(int index, void* buffer);
int next_dict_prog_obj(int index, void* buffer);
int next_dict_doc(int index, void* buffer);
int insert_dict_obj_rel(int index, void* buffer);
int insert_dict_prog_rel(int index, void* buffer);
int insert_dict_prog_obj(int index, void* buffer);
int update_dict_prog_rel(int index, void* buffer);
int update_dict_prog_obj(int index, void* buffer);
int delete_dict_prog_rel(int index, void* buffer);
int delete_dict_prog_obj(int index, void* buffer);

}  // namespace quo
