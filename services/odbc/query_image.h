// The image of a compiled query, made the statement's own program.
#pragma once

#include <cstdint>

#include "services/odbc/backend.h"

namespace quo {

// Copies the code and data areas into a new program of the statement (its
// old one freed) whose data objects are checked and attached.
void put_query_image(odbc_statement& st, uint32_t definition, const uint8_t* code, uint32_t code_size,
                     const uint8_t* data, uint32_t data_size);

}  // namespace quo
