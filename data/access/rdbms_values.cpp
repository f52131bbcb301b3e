// Column buffers: record fields to the values bound to statements and back.
// Integers go as 64-bit integers, other numbers as doubles; dates as DATE
// or TIMESTAMP structures; texts without their trailing blanks on the
// databases that do not pad them, so that "abc" and "abc  " are one key as
// on a padding server.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/bytes.h"
#include "base/dates.h"
#include "base/values/storage.h"
#include "data/access/odbc.h"
#include "data/access/rdbms_io.h"
#include "platform/charset.h"
#include "data/access/sql_dialect.h"

namespace quo {

namespace {

constexpr int64_t epoch_day = 25567;  // 1 January 1970 in days from 1 January 1900
constexpr int64_t day_seconds = 86400;

SQLLEN& indicator_at(uint8_t* row, const rdbms_column& c) { return *reinterpret_cast<SQLLEN*>(row + c.indicator); }

// A big-endian integer field of 2, 4, 6 or 8 bytes.
int64_t load_be_integer(const uint8_t* p, int size, bool is_signed)
{
    uint64_t v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | p[i];
    if (size < 8 && (is_signed || size == 6) && (p[0] & 0x80))
        v |= ~uint64_t(0) << (size * 8);
    return int64_t(v);
}

void store_be_integer(int64_t v, uint8_t* p, int size)
{
    for (int i = size - 1; i >= 0; --i) {
        p[i] = uint8_t(v & 0xFF);
        v >>= 8;
    }
}

// A text of 7-bit characters only: the same bytes in ISO-8859-1 and in
// UTF-8, so that it needs no conversion either way.
bool ascii_only(const uint8_t* p, size_t n)
{
    uint8_t any = 0;
    for (size_t i = 0; i < n; ++i)
        any |= p[i];
    return any < 0x80;
}

bool plain_integer(const rdbms_column& c)
{
    return (c.type_word & tw_integer) && type_decimals(c.type_word) == 0 &&
           (c.size == 2 || c.size == 4 || c.size == 6 || c.size == 8);
}

double field_number(const rdbms_column& c, const uint8_t* p)
{
    double v = 0;
    load_field_number(p, c.type_word, &v);
    return v;
}

void put_date(SQL_DATE_STRUCT& out, int64_t days)
{
    calendar_date cd = split_days(days);
    out.year = SQLSMALLINT(cd.year);
    out.month = SQLUSMALLINT(cd.month);
    out.day = SQLUSMALLINT(cd.day);
}

void put_timestamp(SQL_TIMESTAMP_STRUCT& out, int64_t days, int64_t secs)
{
    calendar_date cd = split_days(days);
    out.year = SQLSMALLINT(cd.year);
    out.month = SQLUSMALLINT(cd.month);
    out.day = SQLUSMALLINT(cd.day);
    out.hour = SQLUSMALLINT(secs / 3600);
    out.minute = SQLUSMALLINT(secs / 60 % 60);
    out.second = SQLUSMALLINT(secs % 60);
    out.fraction = 0;
}

// The field's bytes (record form) into the column buffer.
void column_from_field(const sql_dialect& d, const rdbms_column& c, const uint8_t* field, uint8_t* row)
{
    uint8_t* v = row + c.offset;
    SQLLEN& ind = indicator_at(row, c);
    if (!is_numeric_type(c.type_word)) {
        size_t n = 0;
        while (n < c.size && field[n])
            ++n;
        if (d.strip_trailing_blanks)
            while (n > 0 && field[n - 1] == ' ')
                --n;
        if (d.utf8_texts && !ascii_only(field, n)) {
            const std::string utf8 = platform::latin1_to_utf8(std::string_view(reinterpret_cast<const char*>(field), n));
            n = utf8.size();
            std::memcpy(v, utf8.data(), n);
        } else {
            std::memcpy(v, field, n);
        }
        v[n] = 0;
        // A shadow column's bytes are complemented after this, where a NUL
        // may appear: it keeps its length.
        ind = d.nts_texts && !c.shadow ? SQLLEN(SQL_NTS) : SQLLEN(n);
        return;
    }
    ind = 0;
    switch (c.c_type) {
    case SQL_C_TYPE_DATE: {
        SQL_DATE_STRUCT ds;
        put_date(ds, int64_t(field_number(c, field)));
        std::memcpy(v, &ds, sizeof ds);
        break;
    }
    case SQL_C_TYPE_TIMESTAMP: {
        SQL_TIMESTAMP_STRUCT ts;
        auto n = int64_t(field_number(c, field));
        if (c.kind == 'D')
            put_timestamp(ts, n, 0);
        else if (n >= day_seconds)
            put_timestamp(ts, epoch_day + n / day_seconds, n % day_seconds);
        else
            put_timestamp(ts, 0, std::max<int64_t>(n, 0));
        std::memcpy(v, &ts, sizeof ts);
        break;
    }
    case SQL_C_SBIGINT: {
        int64_t n = plain_integer(c) ? load_be_integer(field, c.size, (c.type_word & tw_signed) != 0)
                                     : int64_t(std::llround(field_number(c, field)));
        std::memcpy(v, &n, sizeof n);
        break;
    }
    default: {
        double n = field_number(c, field);
        std::memcpy(v, &n, sizeof n);
        break;
    }
    }
}

// A number of a column buffer negated where it stands.
template <typename Number>
void negate_in_place(uint8_t* v)
{
    Number n;
    std::memcpy(&n, v, sizeof n);
    n = -n;
    std::memcpy(v, &n, sizeof n);
}

// The order of a descending part held in a shadow column: numbers negated,
// dates and times complemented, text bytes complemented.
void invert_desc_column(const rdbms_column& c, uint8_t* row)
{
    uint8_t* v = row + c.offset;
    switch (c.c_type) {
    case SQL_C_CHAR:
        for (SQLLEN i = 0; i < indicator_at(row, c); ++i)
            v[i] = uint8_t(~v[i]);
        break;
    case SQL_C_SBIGINT:
        negate_in_place<int64_t>(v);
        break;
    case SQL_C_DOUBLE:
        negate_in_place<double>(v);
        break;
    case SQL_C_TYPE_DATE: {
        SQL_DATE_STRUCT ds;
        std::memcpy(&ds, v, sizeof ds);
        put_date(ds, 65535 - days_since_1900(ds.day, ds.month, ds.year));
        std::memcpy(v, &ds, sizeof ds);
        break;
    }
    case SQL_C_TYPE_TIMESTAMP: {
        SQL_TIMESTAMP_STRUCT ts;
        std::memcpy(&ts, v, sizeof ts);
        int64_t days = 65535 - days_since_1900(ts.day, ts.month, ts.year);
        int64_t secs = day_seconds - 1 - (ts.hour * 3600 + ts.minute * 60 + ts.second);
        put_timestamp(ts, days, secs);
        std::memcpy(v, &ts, sizeof ts);
        break;
    }
    }
}

}  // namespace

void column_from_record(const sql_dialect& d, const rdbms_column& c, const uint8_t* record, uint8_t* row)
{
    column_from_field(d, c, record + c.record_offset, row);
    if (c.shadow)
        invert_desc_column(c, row);
}

void column_extreme(const sql_dialect& d, const rdbms_column& c, bool high, uint8_t* row)
{
    if (!is_numeric_type(c.type_word)) {
        uint8_t* v = row + c.offset;
        SQLLEN& ind = indicator_at(row, c);
        if (!high) {
            // The lowest text: blanks where texts are padded, else empty.
            size_t n = d.low_text_char == ' ' ? c.size : 0;
            std::memset(v, ' ', n);
            v[n] = 0;
            ind = SQLLEN(n);
            return;
        }
        // The highest: the highest character, as many times as the column
        // holds characters, as the column's texts are bound.
        std::vector<uint8_t> field(c.size);
        const size_t n = put_highest_text(d, field.data(), c.size);
        std::memset(field.data() + n, 0, c.size - n);
        column_from_field(d, c, field.data(), row);
        return;
    }
    uint8_t field[64] = {};
    if (high)
        set_high_value(field, c.type_word, c.kind);
    else
        set_low_value(field, c.type_word);
    column_from_field(d, c, field, row);
    if (c.shadow)
        invert_desc_column(c, row);
}

void record_to_row(const sql_dialect& d, const table_layout& t, const uint8_t* record, uint8_t* row)
{
    for (const auto& c : t.columns)
        column_from_record(d, c, record, row);
}

int column_to_field(const sql_dialect& d, const rdbms_column& c, const uint8_t* row, uint8_t* field)
{
    const uint8_t* v = row + c.offset;
    SQLLEN ind = *reinterpret_cast<const SQLLEN*>(row + c.indicator);
    bool null = ind == SQL_NULL_DATA;
    if (!is_numeric_type(c.type_word)) {
        const size_t room = d.utf8_texts ? 2 * c.size : c.size;
        size_t n = null ? 0 : std::min<size_t>(ind == SQL_NTS ? std::strlen(reinterpret_cast<const char*>(v))
                                                              : size_t(ind), room);
        if (d.utf8_texts && !ascii_only(v, n)) {
            const std::string text = platform::utf8_to_latin1(std::string_view(reinterpret_cast<const char*>(v), n));
            n = std::min(text.size(), size_t(c.size));
            std::memcpy(field, text.data(), n);
        } else {
            n = std::min(n, size_t(c.size));
            std::memcpy(field, v, n);
        }
        std::memset(field + n, c.kind == 'S' ? 0 : ' ', c.size - n);
        return 0;
    }
    int out_of_range = 0;
    double number = 0;
    // A date field holds the days from 1 January 1900 to 6 June 2079.
    // A date before 1900 (another program's, or migrated) reads as day
    // 0, as a NULL one does, so that it sorts first in the date order;
    // a date after the last day is no date the field can hold, and
    // taking its day count as it is would give another date.
    auto date_days = [&](int64_t days) {
        if (days < 0)
            return 0.0;
        if (days > last_day) {
            ++out_of_range;
            return 0.0;
        }
        return double(days);
    };
    switch (c.c_type) {
    case SQL_C_TYPE_DATE: {
        SQL_DATE_STRUCT ds;
        std::memcpy(&ds, v, sizeof ds);
        if (!null)
            number = date_days(days_since_1900(ds.day, ds.month, ds.year));
        break;
    }
    case SQL_C_TYPE_TIMESTAMP: {
        SQL_TIMESTAMP_STRUCT ts;
        std::memcpy(&ts, v, sizeof ts);
        if (null)
            break;
        int64_t days = days_since_1900(ts.day, ts.month, ts.year);
        int64_t secs = ts.hour * 3600 + ts.minute * 60 + ts.second;
        // A time field holds the time of day, whatever date the
        // timestamp carries; the date-time kinds count seconds from 1970.
        if (c.kind == 'D')
            number = date_days(days);
        else if (c.kind == 'T')
            number = double(secs);
        else
            number = double(secs + (days > epoch_day - 1 ? (days - epoch_day) * day_seconds : 0));
        break;
    }
    case SQL_C_SBIGINT: {
        int64_t n = 0;
        if (!null)
            std::memcpy(&n, v, sizeof n);
        if (plain_integer(c)) {
            store_be_integer(n, field, c.size);
            return 0;
        }
        number = double(n);
        break;
    }
    default:
        if (!null)
            std::memcpy(&number, v, sizeof number);
        break;
    }
    store_field_number(number, c.type_word, field);
    return out_of_range;
}

int row_to_record(const sql_dialect& d, const table_layout& t, const uint8_t* row, uint8_t* record)
{
    int out_of_range = 0;
    for (int i = 0; i < t.data_columns; ++i) {
        const rdbms_column& c = t.columns[size_t(i)];
        out_of_range += column_to_field(d, c, row, record + c.record_offset);
    }
    if (!t.rowid_fields.empty()) {
        int64_t rowid;
        std::memcpy(&rowid, row + t.rowid_offset, sizeof rowid);
        for (uint16_t at : t.rowid_fields)
            put_be32(record + at, int32_t(rowid));
    }
    return out_of_range;
}

bool row_matches_key(const table_layout& t, int keyno, int parts, const uint8_t* a, const uint8_t* b)
{
    if (keyno < 1 || keyno > int(t.keys.size()))
        return true;
    const rdbms_key& k = t.keys[size_t(keyno - 1)];
    int n = parts > 0 ? std::min<int>(parts, int(k.parts.size())) : int(k.parts.size());
    for (int j = 0; j < n; ++j) {
        const rdbms_column& c = t.columns[size_t(k.parts[size_t(j)].column)];
        const uint8_t* fa = a + c.record_offset;
        const uint8_t* fb = b + c.record_offset;
        if (!is_numeric_type(c.type_word)) {
            // Texts match whatever blanks or NULs end them.
            auto used = [&](const uint8_t* f) {
                const void* nul = std::memchr(f, 0, c.size);
                size_t len = nul ? size_t(static_cast<const uint8_t*>(nul) - f) : c.size;
                while (len > 0 && f[len - 1] == ' ')
                    --len;
                return len;
            };
            size_t la = used(fa), lb = used(fb);
            if (la != lb || std::memcmp(fa, fb, la) != 0)
                return false;
        } else if (std::memcmp(fa, fb, c.size) != 0) {
            double x = field_number(c, fa), y = field_number(c, fb);
            if (x != y)
                return false;
        }
    }
    return true;
}

odbc_column param_of(const rdbms_column& c)
{
    odbc_column p = result_of(c);
    switch (c.c_type) {
    case SQL_C_CHAR:
        p.sql_type = c.size > 254 ? SQL_LONGVARCHAR : SQL_VARCHAR;
        p.size = c.size;
        break;
    case SQL_C_TYPE_DATE:
        p.sql_type = SQL_TYPE_DATE;
        p.size = 10;
        break;
    case SQL_C_TYPE_TIMESTAMP:
        p.sql_type = SQL_TYPE_TIMESTAMP;
        p.size = 19;
        break;
    case SQL_C_SBIGINT:
        p.sql_type = SQL_BIGINT;
        p.size = 19;
        break;
    default:
        p.sql_type = SQL_DOUBLE;
        p.size = 15;
        break;
    }
    return p;
}

odbc_column result_of(const rdbms_column& c)
{
    odbc_column r;
    r.c_type = c.c_type;
    r.offset = c.offset;
    r.buffer_length = c.length;
    r.indicator = c.indicator;
    return r;
}

odbc_column rowid_result(const table_layout& t)
{
    odbc_column r;
    r.c_type = SQL_C_SBIGINT;
    r.offset = t.rowid_offset;
    r.buffer_length = 8;
    r.indicator = t.rowid_indicator;
    return r;
}

odbc_column rowid_param(const table_layout& t)
{
    odbc_column p = rowid_result(t);
    p.sql_type = SQL_BIGINT;
    p.size = 19;
    return p;
}

}  // namespace quo
