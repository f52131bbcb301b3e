// The SQL query tool's message table (query/messages.txt).
#include <span>

#include "base/messages.h"

namespace quo {

#include "query/sql_message_tables.inc"

void use_sql_messages() { use_program_messages(sql_messages); }

}  // namespace quo
