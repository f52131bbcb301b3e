/*
 * Keeps application locks as rows of one shared table, reached through a definition and a handle
 * that live in a single process-wide state. Taking a lock opens the table on first use, puts the
 * row's identity into the object's lock record and writes that record, so a failed write means the
 * lock was not had. The newest identity stays in the record itself and earlier ones move to a list
 * beside it. Releasing walks both, deletes the matching rows and leaves the record ready for
 * reuse.
 */
#include "data/access/rdbms_applock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/bytes.h"
#include "base/fatal.h"
#include "base/login.h"
#include "base/paths.h"
#include "base/values/storage.h"
#include "data/access/am.h"
#include "data/access/filedef.h"
#include "data/access/odbc.h"
#include "platform/clock.h"

namespace quo {

namespace {

// The definition is built once and outlives a close; a handle of -1 means the table is not open.
struct app_lock_table {
    uint8_t* definition = nullptr;
    std::string file_name;
    int handle = -1;
};
app_lock_table& alt()
{
    static app_lock_table t;
    return t;
}

// Fills the field with blanks first, so shorter text is blank-padded and longer text is cut at
// len; no NUL is stored.
void put_text(uint8_t* rec, int at, int len, const std::string& text)
{
    std::memset(rec + at, ' ', size_t(len));
    std::memcpy(rec + at, text.data(), std::min<size_t>(text.size(), size_t(len)));
}

bool define_table()
{
    auto& t = alt();
    if (t.definition)
        return true;
    static table_obj_desc object{"app_lock", 'I', '0', 0};
    // The order and lengths must add up to the offsets in app_lock_field: 32 + 32 + 16 + 30 puts
    // the time at 110, and its four bytes put the key at 114.
    static table_field_desc fields[] = {
        {"app_data_area", app_lock_field::data_area_len, 'A', 1, 0, 0},
        {"app_table", app_lock_field::table_len, 'A', 1, 0, 0},
        {"app_rowid", app_lock_field::rowid_len, 'A', 1, 0, 0},
        {"app_user", app_lock_field::user_len, 'A', 1, 0, 0},
        {"app_time", 0x2100, 'J', 1, 0, 0},
        {"app_key", app_lock_field::key_len, 'A', 1, 0, 0},
    };
    static table_key_desc key{{{"app_data_area", 0}, {"app_table", 0}, {"app_rowid", 0}}, 0};
    char path[260];
    expand_path("$QUOLAN/sysinfo/applock0", path, sizeof path);
    t.file_name = path;
    t.definition = define_file(t.file_name.c_str(), &object, fields, 6, &key, 1);
    return t.definition != nullptr;
}

// One call on the table through its definition, on its handle (-1 while
// it is not open).
int io(int op, uint32_t flags, void* buffer, int keyno = 0)
{
    auto& t = alt();
    return file_io(op, flags, t.handle, buffer, 0, nullptr, keyno, t.definition);
}

// Sixteen '0' characters, not zero bytes, mark a record that holds no current lock.
bool is_zero_rowid(const uint8_t* rec)
{
    for (int i = 0; i < app_lock_field::rowid_len; ++i)
        if (rec[app_lock_field::rowid + i] != '0')
            return false;
    return true;
}

void zero_rowid(uint8_t* rec) { std::memset(rec + app_lock_field::rowid, '0', app_lock_field::rowid_len); }

// The last and the one-before-last components of a file name.
void split_file_name(const char* file_name, std::string& area, std::string& table)
{
    // "/data/sales/orders" gives area "sales" and table "orders"; a bare "orders" leaves the area
    // empty, and a null name leaves both empty.
    std::string s = file_name ? file_name : "";
    size_t last = s.find_last_of("/\\");
    table = last == std::string::npos ? s : s.substr(last + 1);
    std::string dir = last == std::string::npos ? "" : s.substr(0, last);
    size_t before = dir.find_last_of("/\\");
    area = before == std::string::npos ? dir : dir.substr(before + 1);
}

}  // namespace

int app_lock_handle() { return alt().handle; }

void open_app_lock()
{
    auto& t = alt();
    if (t.handle >= 0)
        return;
    if (odbc().kind != dbk::db2)
        misc_error("Internal error in open_app_lock (illegal call)");
    if (!define_table())
        misc_error("Internal error defining Application Lock table");
    int h = io(am_open, 0, t.file_name.data());
    // Creation is tried only after error 2, so any other failure to open ends in an error and not
    // in a new table.
    if (h < 0 && iserrno == 2) {
        h = io(am_open, amf::create, t.file_name.data());
        if (h < 0)
            misc_error("Error %d creating Application Lock table %s", iserrno, t.file_name.c_str());
    } else if (h < 0)
        misc_error("Error %d opening the Application Lock table %s", iserrno, t.file_name.c_str());
    t.handle = h;
}

// Release the locks before closing: app_unlock_all returns at once when the handle is -1, leaving
// the rows in the table.
void close_app_lock()
{
    auto& t = alt();
    if (t.handle >= 0)
        io(am_close, 0, nullptr);
    t.handle = -1;
}

int app_lock_row(const char* file_name, app_lock_state& st, const uint8_t* pos8, const char* key_text)
{
    open_app_lock();
    uint8_t* rec = st.record.data();
    // Area, table and user are filled in once per object; later calls change just the row
    // identity, time and key text.
    if (!st.made) {
        std::string area, table;
        split_file_name(file_name, area, table);
        std::memset(rec, ' ', st.record.size());
        zero_rowid(rec);
        put_text(rec, app_lock_field::user, app_lock_field::user_len, get_login_name());
        put_text(rec, app_lock_field::table, app_lock_field::table_len, table);
        put_text(rec, app_lock_field::data_area, app_lock_field::data_area_len, area);
        st.made = true;
    }
    // Eight bytes become 16 hex digits plus a NUL; each pair overwrites the NUL of the one before,
    // so bytes 00 1A start the text as "001A".
    char text[17];
    for (int i = 0; i < 8; ++i)
        std::snprintf(text + 2 * i, 3, "%02X", pos8[i]);
    std::string lock(text, 16);
    if (std::memcmp(rec + app_lock_field::rowid, text, 16) == 0)
        return 0;
    for (const auto& held : st.held)
        if (held == lock)
            return 0;
    // The current identity must be saved before it is overwritten. With A held and B requested, A
    // moves to the list; if writing B fails, the record is zeroed and A is still listed for
    // release.
    if (!is_zero_rowid(rec))
        st.held.emplace_back(reinterpret_cast<const char*>(rec + app_lock_field::rowid), 16);
    std::memcpy(rec + app_lock_field::rowid, text, 16);
    put_be32(rec + app_lock_field::time, int32_t(platform::current_time()));
    put_text(rec, app_lock_field::key, app_lock_field::key_len, key_text ? key_text : "");
    if (io(am_write, 0, rec) < 0) {
        // Another session holds the row: nothing was taken.
        zero_rowid(rec);
        iserrno = 107;
        return -1;
    }
    return 0;
}

void app_unlock_all(const char* file_name, app_lock_state& st)
{
    if (!st.made || alt().handle < 0)
        return;
    std::vector<std::string> rows = st.held;
    if (!is_zero_rowid(st.record.data()))
        rows.emplace_back(reinterpret_cast<const char*>(st.record.data() + app_lock_field::rowid), 16);
    // Works on a copy, since each read fills the buffer it is given; area and table stay in place
    // as the leading parts of the key.
    std::array<uint8_t, app_lock_field::record_size> rec = st.record;
    for (const auto& id : rows) {
        std::memcpy(rec.data() + app_lock_field::rowid, id.data(), 16);
        // Looks the row up by the unique key and deletes it only if the locking read succeeded; a
        // row that can't be read is passed over.
        if (io(am_read, amf::lock, rec.data(), 1) == 0)
            io(am_delete, 0, rec.data());
    }
    io(am_release, 0, nullptr);
    st.held.clear();
    zero_rowid(st.record.data());
}

}  // namespace quo
