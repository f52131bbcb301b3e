// Run-time definitions of dictionary objects for the tools that reach data
// without a compiled program (the copy utility, the table tool, the SQL
// query tool). An object is built by the compiler's own loading of a
// dictionary object (load_dictionary_object, load_object_keys, loadfields),
// so that it is exactly the records a compiled program holds for it: an
// op_object with its whole record in dictionary record order, one op_field
// per field (dictionary field id, field number and origin included, so that
// the relational method names its columns as it does for a program), the
// op_obj_field links with the record offsets, and for indexed and memory
// objects the op_key and op_key_field records.
//
// The definitions live in one definition program of their own: a code area
// (a 95-byte header heading the chain of objects, each with its object
// number) and a data area holding the record buffers, kept apart from the
// compiler's areas of a tool that also compiles (they are switched in only
// while an object is built). object_defs_program makes it a run-time
// program of the data layer (object_source::run_time), whose objects open,
// read and write by their op_object offsets like a program's.
#pragma once

#include <cstdint>
#include <string>

#include "compiler/objects.h"

namespace quo {

struct data_program;

// Empties the definition program (closing its objects) and starts again.
void begin_object_defs();
// Closes its objects and frees it all.
void end_object_defs();

// Builds the definition of the dictionary object name (30 characters) from
// the open dictionaries under alias (none: the name): the op_object's
// offset in the definition program, or 0 when the object is missing or the
// dictionary cannot describe it (object_def_fault says why, and
// object_def_message gives the compiler's text of it). Each object gets
// fields of its own; nothing is reported and the program goes on.
uint32_t build_object_def(const char* name, const char* alias = nullptr);
dict_fault object_def_fault();
const std::string& object_def_message();

// A copy of an object's 41-byte record under the next object number, at the
// end of the chain: it shares the fields, their links, the keys and the
// record buffer of the original (a flat file holding the object's record).
uint32_t copy_object_def(uint32_t object);
// A text in the definition program's code area; its offset.
uint32_t save_object_def_text(const char* text);
// The definition program's code and data areas (null before the first
// definition); offsets of its records are offsets into these.
uint8_t* object_defs_code();
uint8_t* object_defs_data();

// The definition program as a run-time program of the data layer, made
// current; objects built since the last call are taken in.
data_program* object_defs_program();

// A point in the definition program to go back to: the objects built after
// it are closed and given up, their space with them.
struct object_def_mark {
    uint32_t code_break = 0;
    uint32_t data_break = 0;
    uint16_t object_count = 0;
    uint16_t field_count = 0;
    uint32_t last_object = 0;
    uint32_t last_field = 0;
};
object_def_mark mark_object_defs();
void release_object_defs(const object_def_mark& mark);

}  // namespace quo
