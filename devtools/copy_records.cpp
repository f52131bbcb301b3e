// The copy utility's record copy: both sides opened, an existing
// destination emptied, merged into or left alone, every record read, its
// fields moved with conversion and inserted, the records that could not be
// written counted and reported; between two tables one insert-select.
#include "devtools/copy_utility.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "base/login.h"
#include "base/messages.h"
#include "base/optable/optable.h"
#include "base/paths.h"
#include "base/pictures.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "base/values/field_format.h"
#include "base/values/stack.h"
#include "base/values/storage.h"
#include "compiler/object_defs.h"
#include "data/access/am.h"
#include "data/access/odbc.h"
#include "data/access/plainfile.h"
#include "data/access/textline.h"
#include "data/access/sql_dialect.h"
#include "data/access/sql_text.h"
#include "data/get.h"
#include "data/objects.h"
#include "data/records.h"
#include "base/settings.h"
#include "devtools/copy_message_numbers.h"
#include "platform/clock.h"

namespace quo {

namespace {

// Definitions are linked by offset into one code area, so every record is reached by adding its
// offset to the base. Offset 0 ends a chain in the loops here, and text_at gives an empty text for
// it.
uint8_t* rec(uint32_t offset) { return object_defs_code() + offset; }
std::string text_at(uint32_t offset) { return offset ? reinterpret_cast<const char*>(rec(offset)) : ""; }

bool relational(uint32_t object) { return object_kind(object) == 'I' || object_kind(object) == 'D'; }
bool flat(uint32_t object) { return object_kind(object) == 'E' || object_kind(object) == 'P'; }

// Making, emptying, adding to or removing an object's file needs level 8.
bool operator_may_change_files()
{
    if (login().security_level >= 8)
        return true;
    copy_message("%s", message_text(OBJ_NEED_LEVEL_8));
    return false;
}

// In answer mode 2 the flag stays as it was. remove_old_version reads it: in the other nonzero
// modes outside a batch, a noted error brings back the question before the old file goes.
void note_object_error()
{
    if (copy_options().answer_mode != 2)
        copy_state().object_errors = true;
}

void log_time(int message)
{
    copy_run& r = copy_state();
    if (r.log)
        std::fprintf(r.log, "%s %s\n", message_text(message), copy_time_text().c_str());
}

// The place of element e of a field linked to an object.
uint8_t* element_at(uint32_t object, uint32_t link, uint32_t field, int e)
{
    // The address is the data area's base plus the record's place, the field's place in the record
    // and e elements. With a record at 1000, a field at 20 and elements of 4 bytes, e = 2 gives
    // base + 1028; e counts from 0.
    return object_defs_data() + u24_at(rec(object), op_object::record) + u16_at(rec(link), op_obj_field::offset) +
           size_t(e) * u16_at(rec(field), op_field::element_size);
}

struct field_type {
    uint16_t tw;
    char kind;
    int occurs;
};
field_type type_of(uint32_t field)
{
    // A field defined with 0 occurrences counts as one element, so the loops over elements run at
    // least once.
    return {u16_at(rec(field), op_field::type_word), char(rec(field)[op_field::type_letter]),
            std::max(1, int(u16_at(rec(field), op_field::occurs)))};
}

// Before each insert: the destination's fields from the source's.
void move_record_fields()
{
    const copy_run& r = copy_state();
    // When both objects name the same record place, reading the source has already filled the
    // destination's fields, and moving them would be copying a field onto itself.
    const bool shared = u24_at(rec(r.source), op_object::record) == u24_at(rec(r.dest), op_object::record);
    if (shared)
        return;  // a flat file of the object's own record
    for (const field_join& j : r.joins) {
        const field_type d = type_of(j.dest_field);
        if (!j.source_field) {
            // A text without a source is blanked; a number keeps its value.
            if (!flat(r.source) && !flat(r.dest) && !is_numeric_type(d.tw))
                for (int e = 0; e < d.occurs; ++e) {
                    push_text(" ", 1);
                    pop_to_field(element_at(r.dest, j.dest_link, j.dest_field, e), d.tw, uint16_t(d.kind));
                }
            continue;
        }
        const field_type s = type_of(j.source_field);
        // Only elements both sides have are moved. With 5 in the destination and 3 in the source,
        // elements 0 to 2 are set and 3 and 4 are left as they are.
        const int n = std::min(d.occurs, s.occurs);
        for (int e = 0; e < n; ++e) {
            const uint8_t* from = element_at(r.source, j.source_link, j.source_field, e);
            uint8_t* to = element_at(r.dest, j.dest_link, j.dest_field, e);
            std::string shown;  // a number's text, kept until it is popped
            // Where both are numbers or both are texts, the value goes over the stack as it is,
            // and pop_to_field stores it in the destination's own type.
            if (is_numeric_type(s.tw) == is_numeric_type(d.tw)) {
                push_value(from, s.tw, uint16_t(s.kind));
            } else if (is_numeric_type(s.tw)) {
                // A number into a text: as a signed number of 18 digits with
                // the source's decimals, without leading blanks.
                double value = 0;
                load_field_number(from, s.tw, &value);
                char text[64];
                // The 18 digits are shared between both sides of the decimal point: a source with
                // 2 decimals gets a type word made from 16 and 2, one without decimals from 18 and
                // 0.
                const int decimals = type_decimals(s.tw);
                const int n = format_value(text, value, make_type_word(tw_float, 18 - decimals, decimals, true), 'N');
                shown.assign(text, size_t(n));
                shown.erase(0, shown.find_first_not_of(' '));
                push_text(shown.c_str(), uint16_t(shown.size()));
            } else {
                // A text into a number: a text that is no number gives 0.
                char text[4200];
                const int n = format_field(text, from, s.tw, s.kind);
                uint16_t tw = 0;
                double value = 0;
                if (parse_number(std::string_view(text, size_t(n)), tw, value) != 0)
                    value = 0;
                push_number(value);
            }
            pop_to_field(to, d.tw, uint16_t(d.kind));
        }
    }
}

// An existing destination: Cancel, Merge or Truncate.
void ask_existing_destination()
{
    popup_text_item items[] = {{1, 1, 0, 0, 0x4010, CPY_DATA_PRESENT, nullptr}};
    menu_button buttons[3];
    const int labels[] = {MSG_CANCEL, CPY_MERGE, CPY_TRUNCATE};
    const int helps[] = {CPY_LEAVE_INTACT, CPY_MERGE_HELP, CPY_TRUNCATE_HELP};
    for (int i = 0; i < 3; ++i) {
        buttons[i].row = 3;
        buttons[i].label = labels[i];
        buttons[i].help = helps[i];
    }
    // The result is the button's index, so 0 is Cancel. Any result but 1 or 2 sets no option, and
    // open_copy_destination then leaves the file unchanged.
    const int chosen = popup_buttons(5, 50, -1, -1, "QUOCOPY", items, 1, buttons, 3, 10, nullptr, 0);
    if (chosen == 1)
        copy_options().merge = true;
    else if (chosen == 2)
        copy_options().truncate = true;
}

// The value of a key part in the record of the object that holds the key.
std::string key_part_value(uint32_t object, uint32_t field)
{
    const field_type t = type_of(field);
    uint32_t link = 0;
    // A field's place belongs to its link in the object, not to the field itself, so the object's
    // chain is searched for the link that names this field. Without such a link the value is
    // empty.
    for (uint32_t l = u24_at(rec(object), op_object::first_field); l && !link; l = u24_at(rec(l), op_obj_field::next_of_object))
        if (u24_at(rec(l), op_obj_field::field) == field)
            link = l;
    if (!link)
        return "";
    char text[4200];
    const int n = format_field(text, element_at(object, link, field, 0), t.tw, t.kind);
    std::string v(text, size_t(n));
    // For a text of blanks only, find_first_not_of gives npos and the erase takes everything, so
    // the result is empty and the loop below has nothing to trim.
    v.erase(0, v.find_first_not_of(' '));
    while (!v.empty() && v.back() == ' ')
        v.pop_back();
    // One line of the page and the log each: a line end of a text is shown
    // as '?'.
    for (char& c : v)
        if (removed_from_lines(static_cast<unsigned char>(c)))
            c = '?';
    return v;
}

// The destination's key 1 under a heading: the record not written, or
// written changed. A flat file has no key: its record is the source's, and
// the source's key names it.
void report_keys_under(int heading)
{
    const copy_run& r = copy_state();
    copy_message("%s", message_text(heading));
    // The destination is used if it has a key or is not flat; only a flat file without a key falls
    // back to the source. A table without a key thus gets the heading and no key lines.
    const uint32_t owner = u24_at(rec(r.dest), op_object::first_key) || !flat(r.dest) ? r.dest : r.source;
    if (const uint32_t key = u24_at(rec(owner), op_object::first_key))
        for (uint32_t p = u24_at(rec(key), op_key::first_part); p; p = u24_at(rec(p), op_key_field::next)) {
            // The values come from the owner's record in memory. For the destination this means
            // move_record_fields must have run for the current record, or the key of an earlier
            // one would be shown.
            const uint32_t field = u24_at(rec(p), op_key_field::field);
            const std::string name = text_at(u24_at(rec(field), op_field::name));
            copy_message(" %s = %s", name.c_str(), key_part_value(owner, field).c_str());
        }
    copy_message(" ");
}

// The transactions of a copy into a relational table.
struct copy_transaction {
    // While this is false, begin and commit do nothing, so the copy loop can call them for every
    // kind of destination.
    bool on = false;
    void begin()
    {
        if (on)
            begin_transaction(0, 0);
    }
    void commit()
    {
        // A commit is issued and counted only when a transaction is open. It does not open the
        // next one, so the loop has to call begin again after it.
        if (on && in_transaction()) {
            commit_transaction();
            ++copy_state().commits;
        }
    }
};

// The insert-select of a copy between two tables; -1 when the fields do
// not allow one (the copy then goes record by record).
int insert_select_statement(const sql_dialect& d)
{
    const copy_run& r = copy_state();
    std::vector<insert_select_column> columns;
    object_defs_program();
    const uint8_t* dest_object = rec(r.dest);
    const uint8_t* source_object = rec(r.source);
    // For SQL Server a descending part in one of the keys checked rules the statement out. The
    // walk ends at the first key with the db-only flag, so that key and those after it are not
    // looked at.
    if (d.kind == dbk::sql_server) {
        for (uint32_t k = u24_at(dest_object, op_object::first_key); k; k = u24_at(rec(k), op_key::next)) {
            if (u16_at(rec(k), op_key::flags) & op_key::flag_db_only)
                break;
            for (uint32_t p = u24_at(rec(k), op_key::first_part); p; p = u24_at(rec(p), op_key_field::next))
                if (u16_at(rec(p), op_key_field::descending))
                    return -1;
        }
    }
    for (const field_join& j : r.joins) {
        const field_type dt = type_of(j.dest_field);
        int from_source = 0;
        if (j.source_field) {
            const field_type st = type_of(j.source_field);
            // A change between number and text needs the conversion of move_record_fields, so one
            // such pair sends the whole copy to the record loop.
            if (is_numeric_type(dt.tw) != is_numeric_type(st.tw))
                return -1;
            if (d.kind == dbk::sql_server && !d.strip_trailing_blanks && !is_numeric_type(dt.tw) && dt.tw > st.tw)
                return -1;
            from_source = std::min(dt.occurs, st.occurs);
        }
        // Elements count from 1 here, not from 0 as in move_record_fields, and a field with a
        // single element passes 0 to get_column_name. With 3 target elements and 2 in the source,
        // the third column is still listed, but its source stays empty.
        for (int e = 1; e <= dt.occurs; ++e) {
            insert_select_column c;
            c.target = get_column_name(rec(j.dest_field), dest_object, 0, dt.occurs >= 2 ? e : 0);
            if (e <= from_source) {
                const field_type st = type_of(j.source_field);
                c.source = get_column_name(rec(j.source_field), source_object, 0, st.occurs >= 2 ? e : 0);
            }
            c.numeric = is_numeric_type(dt.tw);
            c.kind = dt.kind;
            columns.push_back(c);
        }
    }
    const std::string target = object_file_name_of(r.dest);
    const std::string source = object_file_name_of(r.source);
    return build_insert_select(d, target, columns, source);
}

// The lines of a destination whose indexes could not be built.
void report_index_failure(int error)
{
    note_object_error();
    copy_message(" ");
    copy_message("%s", message_text(CPY_INDEX_ERROR));
    // Errors 0 and 100 get no text of their own. 100 is the code copy_records counts as a
    // duplicate, and the duplicates are named one by one in the copy that follows.
    if (error != 0 && error != 100)
        copy_message("%s", file_error_text(error));
    copy_message("%s", message_text(CPY_REGENERATING));
    copy_message(" ");
}

// The destination made again record by record, so that duplicates are
// refused one by one.
int regenerate_destination()
{
    copy_run& r = copy_state();
    erase_object_file(r.dest);
    // The callers have closed the source, so it is opened again and read from its start. Passing
    // false turns deferred indexes off; copy_records then neither tries the insert-select again
    // nor comes back here when the close fails, so this happens once at most.
    if (!open_copy_source() || !open_copy_destination(false))
        copy_exit(2);
    return copy_records();
}

int copy_by_insert_select()
{
    copy_run& r = copy_state();
    const sql_dialect& d = dialect();
    // A result of -1 means that no record has been inserted and both objects are still open, so
    // copy_records can go on with its own loop.
    if (insert_select_statement(d) < 0) {
        r.deferred_indexes = false;
        return -1;
    }
    log_time(OBJ_START_TIME);
    copy_message("%s", message_text(CPY_COPYING));
    const int slot = alloc_stmt_slot(0);
    if (slot < 0) {
        r.deferred_indexes = false;
        return -1;
    }
    const int executed = sql_execute(slot);
    // The error number is kept at once, because freeing the statement and closing the source may
    // set it anew before it is reported.
    const int error = iserrno;
    free_stmt_slot(slot, true);
    close_object(r.source, 0);
    if (executed != 0) {
        note_object_error();
        if (error != 0)
            copy_message("%s", file_error_text(error));
        return regenerate_destination();
    }
    // With deferred indexes a failed close is taken as a failure to build them, for instance over
    // duplicate keys. The table is then made again with the indexes in place from the start.
    if (close_object(r.dest, 0) < 0) {
        report_index_failure(iserrno);
        return regenerate_destination();
    }
    // The line names the destination without a number of records, since none passed through this
    // program to be counted.
    copy_message("%s '%s'", message_text(CPY_FINISHED_TO), object_file_name_of(r.dest).c_str());
    log_time(OBJ_END_TIME);
    return 1;
}

}  // namespace

int open_copy_source()
{
    copy_run& r = copy_state();
    const copy_settings& o = copy_options();
    object_defs_program();
    // A source still open from earlier use is closed first, so that the open below applies the
    // mode chosen here.
    if (object_open(r.source))
        close_object(r.source, 0);
    // The loaded definition itself is changed, not a copy of it: from here on the source has kind
    // letter 'D' and an empty key chain, for later readers of the definition too.
    if (o.no_index_source && object_kind(r.source) == 'I') {
        rec(r.source)[op_object::file_type] = 'D';
        set_u24(rec(r.source), op_object::first_key, 0);
        info_of(r.source).type_letter = 0;
    }
    const uint32_t mode = (o.unload || o.area_copy) ? 0x202 : 0x203;
    // Failure here raises error level 1, while a destination that cannot be opened raises 2. In
    // both cases object_fatal is set, which remove_old_version checks before it removes a file
    // without asking.
    if (open_object_quiet(r.source, 0, mode, 0, 1) < 0) {
        copy_message("%s %d - %s '%s'", message_text(CPY_ERROR), iserrno, message_text(CPY_NO_SOURCE),
                     object_file_name_of(r.source).c_str());
        r.object_fatal = true;
        raise_error_level(1);
        return 0;
    }
    return 1;
}

int open_copy_destination(bool deferred_indexes)
{
    copy_run& r = copy_state();
    copy_settings& o = copy_options();
    object_defs_program();
    r.deferred_indexes = deferred_indexes;
    // Level 8 is asked for only when the destination is not a flat file. The source must already
    // be open at this point: each way out with 0 closes it.
    if (!flat(r.dest) && !operator_may_change_files()) {
        close_object(r.source, 0);
        r.object_fatal = true;
        raise_error_level(2);
        return 0;
    }
    uint32_t mode = 0;
    // This quiet open is the test for an existing destination. When it fails, the choice below is
    // skipped and the file is made by the second open.
    if (open_object_quiet(r.dest, 0, 0x202, 0, 1) == 0) {
        // The question comes only when no option has decided and no batch runs. A batch without
        // either option ends in the last branch, with the file unchanged.
        if (!o.truncate && !o.merge && !o.batch) {
            ask_existing_destination();
            check_copy_signal();
        }
        // Truncate is tested first, so it wins if both options are set.
        if (o.truncate) {
            erase_object_file(r.dest);
        } else if (o.merge) {
            close_object(r.dest, 0);
            mode = 0;
        } else {
            copy_message("%s '%s' %s", message_text(CPY_DEST_FILE), object_file_name_of(r.dest).c_str(),
                         message_text(CPY_UNCHANGED));
            // Leaving the file alone is no error: 0 is returned so that nothing is copied, but
            // neither the error level nor object_fatal is touched.
            close_object(r.source, 0);
            close_object(r.dest, 0);
            return 0;
        }
    }
    // Without merging, the mode depends on two choices: deferred indexes and no area copy give
    // 0x121, indexes at once and an area copy give 0x020. A merge keeps mode 0.
    if (!o.merge)
        mode = (deferred_indexes ? 0x120 : 0x020) | (o.area_copy ? 0 : 0x001);
    if (open_object_quiet(r.dest, 0, mode, 0, 1) < 0) {
        copy_message("%s %d - %s '%s'", message_text(CPY_ERROR), iserrno, message_text(CPY_NO_DEST),
                     object_file_name_of(r.dest).c_str());
        close_object(r.source, 0);
        r.object_fatal = true;
        raise_error_level(2);
        return 0;
    }
    return 1;
}

void report_key_values(bool duplicate) { report_keys_under(duplicate ? CPY_DUPLICATE : CPY_PRIMARY_KEY); }

int copy_records()
{
    copy_run& r = copy_state();
    const copy_settings& o = copy_options();
    // The single statement is tried only into a table opened with deferred indexes and not merged
    // into. A negative result falls through to the record loop.
    if (object_kind(r.source) == 'I' && object_kind(r.dest) == 'I' && r.deferred_indexes && !o.merge) {
        const int done = copy_by_insert_select();
        if (done >= 0)
            return done;
    }
    object_defs_program();
    log_time(OBJ_START_TIME);
    // The counts start again on each call, because regenerate_destination comes through here a
    // second time and its records must not be added to those of the failed attempt.
    r.copied = r.duplicates = r.illegal = r.changed = 0;
    r.commits = 0;
    r.progress_last = false;
    // The start and the read direction belong together: a reversed copy starts at the last record
    // and reads backwards with recm::previous.
    start_object(r.source, o.reverse ? getm::last : getm::first, nullptr, 0);
    if (object_kind(r.source) == 'I') {
        am_info_rec info{};
        if (get_object_info(r.source, &info, 0) == 0 && info.count >= 0)
            copy_message("%s %1d", message_text(CPY_TOTAL_RECORDS), int(info.count));
    }
    copy_transaction trans;
    // An interval of 0 or less turns the transactions off, and so does a destination that is not
    // relational.
    trans.on = relational(r.dest) && o.commit_every > 0;
    trans.begin();
    bool ok = true;
    bool stopped = false;
    int since_commit = 0;
    int read_error = 0;
    while (true) {
        check_copy_signal();
        if (read_object(r.source, o.reverse ? recm::previous : recm::next, nullptr, 0) != 0) {
            read_error = iserrno;
            if (read_error != ise::value_out_of_range)
                break;
            // A row with a value its record cannot hold (a date after 6 June
            // 2079) is not copied as another value: it is counted and
            // reported, and the copy goes on with the next row.
            move_record_fields();
            note_object_error();
            ok = false;
            copy_message("%s %d %s '%s'", message_text(CPY_ERROR), read_error, message_text(CPY_READ_ERROR),
                         object_file_name_of(r.source).c_str());
            copy_message("%s %s", message_text(CPY_ERROR_COLON), file_error_text(read_error));
            // The key is taken from the destination's record, which is why the fields were moved
            // above although nothing is inserted.
            report_key_values(false);
            ++r.illegal;
            continue;
        }
        move_record_fields();
        // Clearing the state left by an earlier statement keeps an old failure from being taken
        // for this insert's when the error is classified below.
        odbc().last_state[0] = '\0';
        // The insert itself does not tell that it altered a line; a counter that differs before
        // and after it does.
        const long changed_before = delimited_lines_changed();
        if (insert_record(r.dest, 0, nullptr) == 0) {
            ++r.copied;
            if (delimited_lines_changed() != changed_before) {
                // Written, but a line holds no control characters: the
                // record reads back without them.
                ++r.changed;
                note_object_error();
                report_keys_under(CPY_CONTROLS_REMOVED);
            }
            // Only records written count towards the interval. With commit_every at 500 the 500th
            // success commits and opens the next transaction, however many duplicates came
            // between.
            if (trans.on && ++since_commit >= o.commit_every) {
                trans.commit();
                trans.begin();
                since_commit = 0;
            }
            // The clock is read only at the first record and at every hundredth, and a line
            // appears only if 2000 ms have passed since the last. If 100 records take half a
            // second, about every fourth check shows one.
            if (!o.batch && (r.copied == 1 || r.copied % 100 == 0)) {
                const long long now = platform::monotonic_ms();
                if (now - r.last_progress_ms >= 2000) {
                    r.last_progress_ms = now;
                    copy_progress_message("%s %ld", message_text(CPY_AT_RECORD), r.copied);
                }
            }
            continue;
        }
        const int error = iserrno;
        note_object_error();
        // A duplicate leaves ok as it was: a copy whose only trouble is duplicates still returns
        // 1, though the error level is raised at the end.
        if (error == 100) {
            report_key_values(true);
            ++r.duplicates;
            continue;
        }
        ok = false;
        copy_message("%s '%s'", message_text(CPY_WRITE_ERROR), object_file_name_of(r.dest).c_str());
        copy_message("%s %s", message_text(CPY_ERROR_COLON), file_error_text(error));
        report_key_values(false);
        // A value the destination cannot hold: a database's data exception,
        // or a record a flat file's line would shift or cut.
        if ((relational(r.dest) && last_error_is_data_exception()) || error == ise::line_unreadable) {
            // The fault lies in this one record, so the copy goes on. Other write errors concern
            // the destination as a whole and end the loop.
            ++r.illegal;
            continue;
        }
        stopped = true;
        break;
    }
    check_copy_signal();
    if (stopped) {
        raise_error_level(2);
        // The open transaction is ended before the files are closed. The partial destination is
        // then erased, except after a merge, where it also holds records that were there before
        // the copy.
        trans.commit();
        close_object(r.source, 0);
        close_object(r.dest, 0);
        const std::string name = object_file_name_of(r.dest);
        if (o.merge)
            copy_message("'%s' %s", name.c_str(), message_text(CPY_NOT_REMOVED));
        else if (erase_object_file(r.dest) == 0)
            copy_message("'%s' %s", name.c_str(), message_text(CPY_REMOVED));
        else
            copy_message("%s '%s'", message_text(CPY_CANT_REMOVE), name.c_str());
        return 0;
    }
    // 110 is the normal end of the records. After another read error the records already written
    // stay, and the totals are still shown, but the result is 0.
    if (read_error != 110) {
        raise_error_level(1);
        ok = false;
        note_object_error();
        copy_message("%s %d %s '%s'", message_text(CPY_ERROR), read_error, message_text(CPY_READ_ERROR),
                     object_file_name_of(r.source).c_str());
    }
    // The last, partly filled interval is committed here: with 1050 records and commits every 500,
    // these are the final 50.
    trans.commit();
    close_object(r.source, 0);
    if (close_object(r.dest, 0) < 0 && r.deferred_indexes) {
        report_index_failure(iserrno);
        return regenerate_destination();
    }
    // If a progress line was the last thing shown, the line count steps back by one so that the
    // closing text takes its row.
    if (r.progress_last)
        --r.line;
    copy_message("%s", message_text(CPY_FINISHED));
    copy_message("%s '%s' = %ld", message_text(CPY_TOTAL_COPIED), object_file_name_of(r.dest).c_str(), r.copied);
    if (r.duplicates || r.illegal || r.changed) {
        raise_error_level(1);
        if (r.duplicates) {
            note_object_error();
            copy_message("%ld %s", r.duplicates, message_text(CPY_DUPLICATES));
        }
        if (r.illegal)
            copy_message("%ld %s", r.illegal, message_text(CPY_ILLEGAL));
        if (r.changed)
            copy_message("%ld %s", r.changed, message_text(CPY_CHANGED));
    }
    log_time(OBJ_END_TIME);
    if (r.log)
        std::fflush(r.log);
    // Unwritten values and read errors give 0; duplicates and changed lines alone give 1.
    return ok ? 1 : 0;
}

void remove_old_version()
{
    copy_run& r = copy_state();
    const copy_settings& o = copy_options();
    const std::string name = object_file_name_of(r.source);
    // A record that was read and not written stays in the old version only.
    if (r.duplicates || r.illegal) {
        copy_message("'%s' %s", name.c_str(), message_text(CPY_NOT_REMOVED));
        raise_error_level(1);
        return;
    }
    bool remove = false;
    // No question is asked in answer mode 2, in a batch, or in another nonzero mode if the object
    // had no errors. Mode 0 outside a batch always asks.
    if ((o.answer_mode != 0 && !r.object_errors && !r.object_fatal) || o.answer_mode == 2 || o.batch) {
        // The system's own files are never removed without a question.
        const std::string path = get_object_path(r.source);
        const std::string sysinfo = found_roots().install_root + "sysinfo/";
        const std::string base = path.substr(path.rfind('/') + 1);
        // Both tests are for a prefix, of the whole path and of the bare file name. A file that
        // matches either one is kept, and the function returns without asking.
        remove = path.rfind(sysinfo, 0) != 0 && base.rfind("sysinfo.", 0) != 0;
    } else {
        copy_message(" ");
        copy_message(" ");
        char question[300];
        std::snprintf(question, sizeof question, "%s '%s' (Y/N)?", message_text(CPY_REMOVE_OLD_FILE), name.c_str());
        const int row = r.line;
        // The question is set to end just before the answer field in column 78: one of 40
        // characters starts at column 37, and one longer than 77 starts at 0.
        print_at(r.window, 0, row, std::max(0, 77 - int(std::strlen(question))), question);
        // The answer starts as N, so the file is kept unless y or Y is entered.
        char answer[2] = "N";
        accept_text(r.window, 0, row, 78, answer, 1);
        remove = answer[0] == 'y' || answer[0] == 'Y';
    }
    // The level is checked last, so the message about level 8 appears only when a removal was
    // really wanted.
    if (!remove || !operator_may_change_files())
        return;
    close_object(r.source, 0);
    if (erase_object_file(r.source) != 0)
        copy_message("%s %d %s", message_text(CPY_ERROR), iserrno, message_text(CPY_REMOVING_OLD));
    else
        copy_message("%s", message_text(CPY_OLD_REMOVED));
}

}  // namespace quo
