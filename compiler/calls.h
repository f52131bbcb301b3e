// Statements that leave the unit or describe the program: DO, CALL, SPL,
// COMMAND, QUERY (and its synonyms), EXIT, LINK and VERSION-NUMBER.
#pragma once

#include <cstdint>

namespace quo {

void compile_do();
void compile_run_program();
void compile_exit();
void compile_link();
void compile_version_number();
// The LINK list: the record of a library name, added when new.
uint32_t add_link_library(const char* name);

}  // namespace quo
