// What the dictionary says about the objects and fields being picked: the
// browsers' dictionary footer and details footer, an object's keys, and the
// documentation and validation lines of an object or a field. Read only.
#include <algorithm>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/screen.h"
#include "enquiry/browse.h"
#include "enquiry/dict_rows.h"
#include "enquiry/helpers.h"
#include "enquiry/message_numbers.h"
#include "enquiry/record.h"
#include "enquiry/screens.h"

namespace quo {

namespace {

// Top row of the footer box, which is 9 rows high and so covers rows 14 to 22. The labels and
// values inside it are placed with literal rows from 15 to 21, so a change here moves the box and
// the erased area but not the text.
constexpr int footer_row = 14;

// Erases ten rows, one more than the box, when the browser's redraw state is 0. In any other state
// the new footer is drawn straight over what is there.
void clear_footer(win_rec* w)
{
    if (browser().pos.redraw == 0)
        clear_window_area(w, footer_row, 0, 10, screen().screen_columns, 1);
}

// The text is cut to the width and then padded to the same width, so a short value also blanks the
// tail of a longer one shown there for the previous entry.
void field_at(win_rec* w, int row, int column, const std::string& text, int width)
{
    put_padded_line(w, 0, row, column, cut_text(text, size_t(width)).c_str(), width);
}

// Right-aligns by adding blanks on the left: number(42, 6) is four blanks and "42". A number wider
// than the width comes back whole and is left to field_at to cut.
std::string number(int n, int width)
{
    std::string s = std::to_string(n);
    return s.size() < size_t(width) ? std::string(size_t(width) - s.size(), ' ') + s : s;
}

// The current entry's name in the browser that shows it.
std::string current_name(bool field)
{
    // One index serves both lists, so the flag must match the browser being shown. An index
    // outside the list, as in an empty browser, gives an empty name.
    browse_state& b = browser();
    const auto& list = field ? b.fields : b.objects;
    const int i = current_browse_index();
    return i >= 0 && i < int(list.size()) ? list[size_t(i)].name : std::string();
}

// Waits for the user before the next page of a viewer.
bool acknowledge(win_rec* w) { return wait_ok_button(w) >= 0; }

}  // namespace

void show_dictionary_footer(bool field_browser, win_rec* w)
{
    const enq_dictionary_state& d = enq_dictionaries();
    browser().buttons_redraw = true;
    clear_footer(w);
    // The star stands beside the dictionary in use: row 16 is the local one, row 15 the global
    // one, the same rows as their labels below.
    put_padded_line(w, 0, d.local_in_use ? 16 : 15, 2, "*", 1);
    draw_box(w, 0, footer_row, 0, 9, 80);
    print_at(w, 0, 15, 3, message_text(ENQ_GLOBAL_DICTIONARY));
    field_at(w, 15, 23, d.global_location, 53);
    print_at(w, 0, 16, 3, message_text(ENQ_LOCAL_DICTIONARY));
    field_at(w, 16, 23, d.local_location, 53);
    print_at(w, 0, 21, 2, message_text(field_browser ? ENQ_FIELD_BROWSER_HELP : ENQ_OBJECT_BROWSER_HELP));
}

// Draws the frame and the captions, while show_details writes the values beside them. The two
// share no table of positions, so a label moved here needs its field_at call moved as well. It has
// to run before show_details, since clear_footer can erase the values.
void show_detail_labels(bool field, win_rec* w)
{
    clear_footer(w);
    draw_box(w, 0, footer_row, 0, 9, 80);
    struct label {
        int message, row, column;
    };
    static const label object_labels[] = {
        {ENQ_OBJECT_NAME, 15, 2},     {ENQ_SHORT_DESCRIPTION, 16, 2}, {ENQ_DEFAULT_FILE_NAME, 17, 2},
        {ENQ_FILE_TYPE, 18, 2},       {ENQ_FILE_VERSION_CHAR, 19, 2}, {ENQ_SECURITY_LEVEL, 18, 30},
        {ENQ_SEPARATOR_CHARACTER, 19, 30}, {ENQ_OBJECT_OLD_ID, 17, 65}, {ENQ_OBJECT_ID, 18, 62},
        {ENQ_RECORD_SIZE, 19, 60},
    };
    static const label field_labels[] = {
        {ENQ_FIELD_NAME_LABEL, 15, 2}, {ENQ_SHORT_DESCRIPTION, 17, 2}, {ENQ_SECURITY, 19, 2},
        {ENQ_FIELD_ID, 15, 60},        {ENQ_STORAGE_SIZE, 16, 56},     {ENQ_FIELD_OLD_ID, 17, 60},
        {MSG_TYPE, 19, 34},            {ENQ_TOTAL_LABEL, 18, 45},      {ENQ_SIZE, 19, 46},
        {ENQ_DECS, 19, 53},            {ENQ_SIGNED, 19, 59},           {ENQ_OCCURANCE, 18, 67},
        {ENQ_FACTOR, 19, 69},
    };
    // The tables have different lengths (10 and 13 labels), so they are different array types;
    // copying the chosen one into a vector gives both branches one type to loop over.
    for (const label& l : field ? std::vector<label>(std::begin(field_labels), std::end(field_labels))
                                : std::vector<label>(std::begin(object_labels), std::end(object_labels)))
        print_at(w, 0, l.row, l.column, message_text(l.message));
}

void show_details(bool field, win_rec* w)
{
    const std::string name = cut_text(current_name(field), enq_name_max);
    // With no current entry the footer is left as it is, without a message.
    if (name.empty())
        return;
    if (!field) {
        enq_dict_object o;
        // An object that is not found and one whose security level the operator may not see end in
        // the same message. The level is tested second because o is filled by the lookup.
        if (find_object_row(-1, name, o) < 0 || !operator_may_see(o.sec)) {
            show_message_fmt("%s '%s'", message_text(ENQ_NO_OBJECT_DOCUMENTATION), name.c_str());
            return;
        }
        field_at(w, 15, 23, o.name, 30);
        field_at(w, 16, 23, o.doc, 40);
        field_at(w, 17, 23, o.file, 40);
        field_at(w, 18, 23, std::string(1, o.type), 1);
        field_at(w, 19, 23, std::string(1, o.version), 1);
        field_at(w, 18, 51, std::to_string(o.sec), 3);
        field_at(w, 19, 51, std::string(1, o.sep), 1);
        field_at(w, 17, 72, number(o.old_id, 6), 6);
        field_at(w, 18, 72, number(o.id, 6), 6);
        field_at(w, 19, 72, number(o.recsize, 6), 6);
        return;
    }
    enq_dict_field f;
    if (find_field_row(-1, name, f) < 0 || !operator_may_see(f.sec)) {
        show_message_fmt("%s '%s'", message_text(ENQ_CANT_ACCESS_FIELD), name.c_str());
        return;
    }
    field_at(w, 15, 21, f.name, 30);
    field_at(w, 17, 21, f.doc, 36);
    field_at(w, 19, 21, std::to_string(f.sec), 3);
    // For the numeric types desc is packed: bits 0 to 4 hold the decimals, bits 5 to 9 the digits
    // before them and bit 10 the sign. 0x4E2 gives 7 digits, 2 decimals and signed, shown as total
    // 9, decimals 2 and "Y". For 'A' and 'S' the whole of desc is the length, and this split is
    // not used.
    const int digits = (f.desc >> 5) & 0x1F, decimals = f.desc & 0x1F;
    std::string type, total = "0", decs = "0", sign = " ";
    switch (f.type) {
    case 'N': type = "Numeric"; break;
    case 'Z': type = "Zoned"; break;
    case 'F': type = "Float"; break;
    case 'A': type = "Alpha"; total = std::to_string(f.desc); break;
    case 'S': type = "String"; total = std::to_string(f.desc); break;
    case 'D': type = "Date"; total = "4"; break;
    case 'T': type = "Time"; total = "8"; break;
    // Any other type: its storage size.
    default: total = std::to_string(f.size); break;
    }
    // The switch set just the type's name for these three; their total counts the digits on both
    // sides of the decimal point.
    if (f.type == 'N' || f.type == 'Z' || f.type == 'F') {
        total = std::to_string(digits + decimals);
        decs = std::to_string(decimals);
        sign = (f.desc & 0x400) ? "Y" : "N";
    }
    field_at(w, 20, 34, type, 7);
    field_at(w, 20, 45, total, 3);
    field_at(w, 20, 54, decs, 5);
    field_at(w, 20, 62, sign, 1);
    field_at(w, 15, 69, number(f.id, 6), 6);
    field_at(w, 16, 69, number(f.size, 6), 6);
    field_at(w, 17, 69, number(f.old_id, 6), 6);
    field_at(w, 20, 69, number(f.occurs, 6), 6);
}

// Shows the keys of the browser's current object one at a time in the same window, waiting for the
// user after each. Objects of a type other than 'I' get a status message and no window.
void show_keys()
{
    const std::string name = cut_text(current_name(false), enq_name_max);
    enq_dict_object o;
    if (find_object_row(-1, name, o) < 0 || !operator_may_see(o.sec)) {
        show_message_fmt("%s '%s'", message_text(ENQ_CANT_ACCESS_OBJECT), name.c_str());
        return;
    }
    if (o.type != 'I') {
        enq_status(message_text(ENQ_OBJECT_HAS_NO_KEYS));
        return;
    }
    win_rec* w = open_enq_window(10, screen().screen_columns, 13, 0);
    if (!w)
        return;
    print_at(w, 0, 2, 2, message_text(ENQ_INDEX_NO));
    print_at(w, 0, 2, 12, message_text(ENQ_UNIQUE_HEADING));
    print_at(w, 0, 2, 19, message_text(ENQ_NO_OF_FIELDS));
    print_at(w, 0, 2, 33, message_text(ENQ_FIELD_WORD));
    for (const enq_dict_key& k : read_object_keys(-1, o.id)) {
        put_padded_line(w, 0, 3, 9, std::to_string(k.index).c_str(), 3);
        // The flag bit has the opposite sense to the column's heading: when it is set the key is
        // shown as not unique.
        put_padded_line(w, 0, 3, 16, (k.flags & 1) ? "N" : "Y", 1);
        put_padded_line(w, 0, 3, 29, std::to_string(k.field_count).c_str(), 3);
        // Six rows are written for each key even when it has fewer fields, so the names of the key
        // before are blanked. An id that is not in the dictionary also leaves its row blank. A key
        // with more than six fields shows the first six beside its full count.
        for (int r = 0; r < 6; ++r) {
            std::string field_name;
            enq_dict_field f;
            if (r < int(k.fields.size()) && find_field_by_id(-1, k.fields[size_t(r)], f) >= 0)
                field_name = f.name;
            put_padded_line(w, 0, 3 + r, 33, field_name.c_str(), 30);
        }
        if (!acknowledge(w))
            break;
    }
    free_window(w);
}

// A nonzero object selects an object's documentation, whatever the first argument is. For a field,
// the first argument chooses between its documentation and its validation lines.
void show_documentation(int documentation, int object, const std::string& full_name)
{
    const std::string name = cut_text(full_name, enq_name_max);
    int doc_type, id, missing;
    if (object) {
        enq_dict_object o;
        if (find_object_row(-1, name, o) < 0 || !operator_may_see(o.sec)) {
            show_message_fmt("%s '%s'", message_text(ENQ_CANT_ACCESS_OBJECT), name.c_str());
            return;
        }
        doc_type = 1;
        id = o.id;
        missing = ENQ_NO_OBJECT_DOCUMENTATION;
    } else {
        enq_dict_field f;
        if (find_field_row(-1, name, f) < 0 || !operator_may_see(f.sec)) {
            show_message_fmt("%s '%s'", message_text(ENQ_CANT_ACCESS_FIELD), name.c_str());
            return;
        }
        // A field's documentation and validation lines are read under the same id, and the type
        // alone tells them apart.
        doc_type = documentation ? 2 : 3;
        id = f.id;
        missing = documentation ? ENQ_NO_FIELD_DOCUMENTATION : ENQ_NO_FIELD_VALIDATIONS;
    }
    const std::vector<std::string> lines = read_doc_lines(-1, doc_type, id);
    if (lines.empty()) {
        enq_status(message_text(missing));
        return;
    }
    win_rec* w = open_enq_window(10, screen().screen_columns, 14, 0);
    if (!w)
        return;
    draw_box(w, 0, 0, 0, 10, screen().screen_columns);
    int row = 1;
    for (const std::string& line : lines) {
        // Seven lines a page.
        if (row == 8) {
            if (!acknowledge(w)) {
                free_window(w);
                return;
            }
            // Starts at column 1 and is two columns narrower than the window, which keeps the
            // sides of the box.
            clear_window_area(w, 1, 1, 8, screen().screen_columns - 2, 1);
            row = 1;
        }
        put_padded_line(w, 0, row++, 2, cut_text(line, 79).c_str(), 76);
    }
    // The last page has its own wait; the answer makes no difference, as the window closes either
    // way.
    acknowledge(w);
    free_window(w);
}

}  // namespace quo
