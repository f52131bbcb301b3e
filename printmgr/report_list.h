// The report list: one entry per report of the report directory in effect
// (text spool files "#P...", XML reports "*.xml") that a name pattern
// selects and the operator may see, with the fields of its header. The
// review shows, sorts and filters it and lets the operator tag reports;
// every operation works on the current entry or, in tag mode, on the chain
// of tagged entries in tagging order.
//
// Patterns, normalised first rule first: empty "?*"; ending in "$" or "*"
// as they are; "#P" "#P*"; beginning with "#" or holding a "." an exact
// name ("$" appended); otherwise an XML report's stem (".xml$" appended).
// They match as a search in the name (base/patterns.h).
#pragma once

#include <cstdint>
#include <string>

#include "base/item_array.h"

namespace quo {

struct report_entry {
    int16_t tag = 0;          // the order of tagging, 0 untagged
    std::string name;         // the file name in the report directory
    std::string owner;        // the owner's login name, else the user id
    std::string title;        // at most 50
    std::string form_type;    // at most 30
    int32_t time = 0;         // the file's modification time
    int32_t pages = 0;
    int16_t status = 0;       // report_status
    int16_t tagged = 0;
    int32_t xml = 0;
    int32_t size = 0;         // bytes
    report_entry* prev_tagged = nullptr;
    report_entry* next_tagged = nullptr;
};

struct report_list {
    item_array* entries = nullptr;  // report_entry*
    int32_t current = 0;            // in the visible list
    int16_t tag_mode = 0;
    report_entry* first_tagged = nullptr;
    report_entry* last_tagged = nullptr;
    int32_t tagged_count = 0;
    int16_t tag_sequence = 0;
    item_array* view = nullptr;     // int32_t entry indexes, or none
};

// The directory scan's counters, shown by the review and the usage summary.
struct scan_counters {
    long files_seen = 0;
    long total_kb = 0;
    long inaccessible = 0;
    long own_count = 0;
    long own_kb = 0;
};

// The list in effect and the selection that built it.
struct report_list_state {
    report_list* list = nullptr;
    std::string pattern;          // normalised, of the list in effect
    std::string owner;            // the owner filter in effect
    bool settings_corrected = false;
    scan_counters counters;
    int scan_handle = -1;
};
report_list_state& report_lists();
scan_counters& report_scan();
void reset_report_lists();

std::string normalise_pattern(const std::string& pattern);
// The pattern that selects exactly the report of that name (anchored at
// both ends, its special characters escaped), and the name it selects: the
// spool name field shows the name, not the pattern.
std::string exact_name_pattern(const std::string& name);
std::string pattern_shown(const std::string& pattern);

// Builds the list for pm()'s pattern and owner (kept when both are those of
// the list in effect).
void build_report_list();
void free_report_list();
int report_list_count();
report_entry* report_at(int index);
// The entry at a visible index, as an index of the entries array.
int entry_index_of(int visible);
void remove_report_entry(int entry_index);
int toggle_report_tag(int visible);
void tag_report(report_entry* e);
void untag_report(report_entry* e);
void clear_report_tags();
void set_report_filter(bool (*predicate)(const report_entry*));
void clear_report_filter();
bool is_unprinted_report(const report_entry* e);
// Sorts the visible list: by owner (first 10 characters) then time, or by
// time alone.
void sort_report_list(bool by_owner);

// The listing of the report directory, through spool_dir_io.
int open_report_scan(const std::string& directory, const std::string& pattern);
// The next report's name (its header read by the reader), "" at the end.
std::string next_report_file();
void close_report_scan();

// The field checks of the review screen's two selection fields: 0 stay,
// -1 refuse, 2 finish the screen.
int select_reports_by_name(char* text);
int select_reports_by_owner(char* text);

// A saved list and its selection, for the operations that open a list of
// their own and put the review's back.
struct saved_report_list {
    report_list* list = nullptr;
    std::string pattern, owner;
    std::string entered_pattern, entered_owner;
    bool settings_corrected = false;
};
saved_report_list take_report_list();
void put_report_list_back(saved_report_list& saved);

}  // namespace quo
