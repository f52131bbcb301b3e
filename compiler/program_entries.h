// The steps after a successful compilation: the dictionary's entries for
// the program (-p), and the compilation summary (-s) with the opcode
// statistics file (-x 99).
//
// Every dictionary the compiler opened keeps one program record (PR: name,
// system name, id) per program and one program-object record (PO: program
// id, object id, usage flags) per object the program uses. The usage flags
// are gathered in the object records while the program compiles and are
// cleared from them before the table is written.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

// The program's entries in every open dictionary (with -p), then the
// usage bits cleared from its object records.
void write_program_entries();
// Finds the PR record of the program (name and -p system name) in the
// dictionary of that index, or inserts it with a new id: 0 with the id, or
// -1 after a message.
int find_or_add_program(int dictionary, const std::string& program, uint16_t& prog_id);
// The program entries' usage flags of an object's flag word.
uint16_t program_object_flags(uint16_t object_flags);

// The COMPILATION SUMMARY of the file just compiled, in place of the
// listing's last line; with -x 99 and no errors also quocmp.out.
void compilation_summary(long seconds);

// One WARNING per file when the -p system name is cut to fit a record of
// limit characters.
void note_system_name_cut(size_t limit);

}  // namespace quo
