// Application locks (DB2): a row lock that outlives the statement that took
// it, kept as a row of the Application Lock table, whose unique key (data
// area, table, row identity) lets only one session hold a row. Each data
// object that asks for them keeps one lock record and the row identities
// it holds besides.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quo {

// The Application Lock table's record (154 bytes).
namespace app_lock_field {
constexpr int data_area = 0, data_area_len = 32;
constexpr int table = 32, table_len = 32;
constexpr int rowid = 64, rowid_len = 16;
constexpr int user = 80, user_len = 30;
constexpr int time = 110;   // seconds, 32-bit big-endian
constexpr int key = 114, key_len = 40;
constexpr int record_size = 154;
}

// One data object's application locks.
struct app_lock_state {
    bool made = false;
    std::array<uint8_t, app_lock_field::record_size> record{};
    std::vector<std::string> held;   // further row identities, 16 characters each
};

// Opens the table (creating it when missing); only on DB2, else the run
// ends with an internal error.
void open_app_lock();
void close_app_lock();
// Locks the row whose saved position starts with pos8 (8 bytes) of the
// object's data file. 0 when taken or already held; -1 with iserrno 107
// when another session holds it.
int app_lock_row(const char* file_name, app_lock_state& state, const uint8_t* pos8, const char* key_text);
// Releases every application lock of the object.
void app_unlock_all(const char* file_name, app_lock_state& state);
// The handle of the open table (-1 none).
int app_lock_handle();

}  // namespace quo
