// The dictionary as the enquiry generator reads it: objects, fields, record
// layouts, keys and documentation lines, each row taken into a plain record
// by its columns' names (data/dictionary.h holds the tables). Reads only.
//
// The generator keeps two dictionary locations, a global and a local one
// (QUODICT and QUOUSRDICT at start, changed by the directory screen). A
// browser has one of them open at a time; loading an enquiry opens both.
//
// The operator sees an object or a field only when its security level is not
// above the operator's: the browsers and viewers list, and the select
// screens add, nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quo {

struct enq_dict_object {
    std::string name, doc, file;
    int id = 0, old_id = 0, recsize = 0, sec = 0;
    char type = ' ', version = ' ', sep = ' ';
};

struct enq_dict_field {
    std::string name, doc;
    int id = 0, old_id = 0, size = 0, sec = 0, occurs = 1;
    uint16_t desc = 0;  // the field's type word
    char type = ' ';
};

struct enq_dict_key {
    int index = 0, flags = 0, field_count = 0;
    std::vector<int> fields;  // the parts' field numbers (descending flags cut off)
};

// The two locations, which one a browser has open, and its name.
struct enq_dictionary_state {
    std::string global_location, local_location;
    int16_t local_in_use = 0;
    std::string in_use;  // the location the browser shows in its title
};
enq_dictionary_state& enq_dictionaries();

// Closes every dictionary; opens the local one when the global one was in
// use (or none) and a local one is set, else the global one. Called twice,
// it alternates between the two.
void reopen_dictionary();
// The dictionary the browsers used last opened again.
void open_dictionary_in_use();
// Both locations that are set, local first, read-only.
void open_enquiry_dictionaries();

// By name (key 1) or by number; the index of the dictionary that answered,
// or -1. index -1 searches every open dictionary.
int find_object_row(int index, const std::string& name, enq_dict_object& out);
int find_field_row(int index, const std::string& name, enq_dict_field& out);
int find_field_by_id(int index, int id, enq_dict_field& out);
// The fields of an object in record order (its record layout). A layout
// entry whose field is missing: false, with the object named to the caller.
bool read_object_fields(int index, int object_id, std::vector<enq_dict_field>& out);
// The fields of an object the operator may see, in record order: the
// dictionary's index, -1 when the object is not found.
int read_visible_fields(const std::string& object, std::vector<enq_dict_field>& out);
// The object names from "a" on, up to the first that begins with "~".
std::vector<std::string> read_object_names(int index);
// The object's keys 1, 2, ... while they exist.
std::vector<enq_dict_key> read_object_keys(int index, int object_id);
// Documentation lines of doc type 1 (object), 2 (field) or 3 (validations)
// from line 1 on, while they exist.
std::vector<std::string> read_doc_lines(int index, int doc_type, int id);

// The operator may see a row of that security level.
bool operator_may_see(int security_level);

}  // namespace quo
