// The plain file methods: data objects that live in ordinary files.
//
//   T  text_file_io       lines ending in CR LF, one record a line, trailing blanks trimmed
//   t  text_file_io_raw   the same, records kept as written
//   E  delim_file_io_e    a line holds the fields divided by the object's separator
//   P  delim_file_io_p    a line holds comma-separated fields with quoted texts
//   C  dat_file_io        read-only ".dat" file: records of the record length, each with an LF
//   S  seq_file_io        records of the record length back to back, byte-range locks
//   N  bin_file_io        a byte stream read and written in pieces of the record length
//
// The handle is the file descriptor. A record's position (operation 13, in
// the first four bytes of the global position buffer) is the file offset
// just after the record, after its line end for T, t, E, P and C.
#pragma once

#include <cstdint>
#include <sys/types.h>

#include "data/access/am.h"

namespace quo {

int text_file_io(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc* keys, int keyno,
                 const uint8_t* def, intptr_t extra);
int text_file_io_raw(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc* keys, int keyno,
                     const uint8_t* def, intptr_t extra);
int delim_file_io_e(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc* keys, int keyno,
                    const uint8_t* def, intptr_t extra);
int delim_file_io_p(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc* keys, int keyno,
                    const uint8_t* def, intptr_t extra);
int dat_file_io(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc* keys, int keyno,
                const uint8_t* def, intptr_t extra);
int seq_file_io(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc* keys, int keyno,
                const uint8_t* def, intptr_t extra);
int bin_file_io(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc* keys, int keyno,
                const uint8_t* def, intptr_t extra);

// Text mode words of the shared text operations.
enum text_mode : int {
    text_trimmed = 1,  // T: trailing blanks and NULs trimmed on write, record blank-padded on read
    text_lines = 4,    // E, P: trimmed on write; a read returns a NUL-terminated line and its length
    text_raw = 7,      // t: nothing trimmed on write, padded on read
};
int text_line_io(int mode, int op, uint32_t flags, int fd, void* buffer, int reclen, int keyno);
// The lines the delimited methods (E, P) have written whose texts lost
// control characters, since the process started: a caller that must know
// whether a record went into its line unchanged compares the count before
// and after the write. A record whose line would read back as another is
// not written at all (ise::line_unreadable).
long delimited_lines_changed();

// Writes the lines that the text handles holding their files alone keep
// (before another program that may read the files is started). 0, or -1
// when some could not be written.
int flush_text_files();

// Locks (lock 1, without waiting) or unlocks (0) length bytes at offset.
// The locks belong to the open file, so another handle on the same file
// meets them as another process would. 0, or -1 with errno.
int lock_region(int fd, off_t offset, off_t length, int lock);
// 1 when another open file holds a lock on the bytes that conflicts with a
// read (for_write false) or a write; 0 when none; -1 with errno.
int region_locked(int fd, off_t offset, off_t length, bool for_write);

// Copies the fields of a field list from the new record into the old one:
// with a definition the list is a chain of field nodes in the current image
// (next u24, field u24); without one a run of big-endian (offset, length)
// pairs after a 2-byte head, ending at a zero length.
void merge_changed_fields(uint8_t* old_record, const uint8_t* new_record, const uint8_t* def, intptr_t list);

}  // namespace quo
