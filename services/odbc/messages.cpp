#include "services/odbc/messages.h"

#include "base/messages.h"

namespace quo {

namespace {

// The generated tables hold the shared messages as well; the shared table
// stays base's, only the program table is installed here.
#include "services/odbc/message_tables.inc"

}  // namespace

void use_odbc_messages()
{
    (void)shared_messages;
    use_program_messages(odbc_messages);
}

}  // namespace quo
