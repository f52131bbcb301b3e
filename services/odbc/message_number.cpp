// The generated constants of the back end's table name every message of
// base/messages.txt once more, under the back end's own enum: this file
// includes them alone, without base/message_numbers.h.
#include "services/odbc/messages.h"
#include "services/odbc/odbc_message_numbers.h"

namespace quo {

int no_permissions_file_message() { return SQL_NO_PERMISSIONS_FILE; }

}  // namespace quo
