// Whole runs of quodbc through the test client: a scratch installation
// with its users (lib/quouser), their passwords (lib/quopasswd), the list
// of databases, a table permissions file and a dictionary of a few sales
// tables on the embedded SQLite database, whose rows the test writes
// itself through the relational method.
#pragma once

#include <crypt.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/values/storage.h"
#include "data/dbperm_rows.h"
#include "data/access/postgres_source.h"
#include "data/table_permissions.h"
#include "odbc_peer.h"
#include "programs/embedded_runs.h"

namespace quo::testing {

using namespace odbc_wire;

// A dictionary field of the test tables.
struct sales_field {
    const char* name;
    int id;
    uint16_t type_word;
    char kind;
    int occurs;
    const char* column;  // "": none, the column is named by the field's id
};
// The column a table's definition names a field by, as the relational
// method names a dictionary field's.
inline std::string column_of(const sales_field& f)
{
    return *f.column ? std::string(f.column) : "f_" + std::to_string(f.id);
}
inline const uint16_t n8 = make_type_word(tw_integer, 8, 0);
inline const uint16_t money = make_type_word(tw_integer, 6, 2, true);
inline const std::vector<sales_field> sales_fields = {
    {"cust-no", 1, n8, 'N', 1, "cust_no"},  {"name", 2, 20, 'A', 1, "name"},
    {"city", 3, 12, 'A', 1, "city"},        {"order-no", 4, n8, 'N', 1, "order_no"},
    {"amt-x", 5, money, 'N', 12, "amt_x"},  {"qty", 6, 0x2080, 'N', 1, "qty"},
    {"shipped", 7, 0x2080, 'D', 1, "shipped"}, {"note", 8, 30, 'A', 1, "note"},
    {"tag", 9, 2, 'A', 3, ""},  // no column name: its columns are f_9_1 to f_9_3
    {"secret", 10, 10, 'A', 1, "secret"},
    // Names that hold '_' in the dictionary itself, beside ones with '-'.
    {"ship_no", 11, n8, 'N', 1, "ship_no"}, {"ship-date", 12, 0x2080, 'D', 1, "ship_date"},
    {"box_wt", 13, 0x2080, 'N', 2, "box_wt"},
};
inline const sales_field& sales_field_of(int id)
{
    for (const sales_field& f : sales_fields)
        if (f.id == id)
            return f;
    throw "no such field";
}

struct sales_key {
    std::vector<int> fields;
    int flags;  // 1 duplicates, 2 database-only
    std::string descending;
};
struct sales_table {
    const char* name;
    int id;
    const char* file;     // under the owner's directory
    const char* remarks;
    std::vector<int> fields;
    std::vector<sales_key> keys;
};
inline const std::vector<sales_table> sales_tables = {
    {"customer", 1, "customer", "Customers", {1, 2, 3}, {{{1}, 0, ""}, {{3}, 1, ""}}},
    {"orders", 2, "orders", "Orders", {4, 1, 5, 6, 7}, {{{4}, 0, ""}, {{1, 6}, 1, "NY"}}},
    {"cust-notes", 3, "cust_notes", "Notes", {1, 8, 9}, {{{1, 8}, 0, ""}}},
    {"cust-secret", 4, "cust_secret", "Secrets", {1, 10}, {{{1}, 0, ""}}},
    {"~hidden", 5, "hidden", "", {1}, {{{1}, 0, ""}}},
    {"ship_log", 6, "ship_log", "Shipments", {11, 12, 13, 1}, {{{11}, 0, ""}}},
};

inline int field_bytes_of(const sales_field& f) { return int(type_length(f.type_word)) * f.occurs; }

// The dictionary rows of the tables, their files in the owner's directory
// (the relational tables "<owner>_customer" and so on).
inline std::vector<dict_row> sales_dictionary(const std::string& owner)
{
    std::vector<dict_row> rows;
    for (const sales_field& f : sales_fields)
        rows.push_back(field_row(f.name, f.id, f.type_word, f.kind, int(type_length(f.type_word)), f.occurs, f.column)
                           .text("fld_doc", std::string("About ") + f.name));
    for (const sales_table& t : sales_tables) {
        int size = 0;
        for (int id : t.fields) {
            rows.push_back(record_row(t.id, id, size));
            size += field_bytes_of(sales_field_of(id));
        }
        rows.push_back(object_row(t.name, t.id, size, 'I', (owner + "/" + t.file).c_str()).text("obj_doc", t.remarks));
        int number = 0;
        for (const sales_key& k : t.keys)
            rows.push_back(key_row(t.id, ++number, k.flags, k.fields, k.descending));
    }
    return rows;
}

// A table's file definition as the relational method sees it: fields
// named by their columns.
class table_definition {
public:
    table_definition(const sales_table& t, const std::string& owner) : object_{t.name, 'I', ' ', 0}, file_(owner + "/" + t.file)
    {
        for (int id : t.fields) {
            const sales_field& f = sales_field_of(id);
            names_.push_back(column_of(f));
            fields_.push_back({nullptr, int16_t(f.type_word), f.kind, int16_t(f.occurs), 0, 0});
        }
        for (size_t i = 0; i < fields_.size(); ++i)
            fields_[i].name = names_[i].c_str();
        for (const sales_key& k : t.keys) {
            table_key_desc d{};
            for (size_t i = 0; i < k.fields.size(); ++i)
                d.parts[i] = {name_of(k.fields[i], t), int16_t(i < k.descending.size() && k.descending[i] == 'Y')};
            d.flags = int16_t(k.flags);
            keys_.push_back(d);
        }
        def_ = define_file(file_.c_str(), &object_, fields_.data(), int(fields_.size()), keys_.data(), int(keys_.size()));
    }
    std::string file() const { return file_; }
    // The definition's name of a field of the table.
    const char* name_of(int id, const sales_table& t) const
    {
        for (size_t i = 0; i < t.fields.size(); ++i)
            if (t.fields[i] == id)
                return names_[i].c_str();
        return "";
    }
    ~table_definition() { std::free(def_); }
    uint8_t* def() const { return def_; }
    int reclen() const { return object_.reclen; }
    int offset(int index) const { return fields_[size_t(index)].offset; }

private:
    table_obj_desc object_;
    std::string file_;
    std::vector<std::string> names_;
    std::vector<table_field_desc> fields_;
    std::vector<table_key_desc> keys_;
    uint8_t* def_ = nullptr;
};

// Rows of a result set, each the values of its columns as text.
using rows = std::vector<std::vector<std::string>>;

class OdbcRuns : public EmbeddedRuns {
protected:
    void SetUp() override
    {
        EmbeddedRuns::SetUp();
        if (IsSkipped())
            return;
        sales_dir = fs::canonical(root_).string() + "/work/sales";
        fs::create_directories(sales_dir);
        fs::create_directories(root_ / "trace");
        fs::create_directories(root_ / "sysinfo");
        std::ofstream(root_ / "lib" / "quouser") << "bob:8:::::::::\n"
                                                 << "carl:7:::::::::\n"
                                                 << "ann:5::::::::2:\n";
        write_passwords({{"bob", "secret"}, {"carl", "carl-pw"}, {"ann", "ann-pw"}});
        std::ofstream(root_ / "lib" / "databases") << "sales " << sales_dir << "\n";
        make_dictionary("dicts/main", sales_dictionary(owner));
        write_permissions({{"*", "*", 'G', "*"}});
    }

    // Moves the dictionary, the permissions and the tables to the
    // PostgreSQL server of the run (skips the test without one), under an
    // owner of the test's own.
    void use_postgres()
    {
        if (!test::postgres_configured())
            GTEST_SKIP() << "no PostgreSQL server: run the tests through scripts/with-postgres.sh";
        const std::string ini = (root_ / "odbc.ini").string();
        test::write_postgres_source(ini);
        platform::set_env("ODBCINI", ini.c_str());
        platform::set_env("QUODATABASE", "odbc.quotest");
        owner = "q";
        for (char c : std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))
            if (std::isalnum(static_cast<unsigned char>(c)) && owner.size() < 30)
                owner += char(std::tolower(static_cast<unsigned char>(c)));
        make_dictionary("dicts/" + owner, sales_dictionary(owner));
        extra_env_.push_back("ODBCINI=" + ini);
        extra_env_.push_back("QUODATABASE=odbc.quotest");
        // One permissions table serves every run of the server: made when
        // missing, never emptied under another test.
        release_database();
        const std::string path = root_.string() + "/sysinfo/DBPERM0";
        uint8_t* def = define_dbperm(path.c_str());
        std::string name = path;
        int h = file_io(am_open, 0, 0, name.data(), 0, nullptr, 0, def);
        if (h >= 0)
            file_io(am_close, 0, h, nullptr, 0, nullptr, 0, def);
        std::free(def);
        if (h < 0)
            write_dbperm(path, {{"*", "*", 'G', "*"}});
        release_database();
    }
    void TearDown() override
    {
        platform::unset_env("ODBCINI");
        platform::unset_env("QUODATABASE");
        EmbeddedRuns::TearDown();
    }

    void write_passwords(const std::vector<std::pair<std::string, std::string>>& users, unsigned mode = 0600)
    {
        const fs::path path = root_ / "lib" / "quopasswd";
        std::ofstream out(path);
        auto data = std::make_unique<crypt_data>();
        for (const auto& [user, password] : users) {
            std::memset(data.get(), 0, sizeof(crypt_data));
            out << user << ":" << ::crypt_r(password.c_str(), "$6$quotest$", data.get()) << "\n";
        }
        out.close();
        ::chmod(path.c_str(), mode);
    }

    // The permissions file with these records, or none.
    void write_permissions(const std::vector<dbperm_row>& records, bool make = true)
    {
        release_database();
        const std::string path = root_.string() + "/sysinfo/DBPERM0";
        if (make) {
            write_dbperm(path, records);
        } else {
            uint8_t* def = define_dbperm(path.c_str());
            std::string name = path;
            file_io(am_erase, 0, -1, name.data(), 0, nullptr, 0, def);
            std::free(def);
        }
        release_database();
    }

    // Rows of a table, written through the relational method: each row the
    // columns' values in field order (a number, or a text), arrays element
    // by element.
    using cell = std::variant<double, std::string>;
    void fill(const char* table, const std::vector<std::vector<cell>>& rows)
    {
        release_database();
        const sales_table* t = nullptr;
        for (const sales_table& s : sales_tables)
            if (std::strcmp(s.name, table) == 0)
                t = &s;
        ASSERT_NE(t, nullptr);
        table_definition d(*t, owner);
        std::string file = d.file();
        int h = file_io(am_open, amf::create, 0, file.data(), 0, nullptr, 0, d.def());
        ASSERT_GE(h, 0) << iserrno;
        for (const auto& row : rows) {
            std::vector<uint8_t> rec(size_t(d.reclen()), 0);
            size_t value = 0;
            for (size_t i = 0; i < t->fields.size(); ++i) {
                const sales_field& f = sales_field_of(t->fields[i]);
                const int elem = int(type_length(f.type_word));
                for (int e = 0; e < f.occurs; ++e) {
                    uint8_t* at = rec.data() + d.offset(int(i)) + e * elem;
                    const cell& c = row.at(value++);
                    if (is_numeric_type(f.type_word)) {
                        store_field_number(std::get<double>(c), f.type_word, at);
                    } else {
                        const std::string& text = std::get<std::string>(c);
                        std::memset(at, ' ', size_t(elem));
                        std::memcpy(at, text.data(), std::min<size_t>(text.size(), size_t(elem)));
                    }
                }
            }
            ASSERT_EQ(file_io(am_write, 0, h, rec.data(), 0, nullptr, 0, d.def()), 0) << iserrno;
        }
        file_io(am_close, 0, h, nullptr, 0, nullptr, 0, d.def());
        release_database();
    }

    std::vector<std::string> environment() const
    {
        std::vector<std::string> env = {"QUOLAN=" + root_.string(), "PATH=/usr/bin:/bin", "TMP=" + root_.string(),
                                        "QUODBC_TRACE_DIR=" + (root_ / "trace").string()};
        env.insert(env.end(), extra_env_.begin(), extra_env_.end());
        return env;
    }
    std::string quodbc() const { return bin_ + "/quodbc"; }

    // Starts a back end over inherited descriptors (in the directory given,
    // else in the test's own).
    void start(odbc_peer& peer, odbc_peer::form how = odbc_peer::form::descriptors, const std::string& dir = "")
    {
        const fs::path here = fs::current_path();
        if (!dir.empty())
            fs::current_path(dir);
        const bool started = peer.start(quodbc(), how, environment(), (root_ / "quodbc.out").string());
        fs::current_path(here);
        ASSERT_TRUE(started);
    }
    // Starts one and logs bob in.
    void connect(odbc_peer& peer, const std::string& extra = "")
    {
        start(peer);
        ASSERT_TRUE(peer.log_in("DSN=sales;UID=bob;PWD=secret" + extra)) << trace_text();
    }
    std::string output() const { return read_all(root_ / "quodbc.out"); }

    // The rows of a catalog request, each as the values of the columns
    // named (all of them when none are named).
    rows catalog(odbc_peer& peer, int code, const std::string& arguments, const std::vector<std::string>& wanted = {})
    {
        odbc_peer::reply st = peer.request(req_new_statement, 0);
        odbc_peer::reply r = peer.request(code, st.id, arguments);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.id, catalog_columns(code));
        std::vector<odbc_peer::column> cols = peer.columns(st.id);
        std::vector<odbc_peer::column> picked;
        for (const std::string& name : wanted)
            for (const auto& c : cols)
                if (c.name == name)
                    picked.push_back(c);
        rows out;
        for (;;) {
            odbc_peer::reply f = peer.request(req_fetch, st.id);
            if (f.code != 0) {
                EXPECT_EQ(f.id, end_of_data);
                break;
            }
            EXPECT_EQ(f.body.size(), size_t(cols.back().offset + cols.back().size));
            out.push_back(odbc_peer::values(wanted.empty() ? cols : picked, f.body));
        }
        peer.request(req_drop, st.id);
        return out;
    }

    struct result {
        int status = 0;
        std::string error;
        std::vector<odbc_peer::column> columns;
        std::vector<std::vector<std::string>> rows;
    };

    // Executes one text on a new statement and fetches every row.
    result run(odbc_peer& peer, const std::string& sql)
    {
        result r;
        odbc_peer::reply st = peer.request(req_new_statement, 0);
        odbc_peer::reply ex = peer.request(req_execute, st.id, sql);
        r.status = ex.code;
        if (ex.code != 0) {
            r.error = ex.body;
            return r;
        }
        r.columns = peer.columns(st.id);
        EXPECT_EQ(int(r.columns.size()), ex.id) << sql;
        for (;;) {
            odbc_peer::reply f = peer.request(req_fetch, st.id);
            if (f.code != 0) {
                if (f.id != end_of_data)
                    r.error = f.body.empty() ? "error " + std::to_string(f.id) : f.body;
                break;
            }
            r.rows.push_back(odbc_peer::values(r.columns, f.body));
        }
        peer.request(req_drop, st.id);
        return r;
    }
    // The trace files of every run so far.
    std::string trace_text() const
    {
        std::string all;
        for (const auto& e : fs::directory_iterator(root_ / "trace"))
            all += read_all(e.path());
        return all;
    }

    std::string sales_dir;
    std::string owner = "sales";  // of the tables' files
};

}  // namespace quo::testing
