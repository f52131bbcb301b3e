// Record operations on data objects: read next or previous, read by key,
// read the current record again, insert, update and delete; the record locks
// they hold and release, the wait for a locked record with the user's
// consent, the audit log's before-images, transactions, and the closing of
// every object at CLOSE ALL and at termination.
//
// Every operation returns 0, or -1 (or the implicit open's failure) with
// iserrno set. A record argument of null means the object's own record.
#pragma once

#include <cstdint>
#include <ctime>

#include "base/optable/records.h"

namespace quo {

// Statement mode bits of the record operations: the statement's key_ref
// flags, and above them the run time's own.
namespace recm {
constexpr uint32_t next = key_ref::key_next, previous = key_ref::key_previous, lock = key_ref::key_lock;
constexpr uint32_t strict = 0x10000;        // strict comparison for unlocked updates
constexpr uint32_t keep_app_lock = 0x20000; // read current: keep the request for an application lock
constexpr uint32_t exact_parts = 0x0F000000; // a count of exact key parts handed to the driver
}  // namespace recm

int read_object(uint32_t object, uint32_t mode, uint8_t* record, uint32_t field_list);
int read_object_equal(uint32_t object, uint32_t mode, uint8_t* record, uint32_t field_list);
int read_object_current(uint32_t object, uint32_t mode, uint8_t* record, uint32_t field_list);
int reread_object(uint32_t object, uint8_t* record, uint32_t field_list);
int save_object_position(uint32_t object);
int read_by_position(uint32_t object, uint32_t field_list, int reread);
int insert_record(uint32_t object, uint32_t mode, uint8_t* record);
int update_record(uint32_t object, uint32_t mode, uint8_t* record, uint32_t field_list);
int delete_record(uint32_t object);

// LOOKUP: the record whose key equals the key buffer's, read through the
// object's own LOOKUP handle into the global work record. The operand is a
// key_ref: the parts to compare, the key number (0: 1), the partial-key flag,
// the access method's extra argument in the place of the field list, and
// the key expressions.
int lookup_record(const uint8_t* operand);

// Field lists (chains of field_list_entry in the code area).
struct obj_info;
void remember_field_list(obj_info& info, uint32_t field_list);
int check_field_list(uint32_t object, obj_info& info, uint32_t field_list, int update);
void copy_field_list(uint32_t object, uint32_t field_list, uint8_t* target, const uint8_t* source);

// Transactions.
struct transaction_state {
    int16_t state = 0;    // 0 none, 1 begun for every object written, -1 for a list of objects
    int16_t release = 0;  // 1: locks are released at the next read, unlock and write even inside it
};
transaction_state& transaction();
int begin_transaction(uint32_t object_list, int flags);
int commit_transaction();
int rollback_transaction();
int in_transaction();

void unlock_object(uint32_t object);
void unlock_all_objects();
void unlock_all_programs();

// The current program's lock-wait mode (LOCKING-METHOD: 0 ask after 10
// seconds, 1 do not wait, 2 wait without asking). A program that does not
// wait has the relational database answer a lock at once too.
void set_lock_wait_mode(int16_t mode);

// The wait for a locked record: 1 retry, 0 give up.
int retry_lock(uint32_t object, const uint8_t* record, int app_lock);
void clear_wait_message();

// What the wait needs of the screen and the clock. The defaults use the
// message line, sleep_seconds, ask_yes_no_cancel and the platform clock.
struct lock_wait_hooks {
    void (*show)(const char* text) = nullptr;      // the message line, then a screen update
    void (*clear)() = nullptr;
    int (*sleep)(int seconds) = nullptr;           // one second, pumping window messages
    int (*ask)(const char* title, const char* question) = nullptr; // 1 Yes, 0 No
    bool (*batch)() = nullptr;
    bool (*interrupted)() = nullptr;               // termination under way
    std::time_t (*now)() = nullptr;
};
lock_wait_hooks& lock_wait();

// Application locks: rows of the relational method's Application Lock
// table, taken for each record read or written of an object whose
// definition asks for it, when the database is DB2. The relational method
// installs the routines; without them no object takes one.
struct app_lock_hooks {
    bool (*is_db2)() = nullptr;
    int (*lock_row)(uint32_t object) = nullptr;    // 0 taken, -1 refused (iserrno 107 when a retry may help)
    void (*unlock_all)(uint32_t object) = nullptr; // releases the object's application locks
    void (*close_table)() = nullptr;
};
app_lock_hooks& app_locks();
bool wants_app_lock(uint32_t object);

// Whether a relational database connection is open (the relational method
// reports it; none in this build by default).
using db_connected_fn = bool (*)();
void set_db_connected_hook(db_connected_fn fn);
bool db_connected();

int close_program_objects(int final);
void close_all_at_exit(int final);
void close_all_rdbms();
void close_rdbms_objects();

void reset_record_state();

}  // namespace quo
