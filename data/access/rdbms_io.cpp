// The driver entry of the relational method, its table slots, opening and
// closing, transactions and the operations that need no fetching.
#include "data/access/rdbms_io.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/optable/access.h"
#include "base/optable/records.h"
#include "base/paths_temp.h"
#include "data/access/am_support.h"
#include "data/access/odbc.h"
#include "data/access/remote.h"
#include "data/access/sql_dialect.h"
#include "platform/clock.h"
#include "platform/env.h"

namespace quo {

// The one state of the method, built at the first call, so it can be used however early another
// unit asks for it. The functions below reach the slots, the transaction and the row counts
// through this reference.
rdbms_state& rdbms()
{
    static rdbms_state s;
    return s;
}

// Puts the counts, the transaction and the slots back to their starting values. The pump callback
// outlasts the reset, while started goes false, so that the next real call of the driver reads the
// environment settings again.
void reset_rdbms_state()
{
    auto& r = rdbms();
    // The shut down has to come before the slots are overwritten: it ends an open transaction and
    // gives back the statement slots that the nodes refer to.
    if (r.started && (odbc().connected || odbc().dry_run))
        rdbms_io(am_shutdown, 0, -1, nullptr, 0, nullptr, 0, nullptr, 0);
    auto pump = r.pump;
    drop_table_locks();
    for (int i = 0; i < max_table_slots; ++i)
        r.slots[i] = table_slot{};
    r.started = false;
    r.calls = 0;
    r.max_rows = 20;
    r.min_rows = 1;
    r.bulk_rows = 20;
    r.transaction = 0;
    r.changes = 0;
    r.pump = pump;
}

namespace {
// A row count from the environment, at most 1000; 0 when it is not set or
// not positive.
int16_t row_count_setting(const char* name)
{
    const char* v = platform::get_env(name);
    long n = v ? std::atol(v) : 0;
    // Text that is no number reads as 0. The cap also keeps the value within int16_t: "5000" gives
    // 1000, "-3" gives 0 and so leaves the caller's default in place.
    return n > 0 ? int16_t(std::min<long>(n, 1000)) : 0;
}
}  // namespace

void read_fetch_settings()
{
    auto& r = rdbms();
    // One setting drives both the ordinary maximum and the bulk count.
    if (int16_t n = row_count_setting("QUOMAXROWARRAY")) {
        r.max_rows = n;
        r.bulk_rows = n;
    }
    if (int16_t n = row_count_setting("QUOMINROWARRAY"))
        r.min_rows = n;
    // The minimum gives way to the maximum, whichever of them was set: with the maximum at 20 and
    // QUOMINROWARRAY at 50, min_rows ends as 20.
    if (r.min_rows > r.max_rows)
        r.min_rows = r.max_rows;
}

// Null for a handle out of range or a slot not in use, with iserrno left alone, for callers that
// choose their own error. used_table_slot is the variant that sets 101.
table_slot* rdbms_slot(int handle)
{
    if (handle < 0 || handle >= max_table_slots || !(rdbms().slots[handle].flags & rsf::in_use))
        return nullptr;
    return &rdbms().slots[handle];
}

table_slot* used_table_slot(int handle)
{
    table_slot* s = rdbms_slot(handle);
    if (!s)
        iserrno = 101;
    return s;
}

// Two different failures come back as null: 101 from used_table_slot when the handle is not open,
// 112 when it is open but has no current row.
table_slot* current_row_slot(int handle)
{
    table_slot* s = used_table_slot(handle);
    if (s && !(s->flags & rsf::current)) {
        iserrno = 112;
        return nullptr;
    }
    return s;
}

const std::vector<insert_failure>& rdbms_insert_failures(int handle)
{
    // A handle without a slot still needs something to refer to, hence a static empty list rather
    // than a temporary.
    static const std::vector<insert_failure> none;
    table_slot* s = rdbms_slot(handle);
    return s ? s->insert_failures : none;
}

int take_table_slot()
{
    for (int i = 0; i < max_table_slots; ++i)
        if (!(rdbms().slots[i].flags & rsf::in_use)) {
            // The slot is cleared when it is taken, so nothing of an earlier table shows through.
            // It counts as untouched until make_current delivers a row.
            rdbms().slots[i] = table_slot{};
            rdbms().slots[i].flags = rsf::in_use | rsf::untouched;
            return i;
        }
    iserrno = 104;
    return -1;
}

// Also the way out of a failed open, so it must cope with a half-filled slot. The statements go
// first, because clearing the slot would lose the numbers of their statement slots, and the table
// lock is released while s.table still names it. iserrno may change on the way, so callers keep
// their error and set it afterwards.
void free_table_slot(int handle)
{
    if (handle < 0 || handle >= max_table_slots)
        return;
    table_slot& s = rdbms().slots[handle];
    free_statements(s);
    if (s.holds_table_lock)
        release_table_lock(s.table);
    s = table_slot{};
}

int table_statement_slot(int kind)
{
    int slot = alloc_stmt_slot(kind);
    // When the statement slots have run out (104), the least recently used statement of some table
    // is given up and the request is tried once more. free_lru_statement passes over each table's
    // active cursor and a reread that holds a row lock, so this can still fail with -1.
    if (slot < 0 && iserrno == 104 && free_lru_statement() == 0)
        slot = alloc_stmt_slot(kind);
    return slot;
}

// Runs the statement text built just before, in a slot of its own that is freed at once. The error
// is saved around the freeing, so that the caller sees the one from the execution.
int run_table_statement()
{
    int slot = table_statement_slot(0);
    if (slot < 0)
        return -1;
    int rc = sql_execute(slot);
    int e = iserrno;
    free_stmt_slot(slot, true);
    iserrno = e;
    return rc;
}

// The identity takes the first 8 bytes of the position and the rest is zero, which makes positions
// of the same row equal byte for byte. rowid_of_pos is the reverse.
void put_rowid_position(int64_t rowid)
{
    std::memset(&global_pos, 0, sizeof global_pos);
    std::memcpy(global_pos.bytes, &rowid, sizeof rowid);
}

// The row must be the buffer the statement's parameters are bound to, such as write_row for a
// reread. The indicator of 0 marks the value as not NULL.
void set_rowid_param(table_slot& s, uint8_t* row)
{
    std::memcpy(row + s.layout.rowid_offset, &s.current_rowid, sizeof s.current_rowid);
    *reinterpret_cast<SQLLEN*>(row + s.layout.rowid_indicator) = 0;
}

// ---- transactions -------------------------------------------------------------

int begin_implicit()
{
    // The transaction state is 0 for none, -1 for one begun here by the method itself and 1 for
    // one the program began. Work inside either kind joins it, so calling this again is harmless.
    auto& r = rdbms();
    if (r.transaction != 0)
        return 0;
    if (odbc_begin() < 0)
        return -1;
    r.transaction = -1;
    r.changes = 0;
    return 0;
}

// The state returns to 0 even when the commit or rollback fails; the failure is in the result
// alone. Row locks end with the transaction in the database, so the flags go from all slots, not
// just from the one that caused the end. rsf::exclusive stays.
static int end_transaction(bool commit)
{
    auto& r = rdbms();
    int rc = commit ? odbc_commit() : odbc_rollback();
    r.transaction = 0;
    r.changes = 0;
    for (auto& s : r.slots)
        s.flags &= ~(rsf::row_locked | rsf::reread_locked);
    return rc;
}

int commit_implicit_if_unheld()
{
    auto& r = rdbms();
    // The program's own transaction (1) is left for the program to end.
    if (r.transaction != -1)
        return 0;
    // One transaction serves all tables: releasing a row of one table must not commit while
    // another still has a locked row or is open exclusively, since the commit would drop that lock
    // too.
    for (auto& t : r.slots)
        if ((t.flags & rsf::in_use) && (t.flags & (rsf::row_locked | rsf::exclusive)))
            return 0;
    return end_transaction(true);
}

void count_change(uint32_t flags)
{
    auto& r = rdbms();
    int16_t kind = odbc().kind;
    if (r.transaction != -1 || (kind != dbk::sql_server && kind != dbk::other))
        return;
    // Changes 1 to 20 gather in the implicit transaction; the 21st commits them all and begins a
    // new one, whose count starts at 0. With amf::before in the flags the commit comes at once.
    if (++r.changes > 20 || (flags & amf::before)) {
        end_transaction(true);
        begin_implicit();
    }
}

// ---- open and close ------------------------------------------------------------

int open_rdbms_table(uint32_t flags, const char* file_name, const uint8_t* def, int fetch_rows, bool key0)
{
    int h = take_table_slot();
    if (h < 0)
        return -1;
    // A failed open gives its slot back, the error kept.
    auto fail = [h](int error) {
        free_table_slot(h);
        iserrno = error;
        return -1;
    };
    table_slot& s = rdbms().slots[h];
    const sql_dialect& d = dialect();
    s.flags |= rsf::opening;
    s.file_name = file_name ? file_name : "";
    s.table = table_name_for(odbc().kind, file_name, flags);
    if (!def || !compile_layout(d, def, s.layout))
        return fail(105);
    if (flags & amf::no_rowid)
        s.flags |= rsf::no_rowid;
    s.reclen = s.layout.record_length;
    s.fetch_size = std::max(1, fetch_rows);
    // The statements bind to the addresses of these buffers, so they get their size before the
    // first start. Whoever resizes one later must set must_rebind on the nodes, as
    // grow_fetch_array does.
    s.rows.assign(size_t(s.fetch_size) * s.layout.row_width, 0);
    // The extra bytes after the row hold the page limit and its indicator, which execute_page
    // writes at row_width.
    s.key_row.assign(s.layout.row_width + page_params_size, 0);
    s.page_last.assign(s.layout.row_width, 0);
    s.write_row.assign(s.layout.row_width, 0);
    s.reread_row.assign(s.layout.row_width, 0);
    s.current.assign(size_t(std::max(1, s.reclen)), 0);
    s.wanted.assign(size_t(std::max(1, s.reclen)), 0);

    if (flags & amf::no_probe) {
        // Nothing has touched the table yet. The first read forward or backward makes the start,
        // and marks the slot missing if that fails with 2 or 13.
        s.flags |= rsf::unverified;
    } else {
        // The probe: a start at the first row proves the table is there.
        std::vector<uint8_t> scratch(size_t(std::max(1, s.reclen)), 0);
        int key = key0 || s.layout.keys.empty() ? 0 : 1;
        // The probe executes the SELECT with a page limit of one row and fetches nothing. An error
        // of 111 is reported as 2, the error for a file that is not there.
        if (rdbms_start(h, amf::first, key, scratch.data(), false, true) < 0)
            return fail(iserrno == 111 ? 2 : iserrno);
    }
    if (flags & amf::lock) {
        // The table's own lock, kept until the close whatever the open
        // commits meanwhile; then the database's lock for its transaction.
        if (take_table_lock(s.table) < 0)
            return fail(iserrno);
        // Noted at once, so that a failure further down releases the lock through free_table_slot.
        s.holds_table_lock = true;
        // With table hints no lock statement runs here: the exclusive flag becomes part of the
        // shape of later starts. It is set after the probe, whose statement therefore does not
        // match them.
        if (d.table_hints)
            s.flags |= rsf::exclusive;
        else {
            // A database table lock lasts as long as its transaction, so one must be open first.
            // The exclusive flag set below then keeps commit_implicit_if_unheld from ending it.
            if (begin_implicit() < 0)
                return fail(iserrno);
            if (d.lock_table) {
                sql_start();
                sql_append("lock table ");
                sql_append(s.table.c_str());
                sql_append(" in exclusive mode");
                if (run_table_statement() < 0)
                    return fail(iserrno);
            }
            s.flags |= rsf::exclusive;
        }
    }
    s.flags &= ~rsf::opening;
    return h;
}

int close_rdbms_table(int handle)
{
    table_slot* s = used_table_slot(handle);
    if (!s)
        return -1;
    // The first error is kept while the closing runs to its end, so the slot is given back even
    // when the close returns -1.
    int error = 0;
    // Buffered rows must reach the table before its statements are freed and before the postponed
    // indexes are built over them.
    if (s->buffered && flush_inserts(handle) < 0)
        error = iserrno;
    free_statements(*s);
    if (s->flags & rsf::deferred_indexes) {
        s->flags &= ~rsf::deferred_indexes;
        if (create_key_indexes(handle) < 0 && !error)
            error = 100;
    }
    if (odbc().kind == dbk::other && (s->flags & rsf::exclusive)) {
        sql_start();
        sql_append("unlock table ");
        sql_append(s->table.c_str());
        run_table_statement();
    }
    // Read before the slot is cleared, since its flags are gone afterwards.
    bool held = s->flags & (rsf::row_locked | rsf::exclusive);
    free_table_slot(handle);
    // The slot's locks end with it: an implicit transaction that nothing
    // else needs is committed.
    if (held)
        commit_implicit_if_unheld();
    if (error) {
        iserrno = error;
        return -1;
    }
    return 0;
}

// 1 while the table's existence is still unproved, 0 once a start has settled it, -1 for a missing
// table or a handle that is not open. iserrno is not changed.
int rdbms_open_unverified(int handle)
{
    if (handle < 0 || handle >= max_table_slots)
        return -1;
    const table_slot& s = rdbms().slots[handle];
    if (!(s.flags & rsf::in_use) || (s.flags & rsf::missing))
        return -1;
    return (s.flags & rsf::unverified) ? 1 : 0;
}

// ---- the driver ------------------------------------------------------------------

namespace {

void pump_if_due()
{
    auto& r = rdbms();
    long long now = platform::monotonic_ms();
    if (now - r.last_pump_ms > 2000) {
        // The time is noted before the callback runs, so a pump that calls the driver again does
        // not pump a second time.
        r.last_pump_ms = now;
        if (r.pump)
            r.pump();
    }
}

int shut_down()
{
    auto& r = rdbms();
    int rc = 0;
    // At the end of a run the method's own transaction is committed, but one the program began and
    // never committed is rolled back.
    if (r.transaction == -1)
        rc = end_transaction(true);
    else if (r.transaction == 1)
        rc = end_transaction(false);
    for (int i = 0; i < max_table_slots; ++i)
        if (r.slots[i].flags & rsf::in_use)
            free_statements(r.slots[i]);
    free_all_statements();
    r.transaction = 0;
    return rc;
}

int erase_table(const char* file_name)
{
    // A table another session holds exclusively (a load) is not dropped
    // under it: the drop waits for its lock like an exclusive open.
    const std::string table = table_name_for(odbc().kind, file_name, 0);
    if (take_table_lock(table) < 0)
        return -1;
    build_drop(table);
    const int rc = run_table_statement();
    // Releasing the lock may change iserrno, so the error of the drop is put back after it.
    const int e = iserrno;
    release_table_lock(table);
    iserrno = e;
    return rc;
}

int table_exists_op(const char* file_name, const uint8_t* def, bool key0)
{
    std::string table = table_name_for(odbc().kind, file_name, 0);
    int r = table_exists(table.c_str());
    if (r == -1)
        iserrno = 2;  // as a plain file that is not there
    if (r != 1)
        return r;
    // Finding the name is not enough: the table is opened with def and closed again, so that 0
    // also means that the definition compiled and the probe ran.
    int h = open_rdbms_table(0, file_name, def, 1, key0);
    if (h < 0)
        return -1;
    close_rdbms_table(h);
    return 0;
}

int position_of_current(int handle)
{
    table_slot* s = current_row_slot(handle);
    if (!s)
        return -1;
    put_rowid_position(s->current_rowid);
    return 0;
}

int64_t rowid_of_pos(const rec_pos& pos)
{
    int64_t id;
    std::memcpy(&id, pos.bytes, sizeof id);
    return id;
}

// 14: the row named by the position is read again by its identity, then
// found by a keyed read so that reading on from it runs in key order.
int read_by_pos(int handle, uint32_t flags, int keyno, uint8_t* record)
{
    table_slot* s = used_table_slot(handle);
    if (!s)
        return -1;
    if (s->flags & rsf::no_rowid) {
        iserrno = 111;
        return -1;
    }
    // Taken out of global_pos first, because each row delivered from here on writes its own
    // identity there.
    int64_t wanted = rowid_of_pos(global_pos);
    s->current_rowid = wanted;
    if (reread_by_rowid(handle, false, record) < 0)
        return -1;
    // Without a valid key there is no order to read on in, so the row read by its identity is the
    // result. reread_by_rowid itself does not fail for a value out of range, hence the test here.
    if (keyno <= 0 || keyno > int(s->layout.keys.size())) {
        s->flags |= rsf::current;
        if (s->out_of_range) {
            iserrno = ise::value_out_of_range;
            return -1;
        }
        return 0;
    }
    bool back = flags & amf::previous;
    if (rdbms_start(handle, back ? amf::before | amf::previous : 0, keyno, record, false, false) < 0)
        return iserrno == 110 ? (iserrno = 111, -1) : -1;
    // The loop reads into a buffer of its own, so the caller's record keeps the reread row until
    // the wanted one turns up in the scan.
    std::vector<uint8_t> key_record(record, record + s->reclen);
    std::vector<uint8_t> row(size_t(s->reclen));
    // Rows with equal keys are told apart by identity. If rows 5, 8 and 9 share the key and 8 is
    // wanted, the scan passes 5 and stops at 8, and the next read gives 9. A row with another key
    // ends the search with 111.
    for (;;) {
        // A row with a value its record cannot hold is passed over like
        // any other; the wanted one fails its read.
        const bool read = rdbms_read(handle, back ? amf::previous : amf::next, keyno, row.data()) == 0;
        if (!read && iserrno != ise::value_out_of_range) {
            iserrno = 111;
            return -1;
        }
        if (!row_matches_key(s->layout, keyno, 0, row.data(), key_record.data())) {
            iserrno = 111;
            return -1;
        }
        if (s->current_rowid == wanted) {
            std::memcpy(record, row.data(), size_t(s->reclen));
            // When the read failed here, iserrno still holds value_out_of_range.
            return read ? 0 : -1;
        }
    }
}

int set_pos(int handle)
{
    table_slot* s = used_table_slot(handle);
    if (!s)
        return -1;
    int64_t wanted = rowid_of_pos(global_pos);
    // Rows already delivered stay in the block until the next fetch, so going back to one of them
    // needs no statement. A match at index 3 sets cur_row to 4, and the next read delivers the row
    // after it.
    for (int i = 0; i < s->rows_in_block; ++i) {
        int64_t id;
        std::memcpy(&id, s->rows.data() + size_t(i) * s->layout.row_width + s->layout.rowid_offset, sizeof id);
        if (id == wanted) {
            row_to_record(dialect(), s->layout, s->rows.data() + size_t(i) * s->layout.row_width, s->current.data());
            s->cur_row = i + 1;
            s->current_rowid = id;
            s->flags |= rsf::current;
            return 0;
        }
    }
    // Outside the block just the identity is noted and no row is read; a read of the current row
    // then fetches it by that identity.
    s->current_rowid = wanted;
    s->flags |= rsf::current;
    return 0;
}

int renew(int handle, uint8_t* record)
{
    table_slot* s = used_table_slot(handle);
    if (!s)
        return -1;
    // The release comes before the statements are freed, as it looks for the locked reread among
    // them to close its cursor.
    if (s->flags & rsf::row_locked)
        rdbms_release(handle);
    free_statements(*s);
    if (s->flags & rsf::current) {
        // The current row is refreshed inside the slot through a scratch record; the caller's
        // record stays as it was. The scan has lost its cursor, so the next read starts again from
        // the current row.
        std::vector<uint8_t> scratch(size_t(std::max(1, s->reclen)));
        return reread_by_rowid(handle, false, scratch.data());
    }
    return rdbms_start(handle, amf::first, s->key, record, false, false);
}

int driver(int op, uint32_t flags, int handle, void* buffer, int reclen, int keyno, const uint8_t* def,
           intptr_t extra, bool key0)
{
    auto& r = rdbms();
    // Looking at the clock is left to every 101st call, which keeps its cost off the others.
    if (++r.calls > 100) {
        r.calls = 0;
        pump_if_due();
    }
    held_section held;
    // Cleared for each call, since code further down tests iserrno to see whether an error has
    // already been named.
    iserrno = 0;
    if (!r.started) {
        if (op == am_shutdown || op == am_close_all)
            return 0;
        // The environment is read once, at the first call that does real work; a later change has
        // no effect until the state is reset.
        read_fetch_settings();
        r.started = true;
    }
    // Shutting down and closing all need no connection: the end of a run
    // that used no database must not connect to one.
    if (op != am_shutdown && op != am_close_all && ensure_connected() < 0)
        return -1;
    auto* rec = static_cast<uint8_t*>(buffer);
    // An entry without a key turns starts and reads into key 0; going to a position keeps the key
    // number it was given.
    if (key0 && (op == am_start || op == am_read))
        keyno = 0;
    switch (op) {
    case am_open: {
        const char* name = static_cast<const char*>(buffer);
        // The bulk flags win over 0x40000, and without any of them the minimum applies: with the
        // default settings 20, 20 and 1 rows. A connection limited to single rows overrides them
        // all.
        int rows = (flags & (0x20000 | 0x80000)) ? r.bulk_rows : (flags & 0x40000) ? r.max_rows : r.min_rows;
        if (odbc().single_row)
            rows = 1;
        // For a create, either of the two bulk bits sets both: 0x20000 | 0x80000 is 0xA0000.
        if (flags & amf::create)
            return create_rdbms_table(flags | ((flags & (0x20000 | 0x80000)) ? 0xA0000 : 0), name, def, rows);
        int h = open_rdbms_table(flags, name, def, rows, key0);
        // Loading into an existing table buffers its inserts as well.
        if (h >= 0 && (flags & 0x80000))
            r.slots[h].flags |= rsf::buffered_inserts;
        return h;
    }
    case am_close:
        return close_rdbms_table(handle);
    case am_start:
        return rdbms_start(handle, flags, keyno, rec, false, false);
    case am_read:
        return rdbms_read(handle, flags, keyno, rec);
    case am_write:
        return rdbms_insert(handle, rec);
    case am_rewrite:
        return rdbms_update(handle, flags, rec, def, extra);
    case am_delete:
        return rdbms_delete(handle);
    case am_release:
        return rdbms_release(handle);
    case am_erase:
        return erase_table(static_cast<const char*>(buffer));
    case am_info:
        if (keyno == 0) {
            auto* info = static_cast<am_info_rec*>(buffer);
            *info = {-1, int16_t(reclen), 0, -1};
            iserrno = 102;
            return 0;
        }
        iserrno = 102;
        return -1;
    case am_get_pos:
        return position_of_current(handle);
    case am_goto_pos:
        return read_by_pos(handle, flags, keyno, rec);
    case am_shutdown:
        return shut_down();
    case am_close_all:  // the shut down has closed everything
        return 0;
    case am_begin:
        // The method's own changes are committed first, so that a rollback by the program cannot
        // undo work done before its begin. A second begin inside the program's transaction
        // succeeds without nesting: one commit ends it.
        if (r.transaction == -1)
            end_transaction(true);
        if (r.transaction == 1)
            return 0;
        if (odbc_begin() < 0)
            return -1;
        r.transaction = 1;
        r.changes = 0;
        return 0;
    case am_commit:
    case am_rollback:
        // Ending a transaction when there is none counts as success. An implicit one is ended here
        // too, by a commit or a rollback as asked.
        if (r.transaction == 0)
            return 0;
        return end_transaction(op == am_commit);
    case am_exists:
        return table_exists_op(static_cast<const char*>(buffer), def, key0);
    case am_set_pos:
        return set_pos(handle);
    case am_temp_name:
        return make_temp_name(static_cast<char*>(buffer), reclen, 'I');
    case am_reread: {
        // Answered from the slot's copy of the current row, without asking the database, so
        // changes made by others since it was read do not show.
        table_slot* s = rdbms_slot(handle);
        if (!s || (s->flags & rsf::untouched) || !(s->flags & rsf::current)) {
            iserrno = s ? 112 : 101;
            return -1;
        }
        std::memcpy(rec, s->current.data(), size_t(s->reclen));
        return 0;
    }
    case am_renew:
        return renew(handle, rec);
    default:
        iserrno = 102;
        return -1;
    }
}

}  // namespace

int rdbms_io(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc* keys, int keyno,
             const uint8_t* def, intptr_t extra)
{
    // A call that remote_call takes over is finished with its result in r, and no local connection
    // is made for it. The keys argument serves that path alone.
    if (int r; remote_call('I', op, flags, handle, buffer, reclen, keys, keyno, def, extra, r))
        return r;
    return driver(op, flags, handle, buffer, reclen, keyno, def, extra, false);
}

// Differs from rdbms_io in its remote code and in passing key0, by which the probe of an open, the
// starts and the reads go without a key.
int rdbms_io_key0(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc* keys, int keyno,
                  const uint8_t* def, intptr_t extra)
{
    if (int r; remote_call('D', op, flags, handle, buffer, reclen, keys, keyno, def, extra, r))
        return r;
    return driver(op, flags, handle, buffer, reclen, keyno, def, extra, true);
}

}  // namespace quo
