// Quick Links: links (a path with a description) that users attach to a
// record, or to every record, of a data object shown in a scrolled screen.
// They are kept in one shared relational table, "sysinfo/QLINKS0" under the
// shared root. The runtime only finds out whether the record on the screen
// has links (and tells the front end through the window's flags); a 4GL
// program of its own, run as `quicklinks`, shows (key -44) or maintains
// (key -45) them.
#pragma once

#include <cstdint>

namespace quo {

struct select_rec;

// The table's record.
namespace ql {
constexpr int data_area = 0, data_area_len = 30;
constexpr int table = 30, table_len = 30;
constexpr int key = 60, key_len = 50;
constexpr int sequence = 110;
constexpr int path = 112, path_len = 256;
constexpr int description = 368, description_len = 50;
constexpr int code = 418;
constexpr int created_by = 422;
constexpr int date_time = 452;
constexpr int record_size = 480;
// The key text of the links of every record.
inline constexpr const char* implied = "/////IMPLIED";
}  // namespace ql

struct quick_links_state {
    uint8_t* definition = nullptr;  // "quick_links", made on first use
    int handle = -1;                // -1 while closed
    bool disabled = false;          // after a failure, until links are maintained
};
quick_links_state& quick_links();
void reset_quick_links();

// The table's run-time definition (made on first use), null when it
// cannot be made.
uint8_t* quick_links_definition();

// Whether links exist. Mode 0: for the select's current record; 1: for
// its primary object at all; -1: for every record of it. With build_only
// the current record's key is put into the object's Quick Links record and
// nothing is read. 1 when links were found.
int load_quick_links(select_rec* select, int mode, bool build_only);
// Keys -44 (0: show) and -45 (1: maintain) of a scrolled screen.
int run_quick_links(int maintain);
// Closes the table when it is open (CLOSE ALL and termination).
void close_quick_links();

// refresh_quick_links (code 199).
void do_refresh_quick_links(int arg_count);

// Registers the keys, the closing and the built-in.
void register_quick_links();

}  // namespace quo
