// The back end's message table: the engine's messages (base/messages.txt)
// and the table permissions message of the SQL query tool's file
// (query/messages.txt), which the back end reports too.
#pragma once

namespace quo {

// Installs the table as the program's own (use_program_messages).
void use_odbc_messages();
// The number of the message that names a permissions file that cannot be
// used.
int no_permissions_file_message();

}  // namespace quo
