#include "data/access/textline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/dates.h"
#include "base/pictures.h"
#include "base/optable/access.h"
#include "base/optable/records.h"
#include "base/values/stack.h"
#include "base/values/storage.h"
#include "data/access/am_support.h"

namespace quo {

namespace {

struct element {
    uint8_t* data;
    uint16_t type_word;
    char kind;
};

// Calls fn for every element of every field of the object, in link order.
template <typename Rec, typename Fn>
void for_each_element(const uint8_t* def, Rec* record, Fn fn)
{
    const uint8_t* img = definition_image(def);
    for_each_object_field(def, [&](uint32_t f, uint32_t offset, uint32_t) {
        const uint8_t* field = img + f;
        uint16_t tw = u16_at(field, op_field::type_word);
        uint16_t size = u16_at(field, op_field::element_size);
        int occurs = std::max<int>(1, u16_at(field, op_field::occurs));
        char kind = char(u8_at(field, op_field::type_letter));
        auto* base = record + offset;
        for (int i = 0; i < occurs; ++i)
            if (!fn(base + i * size, tw, kind))
                return false;
        return true;
    });
}

bool is_calendar(uint16_t tw, char kind)
{
    return is_numeric_type(tw) && (kind == 'D' || kind == 'T' || kind == 'J' || kind == 'L');
}

// A number text; 0 when it is not a number.
double parse_line_number(std::string_view text)
{
    uint16_t tw = 0;
    double v = 0;
    return parse_number(text, tw, v) == 0 ? v : 0;
}

// One value of a line into a field element, converted by the field's kind.
void store_value(uint8_t* dest, uint16_t tw, char kind, const char* text, int len)
{
    std::string_view sv(text, size_t(len));
    empty_stack();
    if (is_calendar(tw, kind)) {
        double v;
        if (kind == 'D') {
            int d = parse_date(sv);
            v = d < 0 ? 0 : d;
        } else if (kind == 'T') {
            int32_t t = parse_time(sv);
            v = t < 0 ? 0 : t;
        } else {
            int64_t t = parse_date_time(sv);
            v = (t < 0 && t >= -10) ? 0 : double(uint32_t(t));
        }
        push_number(v);
    } else if (is_numeric_type(tw))
        push_number(parse_line_number(sv));
    else
        push_text(text, uint16_t(len), 'A');
    pop_to_field(dest, tw, uint16_t(kind));
}

// A number stored as an integer, as format_value gives it with 18 digits:
// its stored digits with the type's decimals after a '.', at least one digit
// before the point, and '-' before a negative value. The length.
int integer_text(char* out, const uint8_t* src, uint16_t tw)
{
    const uint32_t len = type_length(tw);
    const int64_t v = stored_integer_whole(read_be_integer(src, len), len, tw);
    uint64_t m = v < 0 ? ~uint64_t(v) + 1 : uint64_t(v);
    const int decimals = type_decimals(tw);
    char digits[32];
    int n = 0;
    do {
        digits[n++] = char('0' + m % 10);
        m /= 10;
    } while (m);
    while (n <= decimals)
        digits[n++] = '0';
    int w = 0;
    if (v < 0)
        out[w++] = '-';
    for (int i = n - 1; i >= decimals; --i)
        out[w++] = digits[i];
    if (decimals) {
        out[w++] = '.';
        for (int i = decimals - 1; i >= 0; --i)
            out[w++] = digits[i];
    }
    return w;
}

// The text of one element as a line holds it, into buf (at least 300
// bytes), without a picture: numbers with their decimals in 18 significant
// digits and '.' as the decimal point whatever the locale, without leading
// blanks; dates and times in their default layouts; texts as stored,
// leading blanks kept, without the characters a line cannot hold (noted in
// removed). Trailing blanks are removed. Its start in buf and its length.
std::string_view format_value_text(char* buf, const uint8_t* src, uint16_t tw, char kind, bool& removed)
{
    int n;
    if (is_calendar(tw, kind)) {
        double v;
        load_field_number(src, tw, &v);
        if (v == 0 && kind != 'T')
            return {};
        n = format_value(buf, v, tw, kind);
    } else if (is_numeric_type(tw) && (tw & tw_integer)) {
        return {buf, size_t(integer_text(buf, src, tw))};
    } else if (is_numeric_type(tw)) {
        double v;
        load_field_number(src, tw, &v);
        int decimals = type_decimals(tw);
        pictures().fixed_point = true;
        n = format_value(buf, v, make_type_word(tw_float, 18 - decimals, decimals, true), 'N');
    } else {
        n = 0;
        for (size_t i = 0; i < tw && src[i]; ++i) {
            if (removed_from_lines(src[i]))
                removed = true;
            else
                buf[n++] = char(src[i]);
        }
        while (n > 0 && buf[n - 1] == ' ')
            --n;
        return {buf, size_t(n)};
    }
    int start = 0;
    if (is_numeric_type(tw))
        while (start < n && buf[start] == ' ')
            ++start;
    while (n > start && static_cast<unsigned char>(buf[n - 1]) <= ' ')
        --n;
    return {buf + start, size_t(n - start)};
}

struct line_out {
    char* out;
    int size;
    int len = 0;
    bool overflow = false;  // characters did not fit
    void add(char c)
    {
        if (len < size - 1)
            out[len++] = c;
        else
            overflow = true;
    }
    void add(std::string_view s)
    {
        for (char c : s)
            add(c);
    }
    int finish(char trailing)
    {
        if (len > 0 && out[len - 1] == trailing)
            --len;
        if (size > 0)
            out[len] = 0;
        return len;
    }
};

}  // namespace

void split_sep_line(const uint8_t* def, uint8_t* record, char* line, int length)
{
    char sep = char(u8_at(def, op_object::separator));
    bool runs = sep == ' ' || sep == '\t';
    int p = 0;
    for_each_element(def, record, [&](uint8_t* dest, uint16_t tw, char kind) {
        int start = p, end = p;
        while (end < length && line[end] != sep && line[end])
            ++end;
        if (end < length && line[end] == sep) {
            line[end] = 0;
            p = end + 1;
            if (runs)
                while (p < length && line[p] == sep)
                    ++p;
        } else
            p = end;
        int len = std::min(end - start, max_line_value);
        store_value(dest, tw, kind, line + start, len);
        return true;
    });
}

void split_csv_line(const uint8_t* def, uint8_t* record, const char* line, int length)
{
    int p = 0;
    std::string value;
    for_each_element(def, record, [&](uint8_t* dest, uint16_t tw, char kind) {
        value.clear();
        auto keep = [&](char c) {
            if (value.size() < size_t(max_line_value))
                value += c;
        };
        if (p < length && (line[p] == '"' || line[p] == '\'')) {
            char q = line[p++];
            while (p < length) {
                char c = line[p];
                if (c == q) {
                    if (p + 1 < length && line[p + 1] == q) {
                        keep(q);
                        p += 2;
                        continue;
                    }
                    if (p + 1 >= length || line[p + 1] == ',') {
                        ++p;
                        break;
                    }
                }
                keep(c);
                ++p;
            }
        } else
            while (p < length && line[p] != ',')
                keep(line[p++]);
        if (p < length && line[p] == ',')
            ++p;
        store_value(dest, tw, kind, value.data(), int(value.size()));
        return true;
    });
}

int join_sep_line(const uint8_t* def, const uint8_t* record, char* out, int size, line_outcome* outcome)
{
    char sep = char(u8_at(def, op_object::separator));
    // A run of blanks or tabs is one separator: an empty value after the
    // first would vanish when a value followed it.
    const bool runs = sep == ' ' || sep == '\t';
    line_outcome what;
    line_out line{out, size};
    char buf[4200];
    int index = 0;
    bool empty_inside = false;
    for_each_element(def, record, [&](const uint8_t* src, uint16_t tw, char kind) {
        const std::string_view text = format_value_text(buf, src, tw, kind, what.controls_removed);
        if (text.find(sep) != std::string_view::npos || text.size() > size_t(max_line_value) ||
            (runs && empty_inside && !text.empty()))
            what.unreadable = true;
        if (runs && text.empty() && index > 0)
            empty_inside = true;
        ++index;
        line.add(text);
        line.add(sep);
        return true;
    });
    const int len = line.finish(sep);
    what.unreadable = what.unreadable || line.overflow;
    if (outcome)
        *outcome = what;
    return len;
}

int join_csv_line(const uint8_t* def, const uint8_t* record, char* out, int size, line_outcome* outcome)
{
    line_outcome what;
    line_out line{out, size};
    char buf[4200];
    for_each_element(def, record, [&](const uint8_t* src, uint16_t tw, char kind) {
        const std::string_view text = format_value_text(buf, src, tw, kind, what.controls_removed);
        if (text.size() > size_t(max_line_value))
            what.unreadable = true;
        if (is_numeric_type(tw)) {
            // An unquoted value ends at a comma and must not open a quote.
            if (text.find(',') != std::string_view::npos || (!text.empty() && (text[0] == '"' || text[0] == '\'')))
                what.unreadable = true;
            line.add(text);
        } else {
            line.add('"');
            for (char c : text) {
                if (c == '"')
                    line.add('"');
                line.add(c);
            }
            line.add('"');
        }
        line.add(',');
        return true;
    });
    const int len = line.finish(',');
    what.unreadable = what.unreadable || line.overflow;
    if (outcome)
        *outcome = what;
    return len;
}

}  // namespace quo
