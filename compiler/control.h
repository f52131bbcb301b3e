// The control-flow statements IF, WHILE, REPEAT, FOR and SWITCH, and the
// record loop EXTRACT. Loop bodies are chains of their own; IF and SWITCH
// keep their branches inline and skip over them with jumps.
#pragma once

#include <cstdint>

namespace quo {

// Compiles the statement whose word (IF, WHILE, ...) is current.
void compile_control_statement(uint32_t word);

}  // namespace quo
