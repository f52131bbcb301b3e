/*
 * Keeps indexed files as SQLite databases, attached under the names f0, f1 and so on to one
 * in-memory connection, so that a transaction covers every attached file. A record is a row with
 * its bytes and one column for each key, encoded so that plain byte comparison gives the key
 * order. An open file is a handle into files_ that holds a place, from which sequential reads go
 * on, and a current record, which rewrite and remove act on. Reads that find a row end in
 * load_row, which sets both. Failures return -1 and leave their number in error_.
 */
#include "remote/server/isam_store.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>

namespace quo::testing {

namespace {

// Where reads go on from: before every record, after every record, or at a
// key value and a row (ids below and above every row stand for "before the
// first of that key" and "after the last of it").
enum class place { before_all, at, after_all };

// One prepared statement, finalised with its owner.
struct statement {
    // It stays null when preparing fails; step then reports SQLITE_ERROR, so callers need to check
    // nothing but the result of step.
    sqlite3_stmt* s = nullptr;
    statement(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr); }
    ~statement() { sqlite3_finalize(s); }
    // A copy would finalise the same statement a second time.
    statement(const statement&) = delete;
    statement& operator=(const statement&) = delete;
    void bind(int n, const std::vector<uint8_t>& v)
    {
        sqlite3_bind_blob(s, n, v.empty() ? "" : reinterpret_cast<const char*>(v.data()), int(v.size()),
                          SQLITE_TRANSIENT);
    }
    void bind(int n, int64_t v) { sqlite3_bind_int64(s, n, v); }
    void bind(int n, const std::string& v) { sqlite3_bind_text(s, n, v.c_str(), -1, SQLITE_TRANSIENT); }
    int step() { return s ? sqlite3_step(s) : SQLITE_ERROR; }
    int64_t integer(int col) { return sqlite3_column_int64(s, col); }
    std::vector<uint8_t> blob(int col)
    {
        const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(s, col));
        return std::vector<uint8_t>(p, p + sqlite3_column_bytes(s, col));
    }
};

// A number that orders by memcmp: the sign bit turned for positives, every
// bit for negatives.
void put_number(double v, std::vector<uint8_t>& out)
{
    // Negative zero compares equal to zero but has its sign bit set, so both are brought to the
    // same bytes.
    if (v == 0)
        v = 0;
    uint64_t bits = std::bit_cast<uint64_t>(v);
    // In their first two bytes, -1 turns from BFF0 into 400F, 0 from 0000 into 8000 and 1 from
    // 3FF0 into BFF0, so they sort as -1, 0, 1. Inverting every bit also puts the larger negatives
    // first.
    bits = (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
    // The highest byte goes first, since a byte comparison decides at the first difference.
    for (int i = 7; i >= 0; --i)
        out.push_back(uint8_t(bits >> (8 * i)));
}

// One key part's bytes as they sort: texts as they are, big-endian integers
// with the sign bit turned, floating numbers (native) through put_number;
// a descending part inverted.
void put_part(const key_part& p, const uint8_t* value, std::vector<uint8_t>& out)
{
    // Remembers where this part begins, so that the sign and the inversion below leave the parts
    // before it alone.
    size_t at = out.size();
    switch (p.type & 0x7F) {
    case kpt::int16:
    case kpt::int32:
        out.insert(out.end(), value, value + p.length);
        // As two bytes, -1 turns from FF FF into 7F FF and 1 from 00 01 into 80 01, so negatives
        // sort first.
        out[at] ^= 0x80;
        break;
    case kpt::dbl: {
        double d;
        // Copied because the value may lie at any offset of a record and need not be aligned for a
        // double.
        std::memcpy(&d, value, sizeof d);
        put_number(d, out);
        break;
    }
    case kpt::flt: {
        float f;
        std::memcpy(&f, value, sizeof f);
        // Widened to a double, a float keeps its exact value and so its order; the part takes
        // eight bytes in the sort key.
        put_number(f, out);
        break;
    }
    default: out.insert(out.end(), value, value + p.length); break;
    }
    // Inverted bytes sort the other way round: 80 01 and 80 02 become 7F FE and 7F FD, so 2 comes
    // before 1.
    if (p.type & kpt::descending)
        for (size_t i = at; i < out.size(); ++i)
            out[i] = uint8_t(~out[i]);
}

}  // namespace

// The state of one handle; two handles on the same path share the rows but not their place. at_key
// and at_id count only while where is place::at. The place and the current record are separate:
// after a remove there is no current record, yet reading still goes on from its place.
struct isam_store::file {
    std::string name, table;
    int reclen = 0;
    std::vector<key_desc> keys;
    place where = place::before_all;
    int keyno = 0;                 // the key the place is on
    std::vector<uint8_t> at_key;
    int64_t at_id = 0;
    bool has_current = false;
    int64_t current = 0;
    std::vector<uint8_t> record;   // the current record
};

isam_store::isam_store()
{
    sqlite3_open(":memory:", &db_);
    // With no waiting time, a lock held by another connection is reported at once, as 107 in run.
    sqlite3_busy_timeout(db_, 0);
}

isam_store::~isam_store()
{
    // An unfinished transaction is given up, so closing the store never keeps uncommitted writes.
    if (transaction_)
        run("rollback");
    for (file* f : files_)
        delete f;
    sqlite3_close(db_);
}

// Returns -1 in every case, so that a method can set the error and leave in one statement.
int isam_store::fail(int error)
{
    error_ = error;
    return -1;
}

int isam_store::run(const std::string& sql)
{
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        return 0;
    return fail(rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? 107 : 105);
}

// The file of an operation; the error is cleared for it.
isam_store::file* isam_store::file_at(int n)
{
    error_ = 0;
    // The slot of a closed file is null, so its number gives 101 just as one out of range does.
    if (n < 0 || n >= int(files_.size()) || !files_[size_t(n)]) {
        error_ = 101;
        return nullptr;
    }
    return files_[size_t(n)];
}

// The schema a file is attached as ("" when it is not and attach is not
// asked, or attaching failed).
std::string isam_store::schema_of(const std::string& path, bool attach)
{
    // The position in attached_ is the number in the schema's name, so entries must stay in place
    // once added. Closing a handle leaves its file attached, and a later open of the same path
    // finds it here.
    for (size_t i = 0; i < attached_.size(); ++i)
        if (attached_[i] == path)
            return "f" + std::to_string(i);
    if (!attach)
        return "";
    std::string schema = "f" + std::to_string(attached_.size());
    // The path can be bound as a parameter, but a schema name is an identifier and has to be part
    // of the text.
    statement q(db_, "attach database ?1 as " + schema);
    q.bind(1, path);
    if (q.step() != SQLITE_DONE) {
        fail(transaction_ ? 107 : 2);
        return "";
    }
    attached_.push_back(path);
    // A file server keeps its writes in the system's cache as a file's
    // writes are kept: no wait for the disk at every statement.
    run("pragma " + schema + ".synchronous = off");
    run("pragma " + schema + ".journal_mode = memory");
    return schema;
}

int isam_store::open(const std::string& path, int reclen, const std::vector<key_desc>& keys, bool create)
{
    error_ = 0;
    struct stat st;
    // Checked before attaching, because SQLite would create a missing file when attaching it.
    if (!create && ::stat(path.c_str(), &st) != 0)
        return fail(2);
    std::string schema = schema_of(path, true);
    if (schema.empty())
        return -1;
    std::string table = schema + ".rows";
    if (create) {
        // Dropping the tables empties a file that may already be attached, without taking it away
        // from the connection.
        if (run("drop table if exists " + table) < 0 || run("drop table if exists " + schema + ".info") < 0 ||
            run("create table " + schema + ".info (reclen integer, keys integer)") < 0)
            return -1;
        statement put(db_, "insert into " + schema + ".info values (?1, ?2)");
        put.bind(1, int64_t(reclen));
        put.bind(2, int64_t(keys.size()));
        if (put.step() != SQLITE_DONE)
            return fail(107);
        // With autoincrement the ids start at 1 and are not used again after a delete, so a
        // remembered id cannot come to mean another record, and 0 is free to mean no row.
        std::string sql = "create table " + table + " (id integer primary key autoincrement, rec blob";
        for (size_t k = 1; k <= keys.size(); ++k)
            sql += ", k" + std::to_string(k) + " blob";
        if (run(sql + ")") < 0)
            return -1;
        // The id in each index matches the order in which step_from reads, so records with equal
        // keys follow each other by id. The indexes do not enforce uniqueness; unique_clash does.
        for (size_t k = 1; k <= keys.size(); ++k)
            if (run("create index " + schema + ".rows_" + std::to_string(k) + " on rows (k" + std::to_string(k) +
                    ", id)") < 0)
                return -1;
    } else {
        statement q(db_, "select reclen, keys from " + schema + ".info");
        if (q.step() != SQLITE_ROW)
            return fail(2);
        // The record length must match exactly, but the caller may name fewer keys than the file
        // was created with: a file made with three opens with two, not with four.
        if (q.integer(0) != reclen || q.integer(1) < int64_t(keys.size()))
            return fail(105);
    }
    auto* f = new file;
    f->name = path;
    f->table = table;
    f->reclen = reclen;
    f->keys = keys;
    // Reading starts on the first key; 0 stands for the order of the row ids, for files without
    // keys.
    f->keyno = keys.empty() ? 0 : 1;
    files_.push_back(f);
    return int(files_.size()) - 1;
}

void isam_store::close(int n)
{
    if (file_at(n)) {
        delete files_[size_t(n)];
        // The slot is kept, as removing it would shift the numbers of the handles after it.
        files_[size_t(n)] = nullptr;
    }
}

std::vector<uint8_t> isam_store::sort_key(const file& f, int keyno, const uint8_t* record) const
{
    std::vector<uint8_t> out;
    if (keyno < 1 || keyno > int(f.keys.size()))
        return out;
    const key_desc& k = f.keys[size_t(keyno - 1)];
    // Here the parts are taken from their offsets in a whole record. A key number out of range, 0
    // included, gives an empty key.
    for (int i = 0; i < k.nparts; ++i)
        put_part(k.parts[i], record + k.parts[i].start, out);
    return out;
}

std::vector<uint8_t> isam_store::sort_key_of_value(const file& f, int keyno, const uint8_t* value) const
{
    std::vector<uint8_t> out;
    if (keyno < 1 || keyno > int(f.keys.size()))
        return out;
    const key_desc& k = f.keys[size_t(keyno - 1)];
    for (int i = 0; i < k.nparts; ++i) {
        put_part(k.parts[i], value, out);
        // A key value holds its parts one after the other, so their offsets in the record do not
        // count: parts of 2 and 4 bytes at record offsets 0 and 10 are read at 0 and 2.
        value += k.parts[i].length;
    }
    return out;
}

// Makes the row current and puts the place on it. The place is worked out for f.keyno, so a caller
// that changes the key must set that first. When the row is gone, the result is 111 and the handle
// stays as it was.
int isam_store::load_row(file& f, int64_t id, uint8_t* record)
{
    statement q(db_, "select rec from " + f.table + " where id = ?1");
    q.bind(1, id);
    if (q.step() != SQLITE_ROW)
        return fail(111);
    f.record = q.blob(0);
    // Ensures the full record length, which the copy below and later merges rely on.
    f.record.resize(size_t(f.reclen));
    f.has_current = true;
    f.current = id;
    f.where = place::at;
    f.at_id = id;
    f.at_key = sort_key(f, f.keyno, f.record.data());
    if (record)
        std::memcpy(record, f.record.data(), size_t(f.reclen));
    return 0;
}

int isam_store::step_from(file& f, int keyno, bool forward, uint8_t* record)
{
    // A read on another key than the place's goes on from the current record.
    if (keyno != f.keyno) {
        // With a current record the place moves to that record's position on the new key. Without
        // one, for instance after start, it falls back to the beginning, so a read after start has
        // to name the same key.
        f.keyno = keyno;
        if (f.has_current && f.where == place::at)
            f.at_key = sort_key(f, keyno, f.record.data());
        else
            f.where = place::before_all;
    }
    if ((forward && f.where == place::after_all) || (!forward && f.where == place::before_all))
        return fail(110);
    std::string col = keyno > 0 ? "k" + std::to_string(keyno) : "";
    std::string order = keyno > 0 ? col + (forward ? ", id" : " desc, id desc") : (forward ? "id" : "id desc");
    std::string where;
    // The id breaks ties between equal keys. With rows of key 5 at ids 1 and 3 and key 7 at id 2,
    // going forward from key 5, id 1 gives id 3 and then id 2. Comparing the key alone would skip
    // id 3.
    if (f.where == place::at) {
        const char* op = forward ? ">" : "<";
        where = keyno > 0 ? " where " + col + " " + op + " ?1 or (" + col + " = ?1 and id " + op + " ?2)"
                          : std::string(" where id ") + op + " ?2";
    }
    statement q(db_, "select id from " + f.table + where + " order by " + order + " limit 1");
    if (f.where == place::at) {
        if (keyno > 0)
            q.bind(1, f.at_key);
        // Without a key the statement mentions just ?2, which keeps its number, so the same bind
        // serves both forms.
        q.bind(2, f.at_id);
    }
    int rc = q.step();
    if (rc != SQLITE_ROW) {
        f.has_current = false;
        // The place moves past the end, so another read in this direction fails with 110 at once,
        // while one the other way begins with the record at that end.
        f.where = forward ? place::after_all : place::before_all;
        return fail(rc == SQLITE_DONE ? 110 : 107);
    }
    return load_row(f, q.integer(0), record);
}

int isam_store::start(int n, uint32_t flags, int keyno, const uint8_t* key_value)
{
    file* f = file_at(n);
    if (!f)
        return -1;
    f->keyno = keyno;
    // Positioning reads nothing, so rewrite, remove and reread give 112 until a read has found a
    // record.
    f->has_current = false;
    if (flags & amf::first)
        f->where = place::before_all;
    else if (flags & (amf::last | amf::previous))
        f->where = place::after_all;
    else if (keyno <= 0 || !key_value)
        f->where = place::before_all;
    else {
        f->where = place::at;
        f->at_key = sort_key_of_value(*f, keyno, key_value);
        // The lowest id lets a forward read begin with the first record of this key; the highest
        // skips every record equal to it. If the key is not there, both lead to the next greater
        // one.
        f->at_id = (flags & amf::after) ? INT64_MAX : INT64_MIN;
        // Here the key must exist, otherwise the result is 111; the other starts accept a value
        // that no record has.
        if (flags & amf::current) {
            statement q(db_, "select id from " + f->table + " where k" + std::to_string(keyno) + " = ?1 limit 1");
            q.bind(1, f->at_key);
            if (q.step() != SQLITE_ROW)
                return fail(111);
        }
    }
    return 0;
}

int isam_store::read(int n, uint32_t flags, int keyno, const uint8_t* key_value, uint8_t* record)
{
    file* f = file_at(n);
    if (!f)
        return -1;
    // The flags are tested in this order, so the first one that matches decides. First and last
    // set the key and the place themselves and then share step_from with next and previous.
    if (flags & amf::first) {
        f->keyno = keyno;
        f->where = place::before_all;
        return step_from(*f, keyno, true, record);
    }
    if (flags & amf::last) {
        f->keyno = keyno;
        f->where = place::after_all;
        return step_from(*f, keyno, false, record);
    }
    if (flags & amf::next)
        return step_from(*f, keyno, true, record);
    if (flags & amf::previous)
        return step_from(*f, keyno, false, record);
    if (flags & amf::current) {
        if (!f->has_current)
            return fail(112);
        // Fetched from the table again, so a change made through another handle is seen; reread
        // gives back the copy kept in memory.
        return load_row(*f, f->current, record);
    }
    // the record equal to the key value
    if (keyno <= 0 || !key_value)
        return fail(102);
    f->keyno = keyno;
    // Among equal keys the lowest id wins, and reading forward from there passes through the rest.
    statement q(db_, "select id from " + f->table + " where k" + std::to_string(keyno) + " = ?1 order by id limit 1");
    q.bind(1, sort_key_of_value(*f, keyno, key_value));
    if (q.step() != SQLITE_ROW) {
        f->has_current = false;
        return fail(111);
    }
    return load_row(*f, q.integer(0), record);
}

int isam_store::reread(int n, uint8_t* record)
{
    file* f = file_at(n);
    if (!f)
        return -1;
    if (!f->has_current)
        return fail(112);
    std::memcpy(record, f->record.data(), size_t(f->reclen));
    return 0;
}

// Tells whether another row already has one of the unique keys. self is the row to leave out: the
// current one for a rewrite, 0 for a new record. Callers ask before they change anything, so a
// clash leaves the table as it was.
bool isam_store::unique_clash(file& f, const uint8_t* record, int64_t self)
{
    for (size_t k = 1; k <= f.keys.size(); ++k) {
        if (f.keys[k - 1].flags & 1)
            continue;  // duplicates allowed
        statement q(db_, "select id from " + f.table + " where k" + std::to_string(k) + " = ?1 and id != ?2 limit 1");
        q.bind(1, sort_key(f, int(k), record));
        q.bind(2, self);
        if (q.step() == SQLITE_ROW)
            return true;
    }
    return false;
}

int isam_store::write(int n, const uint8_t* record)
{
    file* f = file_at(n);
    if (!f)
        return -1;
    if (unique_clash(*f, record, 0))
        return fail(100);
    std::string sql = "insert into " + f->table + " (rec";
    std::string values = ") values (?1";
    // Key k goes into parameter k + 1, after the record: two keys give (rec, k1, k2) values (?1,
    // ?2, ?3). The place for reading does not move.
    for (size_t k = 1; k <= f->keys.size(); ++k) {
        sql += ", k" + std::to_string(k);
        values += ", ?" + std::to_string(k + 1);
    }
    statement q(db_, sql + values + ")");
    q.bind(1, std::vector<uint8_t>(record, record + f->reclen));
    for (size_t k = 1; k <= f->keys.size(); ++k)
        q.bind(int(k + 1), sort_key(*f, int(k), record));
    int rc = q.step();
    if (rc != SQLITE_DONE)
        return fail(rc == SQLITE_BUSY ? 107 : 105);
    f->current = sqlite3_last_insert_rowid(db_);
    return 0;
}

int isam_store::rewrite(int n, const uint8_t* record, const std::vector<std::pair<int, int>>& listed)
{
    file* f = file_at(n);
    if (!f)
        return -1;
    if (!f->has_current)
        return fail(112);
    // Starts from the record as last read, so bytes outside the listed pairs of offset and length
    // keep their values; an empty list replaces the whole record.
    std::vector<uint8_t> merged = f->record;
    if (listed.empty())
        std::memcpy(merged.data(), record, size_t(f->reclen));
    for (auto [off, len] : listed)
        std::memcpy(merged.data() + off, record + off, size_t(len));
    if (unique_clash(*f, merged.data(), f->current))
        return fail(100);
    std::string sql = "update " + f->table + " set rec = ?1";
    for (size_t k = 1; k <= f->keys.size(); ++k)
        sql += ", k" + std::to_string(k) + " = ?" + std::to_string(k + 1);
    statement q(db_, sql + " where id = ?" + std::to_string(f->keys.size() + 2));
    q.bind(1, merged);
    for (size_t k = 1; k <= f->keys.size(); ++k)
        q.bind(int(k + 1), sort_key(*f, int(k), merged.data()));
    q.bind(int(f->keys.size() + 2), f->current);
    int rc = q.step();
    if (rc != SQLITE_DONE)
        return fail(rc == SQLITE_BUSY ? 107 : 105);
    // The place keeps the old key. If a rewrite changes the key from 5 to 9, reading forward on
    // that key goes on after 5 and can meet the same record again at 9.
    f->record = merged;
    return 0;
}

int isam_store::remove(int n)
{
    file* f = file_at(n);
    if (!f)
        return -1;
    if (!f->has_current)
        return fail(112);
    statement q(db_, "delete from " + f->table + " where id = ?1");
    q.bind(1, f->current);
    int rc = q.step();
    if (rc != SQLITE_DONE)
        return fail(rc == SQLITE_BUSY ? 107 : 105);
    f->has_current = false;  // reading on goes from where the record was
    return 0;
}

int isam_store::position(int n, int64_t& id)
{
    file* f = file_at(n);
    if (!f)
        return -1;
    if (!f->has_current)
        return fail(112);
    // This row id is what go_to and set_position take to come back to the record.
    id = f->current;
    return 0;
}

int isam_store::go_to(int n, int64_t id, uint8_t* record)
{
    file* f = file_at(n);
    // Loading the row also moves the place, so next and previous go on from it in the order of the
    // key last used.
    return f ? load_row(*f, id, record) : -1;
}

int isam_store::set_position(int n, int64_t id) { return go_to(n, id, nullptr); }

int isam_store::info(int n, int keyno, am_info_rec& info, key_desc& key)
{
    file* f = file_at(n);
    if (!f)
        return -1;
    // With a key number only key is filled, otherwise only info. The number of keys is that given
    // by this handle's open, which may be lower than the file's own.
    if (keyno > 0) {
        if (keyno > int(f->keys.size()))
            return fail(102);
        key = f->keys[size_t(keyno - 1)];
        return 0;
    }
    statement q(db_, "select count(*) from " + f->table);
    info = {int16_t(f->keys.size()), int16_t(f->reclen), 0, q.step() == SQLITE_ROW ? int32_t(q.integer(0)) : -1};
    return 0;
}

int isam_store::erase(const std::string& path)
{
    error_ = 0;
    std::string schema = schema_of(path, false);
    // A file that is not attached can simply be unlinked. An attached one is held open by the
    // connection, which would go on using it without a name.
    if (schema.empty())
        return ::unlink(path.c_str()) == 0 ? 0 : fail(errno);
    // attached: emptied of its tables, which is what a missing file is
    if (run("drop table if exists " + schema + ".rows") < 0 || run("drop table if exists " + schema + ".info") < 0)
        return -1;
    return 0;
}

int isam_store::exists(const std::string& path)
{
    error_ = 0;
    std::string schema = schema_of(path, false);
    if (schema.empty()) {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 ? 0 : fail(2);
    }
    // An attached file that was erased is still on disk, so the row that open writes into info
    // decides, not the file itself.
    statement q(db_, "select 1 from " + schema + ".info");
    return q.step() == SQLITE_ROW ? 0 : fail(2);
}

int isam_store::begin()
{
    error_ = 0;
    // Transactions do not nest: a second begin succeeds without effect, and the first commit or
    // rollback ends the whole.
    if (transaction_)
        return 0;
    // A plain begin takes no lock on the files yet, so a conflict with another connection shows up
    // as 107 at a later statement.
    if (run("begin") < 0)
        return -1;
    transaction_ = true;
    return 0;
}

int isam_store::end_transaction(const char* how)
{
    error_ = 0;
    // Ending without an open transaction counts as success.
    if (!transaction_)
        return 0;
    transaction_ = false;
    return run(how);
}

int isam_store::commit() { return end_transaction("commit"); }
int isam_store::rollback() { return end_transaction("rollback"); }

}  // namespace quo::testing
