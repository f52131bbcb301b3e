// What a reader of a relational object (the SQL query tool) can hand to
// the relational method with its reads: the WHERE terms on the object's
// own fields.
//
// The method writes them as SQL only where the database's answer is one
// the reader's own test would give for every row (rdbms_terms.cpp): a row
// the database leaves out is one the reader would have refused. A term the
// method cannot write so is taken as true; the reader still tests every row
// it gets, so a term left out only costs reading more rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quo {

struct read_term {
    // compare: one field against one value; all: every part holds (AND);
    // any: one part holds (OR). An all of no parts holds always.
    enum class kind : uint8_t { compare, all, any };
    kind what = kind::all;
    // compare: the field by its first byte in the record, the outcomes for
    // which the term holds (cmp_less, cmp_equal, cmp_greater of the field's
    // value against the value), and how texts compare: through the sort
    // order in force (collate_compare) or in byte order (compare_text).
    uint16_t record_offset = 0;
    uint16_t relation = 0;
    bool collated = false;
    // The value: a number (a date as its day number), with the decimals it
    // was written with (-1 unknown), or a text in the system's characters.
    bool is_number = false;
    double number = 0;
    int decimals = -1;
    std::string text;
    std::vector<read_term> parts;
};

// The readers' switch: with QUOLOCALTERMS=1 nothing is sent and every
// object is read with the record loop's tests alone.
bool read_terms_enabled();

}  // namespace quo
