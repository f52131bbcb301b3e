// The print manager's two access methods: spool_io for report files and
// spool_dir_io for listings of a report directory. Every read and write of
// a report and every listing goes through them, so that a report directory
// on a remote file server works like a local one: with the remote flag set
// (or a server named in the call's flags) a call goes to the server with
// the request letter 'B' (report files) or 'X' (listings), and the server
// answers it with these same methods on its own files.
//
// Both answer the access methods' call (data/access/am.h). spool_io:
//
//   1  open       the name in the buffer; flag 4 read only, else read and
//                 write; flag 1 creates or empties it (mode 0600 with flag
//                 0x800, else 0666 less the umask); without flag 1, flag
//                 0x8000 takes an exclusive lock on the open file. Never
//                 through a symbolic link. The handle.
//   2  close
//   3  start      flag 0x80 to the start, 0x100 to the end
//   4  read       up to length bytes: flag 0x10 from where it stands, 0x40
//                 after moving back by length, 0x20 after moving back by
//                 twice the length (from below that: to the start, error
//                 110); the count read, 0 at the end
//   7  write      length bytes; 0 when all were written (flag 0x1000: the
//                 file keeps its modification time)
//   8  rewrite    back by length, then length bytes written
//  10  release    nothing
//  11  erase      the named file
//  12  info       index -1: a spool_file_info of the handle; index 0: an
//                 am_info_rec with the count of records of length bytes
//  13  position   the offset into the global position (its first 4 bytes)
//  14, 25         to the offset in the global position
//  22  exists     the named file
//  27  temporary  a new temporary file's name into the buffer
//
// spool_dir_io: 1 opens a listing of the path in the buffer (directory,
// '/', name pattern), 2 closes it, 4 gives the next name into the buffer
// (at most length - 1 characters), 13 saves the listing's handle in the
// global position and 14 or 25 puts it back.
//
// Failures give -1 with the layer's error (102 operation not supported, 110
// no such record, else the system's errno), which is also iserrno.
#pragma once

#include <cstdint>
#include <string>

#include "data/access/am.h"
#include "data/access/remote_wire.h"

namespace quo {

// The file information record of op 12 with index -1.
struct spool_file_info {
    int16_t owner = 0;     // the owner's user id
    int16_t group = 0;
    int32_t mode = 0;
    int32_t modified = 0;  // seconds since 1970
    int32_t size = 0;      // bytes
    char owner_name[16] = "";  // the owner's login name; empty when the id has none
};
static_assert(sizeof(spool_file_info) == 32, "the 32-byte file information record");

struct spool_access_state {
    bool remote = false;   // the report directory is on a remote file server
    int server_slot = 0;   // its connection
    int error = 0;         // the error of the last failed operation
    // The listing's directory and pattern, kept for op 14.
    std::string listing_dir, listing_pattern;
};
spool_access_state& spool_access();
void reset_spool_access();

int spool_io(int op, uint32_t flags, int handle, void* buffer, int length, key_desc* keys, int index,
             const uint8_t* def, intptr_t extra);
int spool_dir_io(int op, uint32_t flags, int handle, void* buffer, int length, key_desc* keys, int index,
                 const uint8_t* def, intptr_t extra);

// The record as the server protocol carries it (the answer of info with
// index -1): user id, group and mode in the three words, the time and the
// size in the two longs, the owner's name (14 characters) in the text.
void info_to_status(const spool_file_info& info, wire::file_status& status);
void status_to_info(const wire::file_status& status, spool_file_info& info);

// The request letters of the two methods on a remote file server.
constexpr int spool_letter = 'B';
constexpr int listing_letter = 'X';

}  // namespace quo
