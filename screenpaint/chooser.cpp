// The field chooser: the browsers of the objects of the dictionary or of
// the block, the fields of an object and the fields defined in code, their
// description panel, and the pop-ups for another field's name, its
// definition and its subscript.
#include "screenpaint/chooser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "base/login.h"
#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "base/verbs.h"
#include "compiler/helpers.h"
#include "data/dictionary.h"
#include "base/values/storage.h"
#include "screenpaint/block_list.h"
#include "screenpaint/canvas.h"
#include "screenpaint/commands.h"
#include "screenpaint/lines.h"
#include "screenpaint/message_numbers.h"
#include "screenpaint/paint_diag.h"
#include "screenpaint/painter.h"
#include "screenpaint/paintkit/dict_choice.h"
#include "screenpaint/paintkit/dict_fields.h"
#include "screenpaint/paintkit/text_helpers.h"
#include "screenpaint/scanner.h"
#include "screenpaint/statements.h"
#include "screenpaint/work_files.h"

namespace quo {

namespace {

// Runs the picking of a field as a loop in choose_field over several lists. Each browser fills the
// shared paged list, runs it and turns the key result into one set of codes: 1 for a field chosen,
// 2 to switch dictionary, -2 to go back, a list number to open that list, and other values to
// leave. The choice itself travels in this state, so the object, field name and occurrence must be
// set before 1 is returned. A typed name may add a definition to the source, which is parsed once
// as a trial and read for good only after the pick is confirmed.
chooser_state state;

// The numbers start above 2 because choose_field takes a result above 2 as the list to open next,
// and they stay below 100 because run_objects takes larger results as positions.
enum chooser_list { objects_list = 4, fields_list = 5, code_list = 6, block_objects_list = 7 };

std::vector<uint8_t> record_of(dict_table table) { return dict_record_of(table); }

int column(dict_table table, const char* name) { return dict_column_offset(table, name); }

std::string text_at(const std::vector<uint8_t>& rec, int offset, int size)
{
    return dict_column_text(rec.data(), offset, size);
}

int find_object(const std::string& name, std::vector<uint8_t>& rec) { return find_dict_object_named(name, rec); }

bool visible_object(const std::vector<uint8_t>& rec) { return dict_object_visible(rec); }

void list_objects_from(const std::string& from, std::vector<list_entry>& out)
{
    // Objects carry the number 0, while field entries carry -1 or an occurrence from 1.
    for (const std::string& name : dict_object_names(from)) out.push_back({name, "", 0});
}

// One entry per occurrence of a field: 1 to n, or -1 for one.
void add_occurrences(std::vector<list_entry>& out, const std::string& name, int occurs, const std::string& qualifier = "")
{
    // A count of 0 or 1 gives a single entry numbered -1, which the chooser keeps as "no
    // occurrence given". A count of 3 gives three entries of the same name, numbered 1, 2 and 3.
    if (occurs <= 1) {
        out.push_back({name, qualifier, -1});
        return;
    }
    for (int i = 1; i <= occurs; ++i) out.push_back({name, qualifier, int16_t(i)});
}

void load_key_fields(const std::vector<uint8_t>& object) { state.key_fields = dict_key_fields(object); }

int other_field();

// What a list's result means to the chooser.
int field_list_result(int result)
{
    list_state& l = paged_list();
    switch (result) {
    case 0:
        // On an empty list the cursor has no entry under it, so choosing there counts as going
        // back.
        if (l.current() >= int(l.entries.size())) return -2;
        state.chosen_field = l.entries[size_t(l.current())].name;
        state.chosen_number = l.entries[size_t(l.current())].number;
        return 1;
    case 1: return objects_list;
    case 3: return other_field();
    case 4: return code_list;
    case 2: return 2;
    default: return result;
    }
}

// The "Find" pop-up of an object list: the first entry not below the name.
int find_in_objects()
{
    std::string name;
    static const dialog_label labels[] = {{1, 1, 14, SP_OBJECT_PROMPT}};
    dialog_field fields[] = {{1, 16, 38, &name}};
    if (run_dialog(4, 57, SP_FIND, labels, 1, fields, 1) != 0 || name.empty()) return -1;
    list_state& l = paged_list();
    // Starts at the last entry, so that a name beyond the whole list still lands on something.
    // With no entries this is -1, which is caught after the loop.
    int found = int(l.entries.size()) - 1;
    // Only as many characters of the entry as were typed are compared, so a typed beginning finds
    // the first entry that starts with it or sorts after it. This relies on the entries standing
    // in collating order.
    for (size_t i = 0; i < l.entries.size(); ++i)
        if (collate_compare(l.entries[i].name.c_str(), int(std::min(l.entries[i].name.size(), name.size())), name.c_str(),
                            int(name.size())) >= 0) {
            found = int(i);
            break;
        }
    if (found < 0) return -1;
    if (l.entries[size_t(found)].name.size() == name.size()) {
        state.current_object = l.entries[size_t(found)].name;
        return fields_list;
    }
    // The offset of 100 keeps a position in the list apart from the result codes and list numbers;
    // run_objects takes it off again.
    return 100 + found;
}

int object_list_result(int result)
{
    list_state& l = paged_list();
    switch (result) {
    case 0:
        if (l.current() >= int(l.entries.size())) return -2;
        state.current_object = l.entries[size_t(l.current())].name;
        return fields_list;
    case 1: return find_in_objects();
    case 2: return 2;
    case 3: return other_field();
    case 4: return code_list;
    default: return result;
    }
}

int run_objects(std::vector<list_entry> entries)
{
    // find_in_objects and the paging below count on at least one entry, so an empty list is
    // reported here. The 0 returned matches no case in choose_field and closes the chooser.
    if (entries.empty()) {
        show_message_ack("%s", message_text(SP_NO_OBJECTS));
        return 0;
    }
    paged_list().entries = std::move(entries);
    int row = 0, col = 0, first = 0;
    for (;;) {
        const int result = object_list_result(run_list('o', row, col, first));
        // Only a position found by the "Find" pop-up goes round again, to reopen the same entries
        // at that place; everything else is for choose_field.
        if (result < 100) return result;
        const int found = result - 100;
        // A page holds 24 entries in two columns of 12, the rows starting at 2 and the columns at
        // 2 and 42. Position 40 gives the page starting at 24 and place 16 in it, which is row 6
        // of the right column.
        first = found - found % 24;
        const int in_page = found % 24;
        row = in_page < 12 ? in_page + 2 : in_page - 10;
        col = in_page < 12 ? 2 : 42;
    }
}

int browse_objects()
{
    std::vector<list_entry> entries;
    list_objects_from("a", entries);
    return run_objects(std::move(entries));
}

int browse_block_objects()
{
    std::vector<list_entry> entries;
    for (const block_object& o : current_block().objects) {
        // A fresh record for each object, so that nothing read for the one before remains around
        // the name, which is copied in up to the 30 bytes of its column.
        std::vector<uint8_t> rec = record_of(dict_object_table);
        std::memcpy(rec.data() + column(dict_object_table, "obj_name"), o.name.data(), std::min<size_t>(o.name.size(), 30));
        // The start and the read that follows it work on the same record: the name put in above is
        // the key, and the read fills in the columns that visible_object and text_at look at. An
        // object that fails either call is left out.
        if (start_dict_object(-1, rec.data(), 1) < 0 || next_dict_object(-1, rec.data()) < 0) continue;
        if (visible_object(rec)) entries.push_back({text_at(rec, column(dict_object_table, "obj_name"), 30), "", 0});
    }
    // When none of the block's objects can be shown, the user gets the whole dictionary instead of
    // an empty list.
    if (entries.empty()) return browse_objects();
    return run_objects(std::move(entries));
}

int browse_fields()
{
    std::vector<list_entry> entries;
    std::vector<uint8_t> object;
    // Cleared before the lookup, so that an object defined only in the source does not keep the
    // key fields of the one listed before it.
    state.key_fields.clear();
    // The dictionary comes first; the objects defined in the source are searched only when it does
    // not have the name.
    if (!find_object(state.current_object, object)) {
        for (const object_def& o : model().objects)
            if (o.name == state.current_object)
                for (const field_def& f : o.fields) add_occurrences(entries, f.name, f.occurs);
    } else {
        const std::vector<std::pair<std::string, int>> layout = dict_object_layout(object);
        const std::vector<std::string>& selected = current_block().select_fields;
        // A block that selects fields limits the list to them, in the order of the selection and
        // not of the object. A selected name that the object's layout lacks gives no entry.
        if (!selected.empty()) {
            for (const std::string& s : selected)
                for (const auto& [name, occurs] : layout)
                    if (name == s) add_occurrences(entries, name, occurs);
        } else {
            for (const auto& [name, occurs] : layout) add_occurrences(entries, name, occurs);
        }
        load_key_fields(object);
    }
    paged_list().entries = std::move(entries);
    return field_list_result(run_list('f', 0, 0, 0));
}

int browse_code_fields()
{
    std::vector<list_entry> entries;
    const block_rec& b = current_block();
    for (const field_def& f : b.local_fields) add_occurrences(entries, f.name, f.occurs, b.name);
    for (const field_def& f : model().code_fields) {
        // A local field hides a field of the same name defined in code, in keeping with
        // find_field_def, which finds the local one first. Without this the list would offer an
        // entry that could not be reached by its name.
        const bool hidden = std::any_of(b.local_fields.begin(), b.local_fields.end(),
                                        [&](const field_def& l) { return l.name == f.name; });
        if (!hidden) add_occurrences(entries, f.name, f.occurs);
    }
    paged_list().entries = std::move(entries);
    const int result = field_list_result(run_list('c', 0, 0, 0));
    // A field from code belongs to no object, so the object listed earlier must not stay attached
    // to it. choose_field copes with the empty name if the user later goes back to the fields
    // list.
    if (result == 1) state.current_object.clear();
    return result;
}

// The description panel of the entry under the cursor.
void describe(int kind, const list_entry& e)
{
    // Runs as the paged list's callback, set in choose_field. The box is drawn first, so a failed
    // lookup leaves an empty panel with its labels and a message.
    win_rec* w = painter().canvas;
    draw_box(w, 0, 14, 0, 9, 80);
    print_at(w, 0, 15, 2, message_text(SP_DESCRIPTION_LABEL));
    if (kind == 'o') {
        std::vector<uint8_t> rec;
        if (!find_object(e.name, rec)) {
            paint_message("%s '%s'", message_text(SP_CANT_ACCESS_OBJECT), e.name.c_str());
            return;
        }
        print_at(w, 0, 15, 15, text_at(rec, column(dict_object_table, "obj_doc"), 40).c_str());
        return;
    }
    print_at(w, 0, 16, 2, message_text(SP_PICTURE_LABEL));
    print_at(w, 0, 16, 57, message_text(SP_TYPE_LABEL));
    dict_field_info info;
    if (!dict_field(e.name, info)) {
        paint_message("%s '%s'", message_text(SP_CANT_ACCESS_FIELD), e.name.c_str());
        return;
    }
    print_at(w, 0, 15, 15, info.description.c_str());
    // Resets the picture in the shared clause state before default_picture is called, so a picture
    // from an earlier clause does not survive a look at this panel.
    clauses().picture.clear();
    // Cut to 45 characters because the picture starts at column 12 and the type label stands at
    // column 57.
    print_at(w, 0, 16, 12, default_picture(info.type, info.letter, false).substr(0, 45).c_str());
    int type_name = 0;
    switch (info.letter) {
    case 'N': type_name = SP_TYPE_NUMERIC; break;
    case 'Z': type_name = SP_TYPE_ZONED; break;
    case 'F': type_name = SP_TYPE_FLOAT; break;
    case 'A': type_name = SP_TYPE_ALPHA; break;
    case 'S': type_name = SP_TYPE_STRING; break;
    case 'D': type_name = SP_TYPE_DATE; break;
    case 'T': type_name = SP_TYPE_TIME; break;
    default: break;
    }
    // A letter without a name in the switch leaves the type blank.
    if (type_name) print_at(w, 0, 16, 64, message_text(type_name));
}

int check_field_name(char* text)
{
    // classify_name gets a copy, because it takes a writable buffer and the text belongs to the
    // dialog.
    std::vector<char> copy(text, text + std::strlen(text) + 1);
    if (classify_name(copy.data()) != 0) {
        show_message_box(message_text(SP_INVALID_FIELD_NAME));
        return -1;
    }
    return 0;
}

int check_subscript(char* text)
{
    // Empty text passes and later becomes occurrence -1. Both "0" and "abc" convert to 0 and are
    // refused, since occurrences count from 1.
    if (*text && std::atoi(text) == 0) {
        show_message_box(message_text(SP_INVALID_SUBSCRIPT));
        return -1;
    }
    return 0;
}

// Tells define_new_field which kind of definition to build. The dialog hands its check nothing but
// the typed text, so other_field must set this, and the chosen field's name, before it runs the
// dialog.
bool local_definition = false;

int define_new_field(char* text)
{
    // Tries the definition out at the end of the source before it is put in its real place. The
    // appended "accept" line is a statement that stops the scanner, so a definition that lacks
    // something cannot run on past its own line.
    std::vector<paint_line>& lines = model().lines;
    const std::string definition = std::string(local_definition ? "local field " : "field ") + state.chosen_field + " " + text;
    paint_line spare;
    spare.text = definition;
    lines.push_back(spare);
    paint_line after;
    after.text = "accept";
    lines.push_back(after);
    // A new definition names its type (a picture, a type or a field it is
    // like), as the compiler asks of it.
    seek_line(int(lines.size()) - 2, 0);
    // The type has to be looked for separately, because read_definition can also settle on a
    // numeric field from a capital letter alone.
    bool typed = false;
    for (uint32_t code = read_token(); code != tok::end; code = read_token()) {
        const uint16_t n = word_of(code);
        if (n == VERB_ACCEPT) break;
        typed = typed || n == VERB_PIC || n == VERB_TYPE || n == VERB_LIKE;
        accept_word();
    }
    // The first pass has used up the words, so the scanner goes back to the start of the
    // definition for the real parse.
    seek_line(int(lines.size()) - 2, 0);
    read_token();
    int occurs = 0;
    if (local_definition) {
        accept_word();
        // With the check argument at 1 the parsers return the number of occurrences and store
        // nothing, so this trial leaves neither the block nor the model with a new field. A good
        // definition gives at least 1, and 0 means failure.
        block_rec copy = current_block();
        occurs = parse_local_fields(copy, 1);
    } else {
        accept_word();
        occurs = parse_field_statement(1);
    }
    // Both trial lines come off before the result is looked at, so a refused definition leaves the
    // source as it was.
    lines.pop_back();
    lines.pop_back();
    if (occurs <= 0 || !typed) {
        show_message_box(message_text(SP_DEFINITION_ERRORS));
        return -1;
    }
    state.field_created = true;
    canvas().changed = true;
    work().program_changed = true;
    // A global definition before the block's first line that is no field
    // statement; a local one after the block's heading.
    int at = 0;
    if (local_definition) {
        for (size_t i = 0; i < lines.size(); ++i) {
            // Leading blanks are dropped before the heading is compared; a line of blanks only is
            // kept whole and matches nothing.
            const std::string t = lines[i].text.substr(lines[i].text.find_first_not_of(" \t") == std::string::npos ? 0 : lines[i].text.find_first_not_of(" \t"));
            if (t.rfind("menu", 0) == 0 || t.rfind("screen", 0) == 0 || t.rfind("procedure", 0) == 0) {
                at = int(i) + 1;
                break;
            }
        }
        insert_line(at, "\t" + definition);
    } else {
        while (at < int(lines.size()) && lines[size_t(at)].text.rfind("field", 0) == 0) ++at;
        insert_line(at, definition);
    }
    return 0;
}

int other_field()
{
    std::string name;
    static const dialog_label labels[] = {{1, 1, 14, SP_FIELD_NAME_LABEL}};
    dialog_field fields[] = {{1, 16, 38, &name, check_field_name}};
    if (run_dialog(4, 57, SP_OTHER_FIELD_TITLE, labels, 1, fields, 1) != 0) return -1;
    state.chosen_field = name;
    int occurs = 1;
    // Even a name that is not found fills the clause state, but here only the return value
    // separates known from unknown.
    if (find_field_def(name)) {
        occurs = clauses().occurs;
    } else {
        const int create = painter_yes_no(0, SP_FIELD_UNKNOWN_CREATE);
        if (create < 0) return -1;
        if (create == 1) {
            // The user keeps the name without defining it. Nothing is known of its occurrences, so
            // 2 is used just to make the subscript question below appear.
            occurs = 2;
        } else {
            const int local = painter_yes_no(1, SP_IS_LOCAL_FIELD);
            if (local < 0) return -1;
            // The yes/no questions answer 0 for yes, 1 for no and a negative value when left.
            local_definition = local == 0;
            std::string definition;
            static const dialog_label def_labels[] = {{1, 1, 14, SP_DEFINITION_LABEL}};
            dialog_field def_fields[] = {{1, 16, 38, &definition, define_new_field}};
            if (run_dialog(4, 57, SP_OTHER_FIELD_TITLE, def_labels, 1, def_fields, 1) != 0) return -1;
            occurs = clauses().occurs;
        }
    }
    if (occurs <= 1) {
        state.chosen_number = -1;
        return 1;
    }
    std::string subscript;
    static const dialog_label sub_labels[] = {{1, 1, 20, SP_SUBSCRIPT_LABEL}};
    dialog_field sub_fields[] = {{1, 20, 38, &subscript, check_subscript}};
    if (run_dialog(4, 57, SP_OTHER_FIELD_TITLE, sub_labels, 1, sub_fields, 1) != 0) return -1;
    // No subscript typed means the field as a whole, held as -1.
    state.chosen_number = subscript.empty() ? -1 : int16_t(std::atoi(subscript.c_str()));
    return 1;
}

void reopen_dictionaries()
{
    close_dictionaries();
    open_dictionaries(nullptr, 1);
}

}  // namespace

chooser_state& chooser() { return state; }
void reset_chooser_state() { state = chooser_state{}; }

void choose_field()
{
    canvas_state& cv = canvas();
    dict_choice().local = int16_t(dict_choice().local ? 0 : 1);
    toggle_dictionary();
    state.current_object.clear();
    const block_rec& b = current_block();
    // The starting list follows the block: the fields defined in code when it has no objects, the
    // fields of its object when it has one, and a choice among its objects when it has more.
    int list = code_list;
    if (!b.objects.empty()) {
        state.current_object = b.objects[0].name;
        list = b.objects.size() > 1 ? block_objects_list : fields_list;
    }
    state.active = true;
    state.field_created = false;
    cv.browser_open = true;
    set_list_description(describe);
    // The lists left behind, the latest last. Going back takes one off, and going back with none
    // left closes the chooser.
    std::vector<int> shown;
    for (;;) {
        // Picking a field from code clears the object, so going back to the fields list after that
        // has nothing to show and the objects are offered instead.
        if (list == fields_list && state.current_object.empty()) list = objects_list;
        int result;
        switch (list) {
        case objects_list: result = browse_objects(); break;
        case fields_list: result = browse_fields(); break;
        case block_objects_list: result = browse_block_objects(); break;
        default: result = browse_code_fields(); break;
        }
        // This is a warning only; the field can still be picked.
        if (result == 1 && !field_is_acceptable(state.chosen_field))
            paint_message("%s '%s' %s", message_text(SP_USING_FIELD), state.chosen_field.c_str(), message_text(SP_FOR_INPUT));
        if (result == 2) {
            // The lists of the other dictionary start again from its objects. Going back later
            // returns to the earlier list but does not switch the dictionary again.
            toggle_dictionary();
            shown.push_back(list);
            list = objects_list;
            continue;
        }
        if (result == -2) {
            if (shown.empty()) break;
            list = shown.back();
            shown.pop_back();
            continue;
        }
        if (result > 2) {
            shown.push_back(list);
            list = result;
            continue;
        }
        if (result == 1) {
            const int answer = ask_yes_no(message_text(SP_SECURITY_LABEL), 1, message_text(SP_DISPLAY_ONLY));
            // These two answers return to the same list with the pick dropped; any other negative
            // answer leaves the chooser below without adding a field.
            if (answer == -2 || answer == -7) continue;
            state.active = false;
            cv.browser_open = false;
            cv.redraw = 1;
            // Done before a new definition is read, because a "like" clause in it may have to look
            // its field up in the dictionaries.
            reopen_dictionaries();
            if (answer < 0) return;
            if (state.field_created) {
                // The new definition is read, so that the field is known.
                for (size_t i = 0; i < model().lines.size(); ++i) {
                    const std::string& t = model().lines[i].text;
                    const size_t first = t.find_first_not_of(" \t");
                    // The 11 is the length of "local field". Scanning starts at the keyword
                    // itself, and read_token and accept_word take it, since parse_local_fields
                    // expects to begin just after it.
                    if (first != std::string::npos && t.compare(first, 11, "local field") == 0) {
                        seek_line(int(i), int(first));
                        read_token();
                        accept_word();
                        parse_local_fields(current_block(), 0);
                        break;
                    }
                }
                // define_new_field put a global definition last in the run of "field" lines at the
                // top, so the last line of that run is the one to read.
                int last_field = -1;
                for (size_t i = 0; i < model().lines.size() && model().lines[i].text.rfind("field", 0) == 0; ++i)
                    last_field = int(i);
                if (last_field >= 0) {
                    seek_line(last_field, 0);
                    read_token();
                    accept_word();
                    parse_field_statement(0);
                }
            }
            // Yes, which is 0, adds the field for display only, as an expression; no adds it as a
            // field for input.
            if (answer == 0)
                add_expression_at_cursor(true);
            else
                add_field_at_cursor();
            return;
        }
        break;
    }
    state.active = false;
    cv.browser_open = false;
    cv.redraw = 1;
    reopen_dictionaries();
}

}  // namespace quo
