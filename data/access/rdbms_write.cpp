// Inserts (one at a time, or buffered and sent as parameter arrays),
// updates and deletes by row identity.
#include <algorithm>
#include <cstring>

#include "base/optable/access.h"
#include "base/optable/records.h"
#include "data/access/am_support.h"
#include "data/access/odbc.h"
#include "data/access/plainfile.h"
#include "data/access/rdbms_io.h"
#include "data/access/sql_dialect.h"

namespace quo {

namespace {

// The prepared statement of a write purpose, made on first use: its
// parameters are every column (and for an update the row identity after
// them), or the row identity alone for a delete, bound row-wise to base.
stmt_node* write_statement(table_slot& s, int16_t purpose, uint8_t* base)
{
    for (auto& n : s.nodes)
        if (n->purpose == purpose) {
            n->stamp = ++rdbms().stamp;
            if (n->must_rebind || n->bound != base)
                break;
            return n.get();
        }
    const sql_dialect& d = dialect();
    stmt_node* node = nullptr;
    for (auto& n : s.nodes)
        if (n->purpose == purpose)
            node = n.get();
    if (!node) {
        int slot = table_statement_slot(0);
        if (slot < 0)
            return nullptr;
        int built = purpose == stp::insert ? build_insert(d, s.layout, s.table)
                  : purpose == stp::update ? build_update(d, s.layout, s.table)
                                           : build_delete(d, s.table);
        if (built < 0 ||
            (purpose == stp::insert ? odbc_prepare_insert(slot, sql_text()) : odbc_prepare(slot, sql_text())) < 0) {
            int e = iserrno ? iserrno : 116;
            free_stmt_slot(slot, true);
            iserrno = e;
            return nullptr;
        }
        auto n = std::make_unique<stmt_node>();
        n->purpose = purpose;
        n->slot = slot;
        n->stamp = ++rdbms().stamp;
        node = n.get();
        s.nodes.insert(s.nodes.begin(), std::move(n));
    }
    std::vector<odbc_column> params;
    if (purpose != stp::remove)
        for (const auto& c : s.layout.columns)
            if (!c.shadow || d.shadow_desc)
                params.push_back(param_of(c));
    if (purpose != stp::insert)
        params.push_back(rowid_param(s.layout));
    if (odbc_bind(node->slot, params.data(), int(params.size()), base, int(s.layout.row_width), nullptr, 0, nullptr,
                  0) < 0) {
        int e = iserrno;
        free_node(s, node);
        iserrno = e;
        return nullptr;
    }
    node->must_rebind = false;
    node->bound = base;
    return node;
}

// Rows of a failed array sent one at a time; each row that fails is
// recorded with its error.
int execute_rows_one_by_one(table_slot& s, stmt_node& n, const std::vector<int>& rows, int& first_error)
{
    int failed = 0;
    for (int i : rows) {
        std::memcpy(s.write_row.data(), s.insert_rows.data() + size_t(i) * s.layout.row_width, s.layout.row_width);
        if (!write_statement(s, stp::insert, s.write_row.data()))
            return -1;
        if (odbc_execute(n.slot, 0) < 0) {
            s.insert_failures.push_back({s.inserted + i, iserrno});
            if (!first_error)
                first_error = iserrno;
            ++failed;
        }
    }
    return failed;
}

}  // namespace

int flush_inserts(int handle)
{
    table_slot* s = used_table_slot(handle);
    if (!s)
        return -1;
    int rows = s->buffered;
    if (rows == 0)
        return 0;
    stmt_node* n = write_statement(*s, stp::insert, s->insert_rows.data());
    if (!n)
        return -1;
    int first_error = 0;
    // Outside a transaction every row of an array would be committed on
    // its own: the rows of one buffer go in one transaction of the
    // method's. The program's own transactions are left to the program.
    const bool grouped = rdbms().transaction == 0 && !odbc_in_transaction() && odbc_begin() == 0;
    bool failed = odbc_execute_array(n->slot, rows) < 0;
    std::vector<int> again;
    if (grouped && (failed || odbc_commit() < 0)) {
        // Nothing of the buffer stays: every row is sent again alone and
        // committed alone, so that each failure is its own row's.
        odbc_rollback();
        failed = true;
        for (int i = 0; i < rows; ++i)
            again.push_back(i);
    } else if (failed) {
        // Drivers differ after a failed row: PostgreSQL's undoes the whole
        // array and marks every row failed; SQLite's stops at the failing
        // row, marks nothing and counts the rows done before it. Every row
        // not known to be done is sent again alone, and each that fails is
        // recorded.
        const stmt_slot& st = odbc().slots[n->slot];
        bool marked = false;
        for (int i = 0; i < rows && st.param_status; ++i)
            marked = marked || st.param_status[i] != SQL_PARAM_UNUSED;
        for (int i = 0; i < rows; ++i) {
            bool done = marked ? (st.param_status[i] == SQL_PARAM_SUCCESS ||
                                  st.param_status[i] == SQL_PARAM_SUCCESS_WITH_INFO)
                               : i < int(st.params_processed);
            if (!done)
                again.push_back(i);
        }
    }
    if (failed && execute_rows_one_by_one(*s, *n, again, first_error) < 0)
        return -1;
    s->inserted += rows;
    s->buffered = 0;
    for (int i = 0; i < rows; ++i)
        count_change(0);
    if (first_error) {
        iserrno = first_error;
        return -1;
    }
    return 0;
}

int rdbms_insert(int handle, const uint8_t* record)
{
    table_slot* s = used_table_slot(handle);
    if (!s)
        return -1;
    const sql_dialect& d = dialect();
    if (ensure_key_indexes(*s) < 0)
        return -1;
    std::memset(&global_pos, 0, sizeof global_pos);
    s->flags &= ~rsf::untouched;
    if (s->flags & rsf::buffered_inserts) {
        size_t need = size_t(s->fetch_size) * s->layout.row_width;
        if (s->insert_rows.size() < need)
            s->insert_rows.assign(need, 0);
        record_to_row(d, s->layout, record, s->insert_rows.data() + size_t(s->buffered) * s->layout.row_width);
        if (++s->buffered >= s->fetch_size)
            return flush_inserts(handle);
        return 0;
    }
    stmt_node* n = write_statement(*s, stp::insert, s->write_row.data());
    if (!n)
        return -1;
    record_to_row(d, s->layout, record, s->write_row.data());
    if (odbc_execute(n->slot, 0) < 0)
        return -1;
    ++s->inserted;
    count_change(0);
    return 0;
}

int rdbms_update(int handle, uint32_t flags, const uint8_t* record, const uint8_t* def, intptr_t list)
{
    table_slot* s = current_row_slot(handle);
    if (!s)
        return -1;
    if (ensure_key_indexes(*s) < 0)
        return -1;
    const uint8_t* source = record;
    std::vector<uint8_t> merged;
    if (list) {
        // Only the listed fields come from the record; the others keep the
        // values the row was read with.
        if (def) {
            const uint8_t* img = definition_image(def);
            for (auto node = uint32_t(list); node; node = u24_at(img + node, field_list_entry::next)) {
                if (!object_field_link(img, def, u24_at(img + node, field_list_entry::field))) {
                    iserrno = 10007;
                    return -1;
                }
            }
        }
        merged = s->current;
        merge_changed_fields(merged.data(), record, def, list);
        source = merged.data();
    }
    stmt_node* n = write_statement(*s, stp::update, s->write_row.data());
    if (!n)
        return -1;
    record_to_row(dialect(), s->layout, source, s->write_row.data());
    set_rowid_param(*s, s->write_row.data());
    if (odbc_execute(n->slot, 0) < 0)
        return -1;
    // A row that is no longer there was not updated: the change would be
    // lost if this were reported as success.
    if (odbc_row_count(n->slot) == 0) {
        iserrno = 111;
        return -1;
    }
    std::memcpy(s->current.data(), source, size_t(s->reclen));
    put_rowid_position(s->current_rowid);
    s->flags &= ~rsf::untouched;
    count_change(flags);
    return 0;
}

int rdbms_delete(int handle)
{
    table_slot* s = current_row_slot(handle);
    if (!s)
        return -1;
    stmt_node* n = write_statement(*s, stp::remove, s->write_row.data());
    if (!n)
        return -1;
    set_rowid_param(*s, s->write_row.data());
    s->flags &= ~rsf::current;
    if (odbc_execute(n->slot, 0) < 0)
        return -1;
    if (odbc_row_count(n->slot) == 0) {
        iserrno = 111;
        return -1;
    }
    s->flags &= ~rsf::untouched;
    count_change(0);
    if (s->flags & rsf::row_locked)
        rdbms_release(handle);
    return 0;
}

}  // namespace quo
