// Keyed starts and reads: the prepared SELECTs of a table, the fetch arrays
// that adapt to the rows a program really reads, the restarts with one key
// part fewer, and re-reading a row by its identity (with a row lock).
#include <algorithm>
#include <cstring>

#include "data/access/odbc.h"
#include "data/access/rdbms_io.h"
#include "data/access/sql_dialect.h"

namespace quo {

// ---- statement nodes ------------------------------------------------------------

void free_node(table_slot& s, stmt_node* node)
{
    if (s.cursor == node)
        s.cursor = nullptr;
    auto it = std::find_if(s.nodes.begin(), s.nodes.end(), [&](const auto& n) { return n.get() == node; });
    if (it == s.nodes.end())
        return;
    free_stmt_slot(node->slot, true);
    s.nodes.erase(it);
}

void free_statements(table_slot& s)
{
    for (auto& n : s.nodes)
        free_stmt_slot(n->slot, true);
    s.nodes.clear();
    s.cursor = nullptr;
    s.flags &= ~(rsf::reread_cursor | rsf::reread_locked | rsf::ready);
    s.rows_in_block = s.cur_row = 0;
}

int free_lru_statement()
{
    auto& r = rdbms();
    table_slot* best_slot = nullptr;
    stmt_node* best = nullptr;
    for (auto& s : r.slots) {
        if (!(s.flags & rsf::in_use))
            continue;
        for (auto& n : s.nodes) {
            if (n.get() == s.cursor)
                continue;
            if (n->purpose == stp::reread && (n->flags & rsf::reread_locked) && (s.flags & rsf::row_locked))
                continue;
            if (!best || n->stamp < best->stamp) {
                best = n.get();
                best_slot = &s;
            }
        }
    }
    if (!best)
        return -1;
    free_node(*best_slot, best);
    return 0;
}

namespace {

// Results come in pages where the driver would read a whole result at
// once; a table without row identity cannot say where a page ended.
bool pages(const table_slot& s) { return dialect().paged_results && !(s.flags & rsf::no_rowid); }

// The parts of the started key (none for a read without a key).
int started_key_parts(const table_slot& s)
{
    return s.key > 0 ? int(s.layout.keys[size_t(s.key - 1)].parts.size()) : 0;
}

stmt_node* find_statement(table_slot& s, int16_t purpose, uint32_t flags, int parts, uint32_t low_dates = 0)
{
    for (size_t i = 0; i < s.nodes.size(); ++i) {
        stmt_node* n = s.nodes[i].get();
        if (n->purpose == purpose && n->flags == flags && n->parts == parts && n->low_dates == low_dates) {
            // Most recently used first.
            std::rotate(s.nodes.begin(), s.nodes.begin() + long(i), s.nodes.begin() + long(i) + 1);
            n->stamp = ++rdbms().stamp;
            return n;
        }
    }
    return nullptr;
}

// Binds a node's parameters (the compared key parts, from the slot's
// start values) and result columns (the slot's block of rows).
int bind_node(table_slot& s, stmt_node& n, bool with_rowid_result)
{
    const table_layout& t = s.layout;
    std::vector<odbc_column> params, cols;
    int key_parts = 0;
    if (n.purpose > 0 && n.purpose != stp::reread) {
        const rdbms_key& k = t.keys[size_t(n.purpose - 1)];
        key_parts = int(k.parts.size());
        for (int j = 0; j < std::min(n.parts, key_parts); ++j) {
            const rdbms_key_part& p = k.parts[size_t(j)];
            params.push_back(param_of(t.columns[size_t(p.shadow >= 0 ? p.shadow : p.column)]));
        }
    }
    bool paged = n.purpose != stp::reread && pages(s);
    if (paged && n.parts > key_parts)
        params.push_back(rowid_param(t));  // reading on after the last row of a page: its row identity
    for (const auto& c : t.columns)
        if (!c.shadow || dialect().shadow_desc)
            cols.push_back(result_of(c));
    if (with_rowid_result)
        cols.push_back(rowid_result(t));
    if (paged) {
        odbc_column v;
        v.c_type = SQL_C_SBIGINT;
        v.sql_type = SQL_BIGINT;
        v.size = 19;
        v.offset = t.row_width;
        v.buffer_length = 8;
        v.indicator = t.row_width + 8;
        params.push_back(v);
    }
    if (n.purpose == stp::reread)
        params.push_back(rowid_param(t));
    bool reread = n.purpose == stp::reread;
    uint8_t* pbase = reread ? s.write_row.data() : s.key_row.data();
    n.must_rebind = false;
    return odbc_bind(n.slot, params.data(), int(params.size()), pbase, int(t.row_width), cols.data(), int(cols.size()),
                     reread ? s.reread_row.data() : s.rows.data(), int(t.row_width));
}

stmt_node* new_statement(table_slot& s, int16_t purpose, uint32_t flags, int parts, int kind,
                         uint32_t low_dates = 0)
{
    int slot = table_statement_slot(kind);
    if (slot < 0) {
        iserrno = 104;
        return nullptr;
    }
    auto node = std::make_unique<stmt_node>();
    node->purpose = purpose;
    node->flags = flags;
    node->parts = parts;
    node->low_dates = low_dates;
    node->slot = slot;
    node->stamp = ++rdbms().stamp;
    const sql_dialect& d = dialect();
    int built;
    if (purpose == stp::reread)
        built = build_reread(d, s.layout, s.table, flags & rsf::reread_locked);
    else {
        select_shape shape;
        shape.key = (flags & rsf::no_key) ? 0 : purpose;
        shape.parts = parts;
        shape.backwards = flags & rsf::backwards;
        shape.strict = flags & rsf::strict;
        shape.all_equal = flags & rsf::all_equal;
        shape.exclusive = flags & rsf::exclusive;
        shape.no_rowid = s.flags & rsf::no_rowid;
        shape.low_dates = low_dates;
        shape.filter = &s.filter;
        built = build_select(d, s.layout, s.table, shape);
    }
    if (built < 0 || odbc_prepare(slot, sql_text()) < 0 ||
        bind_node(s, *node, purpose != stp::reread && !(s.flags & rsf::no_rowid)) < 0) {
        int e = iserrno ? iserrno : 116;
        free_stmt_slot(slot, true);
        iserrno = e;
        return nullptr;
    }
    stmt_node* raw = node.get();
    s.nodes.insert(s.nodes.begin(), std::move(node));
    return raw;
}

// The most rows a block holds: the maximum, and 32,000 bytes of rows.
int fetch_limit(const table_slot& s)
{
    int by_bytes = std::max<int>(1, 32000 / int(std::max<uint32_t>(1, s.layout.row_width)));
    return std::min<int>(rdbms().max_rows, by_bytes);
}

// Grows the block: twice the size above 9 rows, else 10, at most the
// limit; every statement must bind again.
void grow_fetch_array(table_slot& s)
{
    int size = std::min(s.fetch_size > 9 ? s.fetch_size * 2 : 10, fetch_limit(s));
    if (size <= s.fetch_size)
        return;
    s.fetch_size = size;
    s.rows.assign(size_t(size) * s.layout.row_width, 0);
    for (auto& n : s.nodes)
        n->must_rebind = true;
}

bool can_grow(const table_slot& s) { return s.fetch_size < fetch_limit(s); }

// Executes a node's statement, for a page of at most page_limit rows when
// results come in pages.
int execute_page(table_slot& s, stmt_node& n, int rows)
{
    if (pages(s)) {
        uint8_t* at = s.key_row.data() + s.layout.row_width;
        std::memcpy(at, &n.page_limit, 8);
        std::memset(at + 8, 0, 8);
    }
    n.page_rows = 0;
    n.page_full = false;
    odbc_close_cursor(n.slot);
    return odbc_execute(n.slot, rows);
}

int fetch_block(table_slot& s, stmt_node& n, int rows)
{
    if (n.must_rebind && bind_node(s, n, !(s.flags & rsf::no_rowid)) < 0)
        return -1;
    rows = std::clamp(rows, 1, s.fetch_size);
    s.cur_row = s.rows_in_block = 0;
    int got = 0;
    int rc = odbc_fetch(n.slot, rows, &got);
    if (rc < 0 && iserrno != 110) {
        n.exhausted = true;
        return -1;
    }
    n.fetched += got;
    n.page_rows += got;
    n.exhausted = rc < 0 || got < rows;
    if (got > 0 && pages(s))
        std::memcpy(s.page_last.data(), s.rows.data() + size_t(got - 1) * s.layout.row_width, s.layout.row_width);
    // A full page: what follows it is read from after its last row.
    if (pages(s) && n.page_rows >= n.page_limit) {
        n.exhausted = true;
        n.page_full = n.page_rows > 0;
    }
    s.rows_in_block = got;
    if (got > 0)
        s.flags |= rsf::ready;
    return 0;
}

// The first page is as long as the rows the start fetches (at least 16),
// each one after it twice as long as the one before up to 16,384 rows, so
// that a short scan reads little and a long one costs an execution for
// every 16,384 rows. The driver holds a whole page in memory as texts:
// pages of up to a million rows took 110 MB and, allocated and freed
// again at every page, a tenth of a long scan in page faults.
int64_t first_page_limit(int rows) { return std::max(rows, 16); }
int64_t next_page_limit(int64_t limit) { return std::min<int64_t>(limit * 2, int64_t(1) << 14); }

// The statement compares every part of a unique key with one value: one
// row at most where the table keeps the key unique. Its page is of that one
// row, so that the database stops at it; a page that came back full is read
// on from after its row as any other, which finds a second row of a table
// whose index does not keep the key unique.
bool one_row_statement(const table_slot& s, const stmt_node& n)
{
    return (n.flags & rsf::all_equal) && !(n.flags & rsf::no_key) && n.purpose > 0 && n.purpose != stp::reread &&
           s.layout.keys[size_t(n.purpose - 1)].unique && n.parts == int(s.layout.keys[size_t(n.purpose - 1)].parts.size());
}

// Executes a started node and fetches its first block.
int execute_node(table_slot& s, stmt_node& n, bool probe)
{
    int delivered = n.delivered;
    int wanted = delivered;
    if (n.wanted > wanted && n.delivered == n.fetched)
        wanted = n.wanted;
    n.wanted = wanted;
    n.delivered = n.fetched = 0;
    n.exhausted = false;
    int rows;
    if (wanted < s.fetch_size)
        rows = std::max(1, wanted);
    else {
        if (wanted > s.fetch_size && can_grow(s))
            grow_fetch_array(s);
        rows = s.fetch_size > 1 ? s.fetch_size - 1 : 1;
    }
    if (n.must_rebind && bind_node(s, n, !(s.flags & rsf::no_rowid)) < 0)
        return -1;
    n.page_limit = probe || one_row_statement(s, n) ? 1 : first_page_limit(rows);
    if (execute_page(s, n, rows) < 0)
        return -1;
    s.cursor = &n;
    s.cur_row = s.rows_in_block = 0;
    // The probe only executes: the first read fetches from it.
    if (probe)
        return 0;
    return fetch_block(s, n, rows);
}

// A key part held in a date column, which the dialect reads as the system
// does (NULL and days before 1900 as day 0).
const rdbms_column* date_part(const table_slot& s, const rdbms_key_part& p)
{
    const rdbms_column& c = s.layout.columns[size_t(p.column)];
    return dialect().date_as_read && p.shadow < 0 && c.kind == 'D' && c.c_type == SQL_C_TYPE_DATE ? &c : nullptr;
}

SQL_DATE_STRUCT& date_in(std::vector<uint8_t>& row, const rdbms_column& c)
{
    return *reinterpret_cast<SQL_DATE_STRUCT*>(row.data() + c.offset);
}
SQLLEN& indicator_in(std::vector<uint8_t>& row, const rdbms_column& c)
{
    return *reinterpret_cast<SQLLEN*>(row.data() + c.indicator);
}

// The compared parts of key k whose value in the key row is day 0, a bit
// each (select_shape::low_dates).
uint32_t low_date_parts(table_slot& s, int k, int parts)
{
    if (k <= 0)
        return 0;
    const std::vector<rdbms_key_part>& key = s.layout.keys[size_t(k - 1)].parts;
    uint32_t bits = 0;
    for (int j = 0; j < std::min({parts, int(key.size()), 32}); ++j)
        if (const rdbms_column* c = date_part(s, key[size_t(j)])) {
            const SQL_DATE_STRUCT& v = date_in(s.key_row, *c);
            if (indicator_in(s.key_row, *c) != SQL_NULL_DATA && v.year == 1900 && v.month == 1 && v.day == 1)
                bits |= 1u << j;
        }
    return bits;
}

// A fetched row as start values: its NULL dates and dates before 1900 of
// the started key become day 0, as its record holds them.
void dates_as_read(table_slot& s)
{
    if (s.key <= 0)
        return;
    for (const rdbms_key_part& p : s.layout.keys[size_t(s.key - 1)].parts)
        if (const rdbms_column* c = date_part(s, p)) {
            SQL_DATE_STRUCT& v = date_in(s.key_row, *c);
            SQLLEN& ind = indicator_in(s.key_row, *c);
            if (ind == SQL_NULL_DATA || v.year < 1900) {
                v.year = 1900;
                v.month = 1;
                v.day = 1;
                ind = 0;
            }
        }
}

// The node of a statement of key k comparing `parts` parts with the values
// of the key row, found or made.
stmt_node* statement_for(table_slot& s, int k, int parts, uint32_t shape)
{
    int16_t purpose = int16_t(k == 0 ? 0 : k);
    const uint32_t low = (shape & rsf::no_key) ? 0 : low_date_parts(s, k, parts);
    stmt_node* n = find_statement(s, purpose, shape, parts, low);
    if (!n)
        n = new_statement(s, purpose, shape, parts, (shape & rsf::exclusive) ? 0 : 1, low);
    return n;
}

// A start of key k comparing `parts` parts with the values in the slot's
// key row.
int start_statement(table_slot& s, int k, int parts, uint32_t shape, bool probe)
{
    stmt_node* n = statement_for(s, k, parts, shape);
    if (!n)
        return -1;
    s.key = k;
    s.parts = parts;
    s.flags = (s.flags & ~rsf::statement_shape) | shape;
    s.after_parts = s.after_stop = 0;
    return execute_node(s, *n, probe);
}

// The rest of the started statement from after the last row of a full
// page, in the statement's order (the key, then the row identity): first
// the rows with that row's key and a later row identity, then, comparing
// one part fewer each time, the rows with a later value of the next part,
// down to the parts the statement itself compares (after an exact read of
// the whole key, only the first). The started statement stays the slot's,
// so that the restarts with fewer parts go on from it as before.
int read_after_page(table_slot& s, int parts, int64_t limit)
{
    int m = started_key_parts(s);
    if (parts == m + 1) {
        std::memcpy(s.key_row.data(), s.page_last.data(), s.layout.row_width);
        dates_as_read(s);
        s.after_stop = (s.flags & rsf::all_equal) || m == 0 ? m + 1 : s.parts;
    }
    uint32_t shape = (s.flags & (rsf::exclusive | rsf::backwards | rsf::no_key)) | rsf::strict;
    stmt_node* n = statement_for(s, s.key, parts, shape);
    if (!n)
        return -1;
    s.after_parts = parts;
    n->delivered = n->fetched = 0;
    n->exhausted = false;
    n->page_limit = limit;
    if (n->must_rebind && bind_node(s, *n, true) < 0)
        return -1;
    if (execute_page(s, *n, s.fetch_size) < 0)
        return -1;
    s.cursor = n;
    return fetch_block(s, *n, s.fetch_size);
}

// A row becomes the current row and the caller's record.
void make_current(table_slot& s, const uint8_t* row, int64_t rowid, uint8_t* record)
{
    s.out_of_range = row_to_record(dialect(), s.layout, row, record) > 0;
    std::memcpy(s.current.data(), record, size_t(s.reclen));
    s.current_rowid = rowid;
    put_rowid_position(rowid);
    s.flags |= rsf::current;
    s.flags &= ~rsf::untouched;
}

void deliver(table_slot& s, uint8_t* record)
{
    const uint8_t* row = s.rows.data() + size_t(s.cur_row) * s.layout.row_width;
    int64_t rowid;
    std::memcpy(&rowid, row + s.layout.rowid_offset, sizeof rowid);
    make_current(s, row, rowid, record);
    ++s.cur_row;
    if (s.cursor)
        ++s.cursor->delivered;
    if (s.cur_row >= s.rows_in_block)
        s.flags &= ~rsf::ready;
}

// The row just delivered goes back to the block: the next read delivers
// it again.
void undeliver(table_slot& s)
{
    --s.cur_row;
    if (s.cursor)
        --s.cursor->delivered;
    s.flags |= rsf::ready;
}

// Fills the slot's key row for a start: the record's values of key k, or
// for a start at the first or last row the extremes in the read's
// direction.
void set_key_values(table_slot& s, int k, const uint8_t* record, int extreme)
{
    if (k <= 0)
        return;
    const sql_dialect& d = dialect();
    for (const auto& p : s.layout.keys[size_t(k - 1)].parts) {
        const rdbms_column& c = s.layout.columns[size_t(p.shadow >= 0 ? p.shadow : p.column)];
        if (extreme == 0)
            column_from_record(d, c, record, s.key_row.data());
        else {
            // Forward from the first row takes each part's lowest value in
            // the key's order (the highest for a descending part).
            bool high = (extreme > 0) != (p.descending && p.shadow < 0);
            column_extreme(d, c, high, s.key_row.data());
        }
    }
}

}  // namespace

int rdbms_start(int handle, uint32_t flags, int keyno, const uint8_t* record, bool exact, bool probe)
{
    table_slot* s = used_table_slot(handle);
    if (!s)
        return -1;
    if (keyno < 0 || keyno > int(s->layout.keys.size())) {
        iserrno = 103;
        return -1;
    }
    s->flags &= ~(rsf::ready | rsf::current);
    s->cur_row = s->rows_in_block = 0;
    if (s->flags & rsf::reread_cursor) {
        for (auto& n : s->nodes)
            if (n->purpose == stp::reread)
                odbc_close_cursor(n->slot);
        s->flags &= ~rsf::reread_cursor;
    }
    bool backwards = flags & (amf::previous | amf::last | amf::before);
    uint32_t shape = (s->flags & rsf::exclusive) | (backwards ? rsf::backwards : 0);
    int parts = 0;
    if (keyno == 0)
        shape |= rsf::no_key;
    else {
        parts = int(s->layout.keys[size_t(keyno - 1)].parts.size());
        if (flags & (amf::before | amf::after))
            shape |= rsf::strict;
        else if (exact)
            shape |= rsf::all_equal;
        int extreme = (flags & amf::first) ? -1 : (flags & amf::last) ? 1 : 0;
        set_key_values(*s, keyno, record, extreme);
    }
    int partial = int((flags & amf::exact_parts) >> 24);
    s->floor = partial == 0 ? 0 : partial + ((shape & rsf::all_equal) ? 0 : 1);
    return start_statement(*s, keyno, parts, shape, probe);
}

namespace {

// The started statement has no more rows: the scan goes on in key order
// with one compared part fewer (after an all-equal statement, the same
// parts with the last one strict). 1 when a new start was made.
int restart_fewer_parts(table_slot& s)
{
    if (s.key == 0 || !s.cursor)
        return 0;
    bool all_equal = s.flags & rsf::all_equal;
    int c = s.parts;
    if (c <= s.floor || c < 1 || (c == 1 && !all_equal))
        return 0;
    uint32_t shape = s.flags & (rsf::exclusive | rsf::backwards);
    int parts = all_equal ? c : c - 1;
    shape |= rsf::strict;
    if (start_statement(s, s.key, parts, shape, false) < 0)
        return -1;
    return 1;
}

// The next row of the started statement, fetching and restarting as
// needed. 0 delivered, -1 with iserrno (110 at the end).
int next_row(table_slot& s, uint8_t* record)
{
    for (;;) {
        if (s.cursor && s.cur_row < s.rows_in_block) {
            deliver(s, record);
            return 0;
        }
        if (s.cursor && !s.cursor->exhausted) {
            stmt_node& n = *s.cursor;
            if (n.delivered >= s.fetch_size && can_grow(s))
                grow_fetch_array(s);
            if (fetch_block(s, n, s.fetch_size) < 0)
                return -1;
            continue;
        }
        if (s.cursor && pages(s)) {
            int m = started_key_parts(s);
            int64_t limit = next_page_limit(s.cursor->page_limit);
            if (s.cursor->page_full) {
                if (read_after_page(s, m + 1, limit) < 0)
                    return -1;
                continue;
            }
            if (s.after_parts > s.after_stop) {
                if (read_after_page(s, s.after_parts - 1, limit) < 0)
                    return -1;
                continue;
            }
            s.after_parts = s.after_stop = 0;
        }
        int r = restart_fewer_parts(s);
        if (r < 0)
            return -1;
        if (r == 0) {
            iserrno = 110;
            return -1;
        }
    }
}

}  // namespace

int reread_by_rowid(int handle, bool lock, uint8_t* record)
{
    table_slot* s = used_table_slot(handle);
    if (!s)
        return -1;
    uint32_t nflags = lock ? rsf::reread_locked : 0;
    stmt_node* n = find_statement(*s, stp::reread, nflags, 1);
    if (!n)
        n = new_statement(*s, stp::reread, nflags, 1, lock ? -1 : 1);
    if (!n)
        return -1;
    set_rowid_param(*s, s->write_row.data());
    if (n->must_rebind && bind_node(*s, *n, false) < 0)
        return -1;
    odbc_close_cursor(n->slot);
    if (odbc_execute(n->slot, 1) < 0)
        return -1;
    int got = 0;
    if (odbc_fetch(n->slot, 1, &got) < 0 || got == 0) {
        odbc_close_cursor(n->slot);
        if (iserrno == 110 || got == 0)
            iserrno = 111;
        return -1;
    }
    make_current(*s, s->reread_row.data(), s->current_rowid, record);
    s->flags |= rsf::reread_cursor | (lock ? rsf::reread_locked : 0);
    return 0;
}

namespace {

// The current row read again with lock, inside the method's own
// transaction when the program has none. A lock that cannot be had (107)
// leaves no transaction begun for it: the program's later changes would
// otherwise stay uncommitted, holding their locks, until some release.
int lock_row(int handle, uint8_t* record)
{
    bool began = rdbms().transaction == 0;
    if (begin_implicit() < 0)
        return -1;
    if (reread_by_rowid(handle, true, record) < 0) {
        int e = iserrno;
        if (began)
            commit_implicit_if_unheld();
        iserrno = e;
        return -1;
    }
    rdbms_slot(handle)->flags |= rsf::row_locked;
    return 0;
}


int read_row(table_slot* s, int handle, uint32_t flags, int keyno, uint8_t* record)
{
    uint32_t dir = flags & (amf::next | amf::previous);
    int rc;
    if ((flags & amf::current) && !dir && !(flags & (amf::first | amf::last))) {
        if (!(s->flags & rsf::current)) {
            iserrno = 112;
            return -1;
        }
        bool lock = (flags & amf::lock) && !(s->flags & rsf::exclusive);
        return lock ? lock_row(handle, record) : reread_by_rowid(handle, false, record);
    }
    if (dir) {
        bool backwards = dir == amf::previous;
        bool started_back = s->flags & rsf::backwards;
        if (s->cursor && keyno != s->key) {
            iserrno = 10000;
            return -1;
        }
        if (!s->cursor || backwards != started_back || (s->flags & rsf::unverified)) {
            bool unverified = s->flags & rsf::unverified;
            s->flags &= ~rsf::unverified;
            if (s->flags & rsf::current) {
                rc = rdbms_start(handle, (backwards ? amf::before | amf::previous : amf::after) |
                                             (flags & amf::exact_parts), keyno, s->current.data(), false, false);
            } else
                rc = rdbms_start(handle, (backwards ? amf::last : amf::first) | (flags & amf::exact_parts), keyno,
                                 record, false, false);
            if (rc < 0) {
                // An open without the probe learns here that the table is not there.
                if (unverified && (iserrno == 2 || iserrno == 13))
                    s->flags |= rsf::missing;
                return -1;
            }
        }
        rc = next_row(*s, record);
        if (rc < 0 && iserrno == 111)
            iserrno = 110;
    } else if (flags & (amf::first | amf::last)) {
        if (rdbms_start(handle, flags & (amf::first | amf::last | amf::exact_parts), keyno, record, false, false) < 0)
            return -1;
        rc = next_row(*s, record);
    } else {
        std::memcpy(s->wanted.data(), record, size_t(s->reclen));
        if (rdbms_start(handle, flags & amf::exact_parts, keyno, record, true, false) < 0)
            return -1;
        rc = next_row(*s, record);
        if (rc < 0 && iserrno == 110)
            iserrno = 111;
        if (rc == 0 && !row_matches_key(s->layout, keyno, 0, record, s->wanted.data())) {
            // Not the key: the row stays the next one to deliver, so that a
            // read on from here (a LOOKUP of a partial key) starts with the
            // first row after the key, as in the other methods.
            undeliver(*s);
            std::memcpy(record, s->wanted.data(), size_t(s->reclen));
            s->flags &= ~rsf::current;
            iserrno = 111;
            rc = -1;
        }
    }
    if (rc < 0)
        return -1;
    if ((flags & amf::lock) && !(s->flags & rsf::exclusive) && !(s->flags & rsf::no_rowid))
        return lock_row(handle, record);
    return 0;
}

}  // namespace

int rdbms_read(int handle, uint32_t flags, int keyno, uint8_t* record)
{
    table_slot* s = used_table_slot(handle);
    if (!s)
        return -1;
    s->out_of_range = false;
    if (read_row(s, handle, flags, keyno, record) < 0)
        return -1;
    // A row with a value the record cannot hold is current, so that the
    // next read goes on after it, but the read fails: the record does not
    // hold the row.
    if (s->out_of_range) {
        iserrno = ise::value_out_of_range;
        return -1;
    }
    return 0;
}

int rdbms_release(int handle)
{
    table_slot* s = used_table_slot(handle);
    if (!s)
        return -1;
    if (!(s->flags & rsf::row_locked))
        return -1;
    for (auto& n : s->nodes)
        if (n->purpose == stp::reread && (n->flags & rsf::reread_locked))
            odbc_close_cursor(n->slot);
    s->flags &= ~(rsf::row_locked | rsf::reread_locked | rsf::reread_cursor);
    return commit_implicit_if_unheld();
}

}  // namespace quo
