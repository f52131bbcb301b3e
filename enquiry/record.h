// The enquiry record: the one enquiry the enquiry generator holds. The
// reader fills it from an enquiry file, the screens change it, the writer
// turns it back into text; there is no second copy and no undo (a reload
// empties it and reads the file again).
//
// The record is plain members and singly linked lists of nodes. Every node
// is registered in the record's allocation register, which frees them all at
// once: a screen that replaces a list links new nodes in and drops the old
// ones from the record, and the dropped nodes stay registered until the next
// reset or the end of the program. No node is freed outside the register.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace quo {

// Statement flags of the record.
namespace stmt_flag {
inline constexpr uint32_t all_fields = 0x01;  // "*" in the select list
inline constexpr uint32_t distinct = 0x02;
inline constexpr uint32_t update = 0x100;
inline constexpr uint32_t remove = 0x200;  // delete
inline constexpr uint32_t insert = 0x400;
inline constexpr uint32_t select = 0x800;
inline constexpr uint32_t kinds = 0xF00;
}  // namespace stmt_flag

// List-format flags of the record.
namespace list_flag {
inline constexpr uint32_t title_lines = 0x04;
inline constexpr uint32_t label_lines = 0x08;
inline constexpr uint32_t unique_record = 0x10;
inline constexpr uint32_t external = 0x40;
inline constexpr uint32_t sort_seen = 0x80;
inline constexpr uint32_t spreadsheet = 0x1000;
}  // namespace list_flag

// Flags of a selected field.
namespace sel_flag {
inline constexpr uint16_t suppress = 0x01;
inline constexpr uint16_t unique = 0x02;
inline constexpr uint16_t total = 0x04;
inline constexpr uint16_t subtotal = 0x08;
inline constexpr uint16_t selected = 0x10;  // update: in the set list; insert target: listed
inline constexpr uint16_t descending = 0x20;
inline constexpr uint16_t titles_given = 0x40;
inline constexpr uint16_t subtotal_on_unique = 0x80;
inline constexpr uint16_t insert_target = 0x100;
}  // namespace sel_flag

// Flags of a from-object.
namespace from_flag {
inline constexpr uint8_t all_fields = 0x01;  // "object.*": expanded after parsing
inline constexpr uint8_t optional = 0x02;    // outer join
inline constexpr uint8_t added = 0x10;
}  // namespace from_flag

// Case flags of an INPUT field.
namespace case_flag {
inline constexpr uint16_t upper = 0x01;
inline constexpr uint16_t lower = 0x10;
}  // namespace case_flag

// Widths the record keeps.
inline constexpr size_t enq_name_max = 30;     // field, object and query names
inline constexpr size_t enq_alias_max = 31;    // alias qualifiers
inline constexpr size_t enq_prompt_max = 79;   // INPUT prompts
inline constexpr size_t enq_line_max = 99;     // a text line
inline constexpr size_t enq_report_max = 199;  // a report line with its line end
inline constexpr size_t enq_excel_max = 198;   // the Excel file name
inline constexpr size_t enq_picture_max = 29;

struct text_line {
    std::string text;
    int16_t line = 0;        // the input line it came from, or the title/label line number
    int16_t width = 0;       // title/label items: the line's width
    int16_t first_item = 0;  // title/label items: the length captured for the line's first item
    text_line* next = nullptr;
};

struct enq_field;

struct field_ref {
    enq_field* field = nullptr;
    uint32_t flags = 0;  // the field lists editor's
    field_ref* next = nullptr;
};

struct enq_report_line {
    std::string text;  // with its line end
    enq_report_line* next = nullptr;
};

// One field, or one element of an array field, of the select list (the
// selected field; the operations table has a sel_field record of its own). A name
// that begins with a digit is an expression without a name of its own.
struct enq_field {
    std::string name;
    std::string object_qualifier;  // the dictionary object written before the "."
    std::string alias_qualifier;   // the word before the "." when it is no object
    int16_t occurs = 1;
    char type_letter = ' ';
    uint16_t type_word = 0;
    int16_t width = 1;        // display width
    std::string prompt;       // not empty: an INPUT field
    std::string value_name;   // insert targets: the name of the item that feeds it
    text_line* expression = nullptr;  // a calculation's lines
    int16_t element = 1;      // 1-based element of an array
    char display_type = 0;    // "display type of"
    uint16_t display_pic_type = 0;
    std::string display_pic;  // "display pic of"
    uint16_t flags = 0;
    int16_t heading_width = 0, heading_column = 0;  // the list-to-report conversion's
    text_line* titles = nullptr;
    field_ref* breaks = nullptr;   // the "with breaks on" fields of a subtotal
    text_line* within = nullptr;   // the words after "within"
    uint16_t case_flags = 0;
    int16_t justify = 0;           // right-justify length
    enq_field* next = nullptr;
};

struct from_object {
    std::string query_name;   // the alias, or the object name
    std::string object_name;  // set only when the query name is an alias
    uint8_t flags = 0;
    from_object* next = nullptr;
};

// The tokens after "union", kept to be written back as they came.
struct union_text {
    bool present = false;
    std::vector<std::string> tokens;  // a token that ended its input line carries the line end
    std::vector<uint32_t> codes;      // the tokenizer's code of each
    int start_line = 0;               // the input line of the first kept token
};

// The allocation register: every block of the enquiry with its release.
struct record_allocations {
    struct block {
        void* memory;
        void (*release)(void*);
    };
    std::vector<block> blocks;
    int capacity = -1;  // -1 before first use; grows by 2000
};

struct enquiry_record {
    std::string path;  // at most 259 characters

    uint32_t statement = 0;
    text_line* comments = nullptr;
    enq_field* select_list = nullptr;
    enq_field* insert_list = nullptr;  // an insert's own select items
    from_object* from_list = nullptr;  // an insert's first node is its target
    text_line* where_lines = nullptr;
    text_line* having_lines = nullptr;
    field_ref* group_by = nullptr;
    field_ref* order_by = nullptr;
    union_text unions;

    int report_format = 0;
    enq_report_line* report_lines = nullptr;
    uint32_t list_flags = 0;
    bool no_headings = false;
    int excel = 0;
    std::string excel_name;

    text_line* line_items = nullptr;  // title or label line items
    field_ref* field_order = nullptr;
    field_ref* unique_record = nullptr;
    field_ref* new_page = nullptr;
    std::string label_width, label_repeat, report_width;

    int generated_names = 0;
    int temp_fields = 0;

    int16_t changed = 0;
    int16_t error_line = 0;    // 0 none; the line of the first error, -1 without a line
    int16_t message_mode = 0;  // >0 diagnostics, <0 acknowledged messages, 0 none
    int16_t lookup_mode = 1;   // 1 list-clause fields must be selected; 0 typing an expression
    int16_t search_insert = 0; // field names are looked up in the insert list
    int single_object = 0;
    int unions_checked = 0;
    int sub_query = 0;
    int16_t build_mode = 0;    // the select screens': 1 building, 2 mapping insert targets
    enq_field* mapping_target = nullptr;

    record_allocations reg;
    int mark = -1;  // the first register entry of the loaded enquiry
};

enquiry_record& enquiry();
// Frees every registered block and forgets the whole record (for tests and
// the end of the program).
void free_all_enquiry();

// A block registered: its index. A failed allocation (null) is "Run out of
// memory." and the end of the program.
int register_alloc(void* block, void (*release)(void*));
// Frees every block from mark to the end; the mark moves back by one.
void free_enquiry_from(int mark);
// Frees the blocks registered from index on (what a check allocated), the
// enquiry's mark left as it is.
void release_blocks_from(int index);

// A new zeroed node of the record, registered.
template <class T>
T* new_enq_node()
{
    T* node = new (std::nothrow) T{};
    register_alloc(node, [](void* p) { delete static_cast<T*>(p); });
    return node;
}

// Empties the record for a new load and takes a new mark.
void reset_enquiry_record();

// The lists' tails and appends.
text_line* append_text_line(text_line*& list, const std::string& text, int line);
void append_field_ref(field_ref*& list, enq_field* field);
template <class T>
T* last_of(T* list)
{
    while (list && list->next)
        list = list->next;
    return list;
}
template <class T>
int count_of(const T* list)
{
    int n = 0;
    for (; list; list = list->next)
        ++n;
    return n;
}

// Finds or adds a field of the select list: the first new node, or the
// field found. dictionary: the dictionary's index (-1 all open ones).
enq_field* add_select_field(const std::string& name, const char* alias, uint16_t flags, int dictionary);
// New nodes for a field at the end of the select list, whatever it holds.
enq_field* append_select_field(const std::string& name, const char* alias, uint16_t flags, int dictionary);
from_object* add_from_object(const std::string& object, const char* alias);
void remove_from_object(const std::string& object, const char* alias);
// Every field of a dictionary object, in record order, the operator may see.
void add_object_fields(const std::string& object, uint16_t flags);
// A reference [qualifier "."] name in the select list (or the insert list).
enq_field* find_select_field(const std::string& reference);

// The next free "temp-field-N" name (not a name of the select list, or of
// the insert list for an insert).
std::string new_temp_field_name();

// "[n]" for an element of an array, "" for a plain field.
std::string enq_subscript_text(int occurs, int element);
std::string number_text(unsigned value);

// A text cut to at most n characters.
inline std::string cut_text(const std::string& text, size_t n) { return text.substr(0, n); }
// The first 30 characters of two names are the same.
bool same_name(const std::string& a, const std::string& b);

}  // namespace quo
