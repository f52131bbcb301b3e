// The access-method switch: one call shape for every file operation of the
// system. A data object's one-letter file type selects its driver from
// am_table; every driver takes the same nine arguments and answers the same
// operation codes (the remote file server protocol carries them too).
// Drivers return the handle (open), 0, or -1 with iserrno set; an operation
// a driver does not handle is -1 with iserrno 102.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quo {

// Operation codes (am_op). 5, 6, 20 and 23 are not used.
enum am_op : int {
    am_open = 1,         // with flag am_create: create (or empty) first
    am_close = 2,
    am_start = 3,        // position before a record (first, last or the key in the buffer)
    am_read = 4,         // next, previous, current, first, last, or equal to the key
    am_write = 7,        // insert or append
    am_rewrite = 8,      // rewrite the current record
    am_delete = 9,       // delete the current record
    am_release = 10,     // release locks
    am_erase = 11,       // erase the file named by the buffer
    am_info = 12,        // am_info_rec into the buffer; key number -1: raw file status
    am_get_pos = 13,     // current record's rec_pos into the global position buffer
    am_goto_pos = 14,    // go to (and for tables read) the record at the global position
    am_shutdown = 15,    // end all work of the method
    am_begin = 16,
    am_commit = 17,
    am_rollback = 18,
    am_chdir = 19,       // remote file server only
    am_close_all = 21,   // remote file server only
    am_exists = 22,      // does the file named by the buffer exist
    am_trans_state = 24, // remote file server only
    am_set_pos = 25,     // make the global position current without reading
    am_server_level = 26,
    am_temp_name = 27,   // a temporary file name into the buffer, by the method's letter
    am_reread = 28,      // deliver the current row again
    am_renew = 29,       // renew prepared statements, keeping the position
};

// Flag word of a driver call.
namespace amf {
constexpr uint32_t create = 0x00000001;      // open: create (or empty) the file
constexpr uint32_t unlock_after = 0x00000002; // sequential rewrite: release the record's lock afterwards
constexpr uint32_t read_only = 0x00000004;   // open: read only
constexpr uint32_t local_only = 0x00000008;  // never send this call to the remote file server
constexpr uint32_t next = 0x00000010;
constexpr uint32_t previous = 0x00000020;
constexpr uint32_t current = 0x00000040;     // read: current; start: an equal key is required
constexpr uint32_t first = 0x00000080;
constexpr uint32_t last = 0x00000100;
constexpr uint32_t before = 0x00000200;      // start strictly before the key (text files: at the end)
constexpr uint32_t after = 0x00000400;       // start strictly after the key
constexpr uint32_t private_mode = 0x00000800; // open/create of plain files: permission 0600
constexpr uint32_t keep_time = 0x00001000;    // write of a report file: its modification time stays
constexpr uint32_t lock = 0x00008000;        // read with lock; open exclusive
constexpr uint32_t no_rowid = 0x00010000;    // relational open: rows without row identity
constexpr uint32_t no_probe = 0x00100000;    // relational open: do not probe the table at open
constexpr uint32_t exact_parts = 0x0F000000; // relational start/read: leading key parts that bound a read
constexpr uint32_t server_bits = 0x70000000; // remote file server number + 1 (0 = local)
constexpr uint32_t directions = next | previous | current | first | last;
}  // namespace amf

// Key description handed to every driver: the C-ISAM keydesc layout in
// native byte order, 60 bytes, up to 16 for one file.
constexpr int max_key_parts = 8;
constexpr int max_keys = 16;

struct key_part {
    int16_t start;   // offset in the record
    int16_t length;
    int16_t type;    // key_part_type; +0x80 descending
};

struct key_desc {
    int16_t flags;   // 0 unique, 1 duplicates allowed, +0x0E compressed
    int16_t nparts;
    key_part parts[max_key_parts];
    int16_t key_length; // left 0
    int16_t padding;
    int32_t root;       // left 0
};
static_assert(sizeof(key_desc) == 60, "key_desc is the 60-byte C-ISAM layout");

// Key part types.
namespace kpt {
constexpr int16_t chars = 0, int16 = 1, int32 = 2, dbl = 3, flt = 4, descending = 0x80;
}

// The information record of operation 12.
struct am_info_rec {
    int16_t keys;        // key count, or -1
    int16_t reclen;
    int32_t zero;
    int32_t count;       // record count, or -1
};

// The record position an access method hands out (operation 13) and takes
// back (14, 25). Opaque to everyone but the method that made it; all zero
// means none.
struct rec_pos {
    uint8_t bytes[18];
};
bool rec_pos_is_zero(const rec_pos& pos);

// The global position buffer shared by every record operation.
extern rec_pos global_pos;

// The current I/O error number: 1-99 errno values, 100-149 file errors,
// 10000-10014 errors of this system, others database errors.
extern int iserrno;

// The errors of this system that name what a record or a table cannot hold.
namespace ise {
// A record of a delimited file whose line would read back as another
// record (a value holding the separator, a value or line too long).
constexpr int line_unreadable = 10012;
// A value the record's field cannot hold (a date after 6 June 2079).
constexpr int value_out_of_range = 10013;
// A table without the index of a unique key holds two rows of one key.
constexpr int index_unbuildable = 10014;
}  // namespace ise

// The text of an error number in the "%s error %d - %s" form; -1 stands for
// the current error. One static buffer, overwritten by the next call.
const char* file_error_text(int n);

// The last database error number and message, kept by the relational method
// for file_error_text.
void set_last_db_error(int n, const char* message);

// Every driver has this shape. The definition points at the file's
// op_object (null: none); its links are offsets into the current operations
// image (am_support.h). For rewrite, extra is the offset of a field list in
// that image (0: none); without a definition it points at a run of
// big-endian (offset, length) pairs after a 2-byte head.
using am_driver = int (*)(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc* keys,
                          int keyno, const uint8_t* def, intptr_t extra);

struct am_entry {
    uint32_t letter;
    am_driver driver;
};

// The access-method table, by file-type letter, ended by a null entry.
extern am_entry am_table[];

// The driver of a letter, or null when the letter has none here.
am_driver find_am_driver(int letter);

// Replaces the driver of a letter (tests put stand-ins in); null puts the
// built-in relational driver back for I and D.
void set_am_driver(int letter, am_driver driver);

}  // namespace quo
