// SELECT and EXTRACT loops run in programs made with the test builder, on
// the same rows held by each kind of data object: a memory file, a text
// file (no key), the embedded SQLite database and a PostgreSQL server (when
// scripts/with-postgres.sh gives one). A program fills the object, runs its
// loop and keeps what the loop saw in array fields.
#pragma once

#include "engine_fixture.h"

#include "data/access/postgres_source.h"
#include "data/select.h"

#include <fstream>
#include <string>
#include <vector>

namespace quo::testing {

enum class kind_of_object { memory, text, sqlite, postgres };

inline const char* backend_name(kind_of_object k)
{
    switch (k) {
    case kind_of_object::memory: return "memory";
    case kind_of_object::text: return "text";
    case kind_of_object::sqlite: return "sqlite";
    default: return "postgres";
    }
}

// Numbers as text digits, so that a text file holds every record as a
// line of characters.
inline const uint16_t digits_4 = make_type_word(tw_text_digits, 4, 0);
inline const uint16_t digits_6 = make_type_word(tw_text_digits, 6, 0);

class SelectTest : public EngineTest {
protected:
    kind_of_object backend = kind_of_object::memory;
    std::string owner;  // per test, so that tables of different tests never meet
    uint32_t cnt = 0;

    void use_backend(kind_of_object k)
    {
        backend = k;
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        owner = "s";
        for (char c : name)
            if (std::isalnum(static_cast<unsigned char>(c)) && owner.size() < 40)
                owner += char(std::tolower(static_cast<unsigned char>(c)));
        std::filesystem::create_directories(dir / "data");
        platform::unset_env("QUODATABASE");
        if (k == kind_of_object::postgres) {
            if (!test::postgres_configured())
                GTEST_SKIP() << "no PostgreSQL server: run the tests through scripts/with-postgres.sh";
            const std::string ini = (dir / "odbc.ini").string();
            test::write_postgres_source(ini);
            platform::set_env("ODBCINI", ini.c_str());
            platform::set_env("QUODATABASE", "odbc.quotest");
        }
        cnt = b.field("cnt", int_4, 'N');
    }
    void TearDown() override
    {
        EngineTest::TearDown();
        platform::unset_env("QUODATABASE");
        platform::unset_env("ODBCINI");
    }

    char letter() const
    {
        switch (backend) {
        case kind_of_object::memory: return 'M';
        case kind_of_object::text: return 'T';
        default: return 'I';
        }
    }
    bool keyed() const { return backend != kind_of_object::text; }
    std::string file_of(const std::string& name) const
    {
        if (backend == kind_of_object::text) return (dir / (name + ".txt")).string();
        if (backend == kind_of_object::memory) return name;
        return "/data/" + owner + "/" + name;
    }
    // An object of the backend's kind; keys only where the kind has them.
    uint32_t object(const std::string& name, std::initializer_list<uint32_t> fields,
                    std::initializer_list<std::vector<uint32_t>> keys = {})
    {
        const uint32_t o = b.object(name, letter(), file_of(name), fields);
        if (keyed())
            for (const auto& k : keys) add_key(o, k);
        return o;
    }
    void add_key(uint32_t object, const std::vector<uint32_t>& fields, bool unique = false)
    {
        const uint32_t k = b.alloc(op_key::size);
        int number = 1;
        uint32_t last = u24_at(b.at(object), op_object::first_key);
        if (!last)
            set_u24(b.at(object), op_object::first_key, k);
        else {
            for (++number; u24_at(b.at(last), op_key::next); ++number) last = u24_at(b.at(last), op_key::next);
            set_u24(b.at(last), op_key::next, k);
        }
        set_u8(b.at(k), op_key::index_number, uint8_t(number));
        set_u16(b.at(k), op_key::flags, unique ? op_key::flag_unique : 0);
        uint32_t previous = 0;
        for (uint32_t f : fields) {
            const uint32_t part = b.alloc(op_key_field::size);
            set_u24(b.at(part), op_key_field::field, f);
            if (previous)
                set_u24(b.at(previous), op_key_field::next, part);
            else
                set_u24(b.at(k), op_key::first_part, part);
            previous = part;
        }
    }

    // OPEN ... CREATE, TRUNCATE, then one INSERT per row of values.
    void fill(uint32_t object, std::initializer_list<uint32_t> fields, const std::vector<std::vector<std::string>>& rows)
    {
        b.open_op(body, object, 0x0010 | 0x0020);
        for (const auto& row : rows) {
            size_t i = 0;
            for (uint32_t f : fields) {
                const uint16_t tw = u16_at(b.at(f), op_field::type_word);
                if (is_numeric_type(tw))
                    b.assign(body, f, b.value(std::stod(row[i])));
                else
                    b.assign(body, f, b.text_value(row[i]));
                ++i;
            }
            b.insert_op(body, object);
        }
    }

    // field <op> value, as a value chain.
    chain arithmetic(uint32_t field, unsigned op, double value)
    {
        chain c;
        b.push(c, field);
        b.number(c, value);
        b.emit(c, op);
        return c;
    }
    // SET cnt = cnt + 1; SET list[cnt] = value
    void keep(chain& c, uint32_t list, const chain& value)
    {
        b.assign(c, cnt, arithmetic(cnt, op_add, 1));
        chain sub;
        b.push(sub, cnt);
        b.assign(c, list, value, sub);
    }
    chain entry_value(uint32_t e)
    {
        chain v;
        b.push_entry(v, e);
        return v;
    }
    // A comparison of an entry with a constant: push entry, constant, compare.
    uint32_t compare_entry(chain& c, uint32_t e, double value, uint16_t code)
    {
        b.push_entry(c, e);
        b.number(c, value);
        return b.compare(c, code);
    }
    uint32_t compare_entry(chain& c, uint32_t e, const std::string& value, uint16_t code)
    {
        b.push_entry(c, e);
        b.string(c, value);
        return b.compare(c, code);
    }
    // e BETWEEN lo AND hi, as one AND.
    uint32_t between(chain& c, uint32_t e, double lo, double hi)
    {
        const uint32_t a = compare_entry(c, e, lo, cmp_equal | cmp_greater);
        const uint32_t z = compare_entry(c, e, hi, cmp_equal | cmp_less);
        const uint32_t op = b.emit(c, op_and);
        b.link_parent(a, op);
        b.link_parent(z, op);
        return op;
    }
    void equality_range(uint32_t e, uint32_t value_op)
    {
        b.ranges(e, {{{value_op, 0x3000}, {value_op, 0x5000}}});
    }

    // The values the loop kept.
    std::vector<double> numbers(uint32_t list)
    {
        std::vector<double> out;
        const int n = int(number(cnt));
        const uint16_t tw = u16_at(b.at(list), op_field::type_word);
        const uint32_t size = u16_at(b.at(list), op_field::element_size);
        for (int i = 0; i < n; ++i) {
            double v;
            load_field_number(rs().data + b.value_offset(list) + size * uint32_t(i), tw, &v);
            out.push_back(v);
        }
        return out;
    }
    std::vector<std::string> texts(uint32_t list)
    {
        std::vector<std::string> out;
        const int n = int(number(cnt));
        const uint32_t size = u16_at(b.at(list), op_field::element_size);
        for (int i = 0; i < n; ++i) {
            std::string s(reinterpret_cast<const char*>(rs().data + b.value_offset(list) + size * uint32_t(i)), size);
            while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
            out.push_back(s);
        }
        return out;
    }
    int32_t reads(uint32_t object) const { return info_of(object).counters[count_reads]; }
};

// The parameters of a suite run on every kind, and their names.
inline auto every_kind()
{
    return ::testing::Values(kind_of_object::memory, kind_of_object::text, kind_of_object::sqlite,
                             kind_of_object::postgres);
}
inline std::string kind_name(const ::testing::TestParamInfo<kind_of_object>& info) { return backend_name(info.param); }

class SelectOnEveryKind : public SelectTest, public ::testing::WithParamInterface<kind_of_object> {
protected:
    void SetUp() override
    {
        SelectTest::SetUp();
        use_backend(GetParam());
    }
};

}  // namespace quo::testing
