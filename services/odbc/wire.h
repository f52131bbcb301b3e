// The ODBC back end's protocol, as the back end (quodbc) and every peer that
// speaks to it (the site's driver, the test client) read it: the shared
// area and its message header, the operation codes, the handshake's
// connection keys and statuses, the column description and the row's
// number forms, and the order of the objects on the command line.
//
// One shared area of 4102 bytes holds one message at a time, in either
// direction: a 6-byte header of three big-endian 16-bit fields (read as
// signed numbers) and a body of at most 4096 bytes, with no terminating NUL
// on the wire.
//
//   request:  code = the operation, id = the statement (0 none), length
//   reply:    code = the status (0, -1, or a handshake status), id = a value
//             of the operation, length
//
// Three semaphores order the two sides: the peer writes a request and gives
// "request ready"; the back end takes it, waits for "write turn" before each
// reply it writes and gives "reply ready" after it. Get Col Info answers with
// a series of replies, each after its own write turn.
#pragma once

#include <cstdint>

#include "base/bytes.h"

namespace quo::odbc_wire {

// ---- the shared area --------------------------------------------------------
inline constexpr int header_size = 6;
inline constexpr int max_body = 4096;
inline constexpr int area_size = header_size + max_body;  // 4102

// Header fields.
inline constexpr int at_code = 0;
inline constexpr int at_id = 2;
inline constexpr int at_length = 4;

inline int16_t header_code(const uint8_t* m) { return get_be16(m + at_code); }
inline int16_t header_id(const uint8_t* m) { return get_be16(m + at_id); }
inline int16_t header_length(const uint8_t* m) { return get_be16(m + at_length); }
inline void put_header(uint8_t* m, int code, int id, int length)
{
    put_be16(m + at_code, code);
    put_be16(m + at_id, id);
    put_be16(m + at_length, length);
}

// The objects in the order the command line names them (-n names, -b
// descriptors): request ready, write turn, reply ready, memory.
enum object_index : int { request_ready = 0, write_turn = 1, reply_ready = 2, memory = 3, object_count = 4 };
// Their default names (-x).
inline constexpr const char* default_names[object_count] = {"QUOLAN_ODBC_SEM2", "QUOLAN_ODBC_SEM3", "QUOLAN_ODBC_SEM1",
                                                            "QUOLAN_ODBC_MEM"};

// ---- operations -------------------------------------------------------------
enum request_code : int {
    req_connect = 1,        // the connection text (second handshake request)
    req_disconnect = 2,
    req_new_statement = 3,
    req_close = 4,
    req_drop = 5,
    req_prepare = 6,
    req_execute = 7,        // body: the SQL text
    req_fetch = 8,
    req_col_info = 9,
    req_tables = 10,        // catalog requests: body = comma-separated arguments
    req_columns = 12,
    req_spec_columns = 14,
    req_statistics = 15,
    req_primary_keys = 16,
    req_foreign_keys = 17,
    req_type_info = 18,     // body: one kind letter, or none
    req_hello = 19,         // the first handshake request
};

// The operation's name as the trace shows it ("Unsupported" for any other).
inline const char* request_name(int code)
{
    switch (code) {
    case req_disconnect: return "Disconnect";
    case req_new_statement: return "New Statement";
    case req_close: return "Close";
    case req_drop: return "Drop statement";
    case req_prepare: return "Prepare";
    case req_execute: return "Execute";
    case req_fetch: return "Fetch";
    case req_col_info: return "Get Col Info";
    case req_tables: return "Tables";
    case req_columns: return "Columns";
    case req_spec_columns: return "Spec Columns";
    case req_statistics: return "Statistics";
    case req_primary_keys: return "Primary keys";
    case req_foreign_keys: return "Foreign keys";
    case req_type_info: return "Type Info";
    default: return "Unsupported";
    }
}

inline bool is_catalog_request(int code) { return code == req_tables || code == req_columns || (code >= 14 && code <= 18); }

// The column count a catalog request answers with (its result set's width).
inline int catalog_columns(int code)
{
    switch (code) {
    case req_tables: return 5;
    case req_columns: return 12;
    case req_spec_columns: return 8;
    case req_statistics: return 13;
    case req_primary_keys: return 6;
    case req_foreign_keys: return 13;
    case req_type_info: return 15;
    default: return 0;
    }
}

inline constexpr int status_ok = 0;
inline constexpr int status_failed = -1;
inline constexpr int end_of_data = 110;  // the id of a Fetch past the last row

// ---- the handshake ----------------------------------------------------------
// Connection text: items key=value separated by ';' (keys case-sensitive).
inline constexpr const char* key_dsn = "DSN=";
inline constexpr const char* key_uid = "UID=";
inline constexpr const char* key_pwd = "PWD=";
inline constexpr const char* key_dir = "DIR=";
inline constexpr const char* key_dno = "DNO=";
inline constexpr const char* key_host = "HOST=";

// Statuses of the second handshake reply (the first one's code is 0 and its
// id a number made from the time).
enum connect_status : int {
    connect_accepted = 0,
    connect_no_odbc_right = 1,  // the registration lacks user flag 2
    connect_bad_directory = 2,  // DIR unusable; also an incomplete connection text
    connect_refused = 13,       // not registered, or the password check failed
    connect_no_dictionary = 9997,
    connect_bad_dno = 9998,
};
inline constexpr int connect_reply_id = 32;

// ---- column descriptions and rows -------------------------------------------
// A Get Col Info reply's body: the column's type word, its storage size, its
// offset in the row (16 bits each, big-endian), its kind letter and its
// name (length = name length + 7).
inline constexpr int col_type_word = 0;
inline constexpr int col_size = 2;
inline constexpr int col_offset = 4;
inline constexpr int col_kind = 6;
inline constexpr int col_name = 7;

// Numbers of the catalog rows: binary integers, big-endian.
inline constexpr uint16_t type_n2 = 0x2080;  // two bytes
inline constexpr uint16_t type_n4 = 0x2100;  // four bytes

}  // namespace quo::odbc_wire
