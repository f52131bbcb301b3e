// The database-handle record and the shutdown of every database connection.
// Nothing in the system creates a database handle today; while none exists
// the change hooks of the text and sequential methods never run.
#pragma once

#include <cstdint>

namespace quo {

struct db_handle {
    char* name = nullptr;     // owned copy
    int32_t reserved1 = 0;
    int16_t in_transaction = 0;
    int16_t fd = -1;          // -1 none
    int16_t reserved2 = 0;
    int16_t temporary = 0;    // the file is removed when the handle is freed
    int32_t identity = 0;     // a running number from 1
    int32_t reserved3 = 0;
};

// The current database handle (null when none). The child-program call sets
// it aside and puts it back.
db_handle*& current_db_handle();

db_handle* new_db_handle(const char* name);
// 0, or -1 when a transaction was in progress.
int free_db_handle(db_handle* handle);

// Shuts the relational method down (operation 15, then 21) and sends close
// all to the remote file servers (data/access/remote.h).
void close_all_databases();

}  // namespace quo
