// The dictionary entries of a compiled program (-p): its PR record with its
// id in every open dictionary, and a PO record with the usage flags of each
// object the program takes from that dictionary. In process, on two
// dictionaries whose tables stand on memory files; then once through quocmp
// on the installation's embedded database.
#include <cstring>
#include <filesystem>

#include "base/fatal.h"
#include "base/settings.h"
#include "dictionary_fixture.h"
#include "compiler/program_entries.h"
#include "compiler/scratch_install.h"
#include "data/access/am.h"
#include "data/access/filedef.h"
#include "data/access/odbc.h"
#include "data/access/rdbms_io.h"
#include "data/dictionary.h"
#include "platform/env.h"

namespace quo::testing {
namespace {

// Holds one PO row as plain ints, so that the whole content of a table can be compared with an
// expected vector in a single EXPECT_EQ. The defaulted comparison covers all three values.
struct po_entry {
    int prog, obj, flags;
    bool operator==(const po_entry&) const = default;
};
// GoogleTest uses this operator to print the entries of two vectors that differ, as {program
// id,object id,flags}; without it a failure would show only the raw bytes of each struct.
std::ostream& operator<<(std::ostream& os, const po_entry& e)
{
    return os << "{" << e.prog << "," << e.obj << "," << e.flags << "}";
}

class ProgramEntries : public DictionaryCompileTest {
protected:
    void SetUp() override
    {
        DictionaryCompileTest::SetUp();
        // The bits of the two program tables are added to the standard set before either
        // dictionary is made, so both are made under the same mask.
        dictionaries().mask = dict_mask::standard | dict_mask::prog_rel | dict_mask::prog_obj;
        // Each call adds one dictionary; the tests address the two as numbers 0 and 1, in the
        // order made here.
        make_dictionary();
        make_dictionary();
        compiler().opt.system_name = "sales";
    }

    // A program of a name whose objects are (dictionary, object id, flags).
    void program(const char* name, std::initializer_list<std::array<int, 3>> objects)
    {
        // The code area is built by hand instead of by compiling a source: after the reset it
        // holds the table header at offset 0 and then one op_object record for each listed object.
        reset_areas();
        begin_program();
        compiler().source_name = std::string("src/") + name + ".spl";
        // Offset 0 is the table header and so can't be an object record, which lets 0 stand for
        // "no record yet". The first record is hung on the header, each later one on its
        // predecessor, so the chain keeps the order of the list and object_flags(n) can count
        // along it.
        uint32_t last = 0;
        for (const auto& o : objects) {
            uint32_t rec = alloc_code(op_object::size);
            set_u16(code_at(rec), op_object::dict_index, o[0]);
            set_u16(code_at(rec), op_object::dict_object_id, o[1]);
            set_u16(code_at(rec), op_object::flags, o[2]);
            if (last)
                set_u24(code_at(last), op_object::next, rec);
            else
                set_u24(code_at(0), op_table_header::first_object, rec);
            last = rec;
        }
    }
    // Looks the program up by name and system name in a zeroed record and returns the id found, or
    // -1 if the search fails. The system name is fixed to "sales", so a program stored under
    // another one is not found here.
    int prog_id(int d, const char* name)
    {
        std::vector<uint8_t> r(size_t(dict_record_size(dict_prog_rel_table)), 0);
        std::memcpy(r.data() + dict_column_offset(dict_prog_rel_table, "prog_name"), name, std::strlen(name));
        std::memcpy(r.data() + dict_column_offset(dict_prog_rel_table, "sys_name"), "sales", 5);
        if (find_dict_prog_rel(d, r.data(), 1) < 0)
            return -1;
        return get_ube16(r.data() + dict_column_offset(dict_prog_rel_table, "prog_id"));
    }
    // Reads the PO table of dictionary d from a zeroed start record until the next read fails.
    // Rows of all programs come back, not just those of one, so an empty result means that the
    // table holds no entry at all.
    std::vector<po_entry> program_objects(int d)
    {
        std::vector<po_entry> out;
        std::vector<uint8_t> r(size_t(dict_record_size(dict_prog_obj_table)), 0);
        if (start_dict_prog_obj(d, r.data(), 1) < 0)
            return out;
        while (next_dict_prog_obj(d, r.data()) >= 0)
            out.push_back({get_ube16(r.data() + dict_column_offset(dict_prog_obj_table, "prog_id")),
                           get_ube16(r.data() + dict_column_offset(dict_prog_obj_table, "obj_id")),
                           get_ube16(r.data() + dict_column_offset(dict_prog_obj_table, "prog_flags"))});
        return out;
    }
    // Flags of the n-th object in the chain, counted from 0, as they stand after
    // write_program_entries. The walk has no end check: n must be less than the number of objects
    // given to program().
    uint16_t object_flags(int n)
    {
        uint32_t o = u24_at(code_at(0), op_table_header::first_object);
        while (n-- > 0)
            o = u24_at(code_at(o), op_object::next);
        return u16_at(code_at(o), op_object::flags);
    }
};

TEST_F(ProgramEntries, NewProgramsTakeIdsFromTheTopAndKeepThem)
{
    program("first", {});
    write_program_entries();
    program("second", {});
    write_program_entries();
    // The same name is written a second time. It must find its own PR record again and keep 32766;
    // a fresh id would continue the descending series with 32764.
    program("first", {});
    write_program_entries();
    for (int d = 0; d < 2; ++d) {
        EXPECT_EQ(prog_id(d, "first"), 32766);
        EXPECT_EQ(prog_id(d, "second"), 32765);
    }
}

TEST_F(ProgramEntries, EachDictionaryGetsItsObjectsWithTheirUsage)
{
    // OPEN with LOCK and INSERT; a read with LOCK and UPDATE; DELETE.
    program("first", {{0, 17, 0x0121}, {1, 40, 0x2402}, {0, 18, 0x0200}});
    write_program_entries();
    // The usage bits are translated, not copied: in 0x0121, 0x0001 gives 1 and 0x0100 gives 4,
    // together 5, while 0x0200 gives 16. In the other dictionary 0x2400 of 0x2402 gives 10.
    EXPECT_EQ(program_objects(0), (std::vector<po_entry>{{32766, 17, 5}, {32766, 18, 16}}));
    EXPECT_EQ(program_objects(1), (std::vector<po_entry>{{32766, 40, 10}}));
    // Writing the entries also clears the usage bits in the object records and leaves the rest:
    // 0x0121 loses 0x0101 and keeps 0x0020, 0x2402 loses 0x2400 and keeps 0x0002.
    EXPECT_EQ(object_flags(0), 0x0020);
    EXPECT_EQ(object_flags(1), 0x0002);
    // A recompile that no longer uses an object drops its entry.
    program("first", {{0, 17, 0x0001}});
    write_program_entries();
    EXPECT_EQ(program_objects(0), (std::vector<po_entry>{{32766, 17, 1}}));
    // Dictionary 1 is no longer used by the program at all, yet its old entry must go too, so the
    // clean-up can't be limited to dictionaries that still have objects in the list.
    EXPECT_EQ(program_objects(1), std::vector<po_entry>{});
}

TEST_F(ProgramEntries, WithoutASystemNameOnlyTheUsageBitsGo)
{
    compiler().opt.system_name.clear();
    program("first", {{0, 17, 0x2773}});
    write_program_entries();
    // 0x2773 has all five usage bits set, 0x2701 in sum, and 0x0072 is what remains. They are
    // cleared even though no PR or PO record is written.
    EXPECT_EQ(object_flags(0), 0x0072);
    EXPECT_EQ(prog_id(0, "first"), -1);
    EXPECT_EQ(program_objects(0), std::vector<po_entry>{});
}

TEST_F(ProgramEntries, ALongSystemNameIsCutOnceWithAWarning)
{
    compiler().opt.system_name = "sales-department-north";
    program("first", {});
    write_program_entries();
    // Reports the same cut again. The exact comparison of the whole diagnostic text below holds
    // only if the write and this call give one warning between them.
    note_system_name_cut(10);
    EXPECT_EQ(diag_text(), "\nWARNING  System name cut to 14 characters - 'sales-department-north'");
    std::vector<uint8_t> r(size_t(dict_record_size(dict_prog_rel_table)), 0);
    std::memcpy(r.data() + dict_column_offset(dict_prog_rel_table, "prog_name"), "first", 5);
    // The stored key is the name cut to 14 characters. The search is spelled out here because
    // prog_id() looks under "sales" only.
    std::memcpy(r.data() + dict_column_offset(dict_prog_rel_table, "sys_name"), "sales-departme", 14);
    EXPECT_EQ(find_dict_prog_rel(0, r.data(), 1), 0);
}

TEST_F(ProgramEntries, IdsStayAboveZero)
{
    std::vector<uint8_t> r(size_t(dict_record_size(dict_prog_rel_table)), 0);
    std::memcpy(r.data() + dict_column_offset(dict_prog_rel_table, "prog_name"), "old", 3);
    // Ids are handed out downwards, so with 1 already taken the next one would be 0, and the
    // insert must fail instead.
    put_be16(r.data() + dict_column_offset(dict_prog_rel_table, "prog_id"), 1);
    ASSERT_EQ(insert_dict_prog_rel(0, r.data()), 0);
    program("first", {{0, 17, 0x0001}, {1, 40, 0x0001}});
    write_program_entries();
    EXPECT_NE(diag_text().find("Can't insert PR rec into '" + locations[0] + "'"), std::string::npos) << diag_text();
    // The first dictionary failed: the second is not touched.
    EXPECT_EQ(prog_id(1, "first"), -1);
    // The object of the untouched second dictionary had 0x0001 set; its usage bit is cleared in
    // spite of the failure.
    EXPECT_EQ(object_flags(1), 0);
}

// quocmp -p on the installation's embedded database.
class ProgramEntriesOnSqlite : public ScratchInstall {
protected:
    // Ends in a slash, since table file names are made by appending the table's letters and "4"
    // directly to it.
    std::string location;
    void SetUp() override
    {
        if (find_sqlite_driver().empty())
            GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
        ScratchInstall::SetUp();
        location = (root_ / "dicts" / "main").string() + "/";
        std::filesystem::create_directories(location);
        use_database([&] {
            for (int t = 0; t < dict_table_count; ++t) {
                std::string name = location + dict_letters(dict_table(t)) + "4";
                // Opening with the create flag makes each table, which is closed again at once. An
                // ASSERT in this lambda leaves only the lambda, so use_database still does its
                // closing steps.
                int h = file_io(am_open, amf::create, 0, name.data(), 0, nullptr, 0, dict_definition(dict_table(t)));
                ASSERT_GE(h, 0) << name << " " << iserrno;
                file_io(am_close, 0, h, nullptr, 0, nullptr, 0, dict_definition(dict_table(t)));
            }
        });
        extra_env_.push_back("QUODICT=" + location);
    }
    // Adds one row to the table the row belongs to, opening and closing it around the write. It
    // must run inside use_database, which sets the installation that file_io works on.
    void put(dict_row row)
    {
        std::string name = location + dict_letters(row.table()) + "4";
        uint8_t* def = dict_definition(row.table());
        int h = file_io(am_open, 0, 0, name.data(), 0, nullptr, 0, def);
        ASSERT_GE(h, 0) << iserrno;
        ASSERT_EQ(file_io(am_write, 0, h, row.data(), 0, nullptr, 0, def), 0) << iserrno;
        file_io(am_close, 0, h, nullptr, 0, nullptr, 0, def);
    }
    // Runs f with the scratch installation's database, closed afterwards
    // so that the compiler has it to itself.
    void use_database(const std::function<void()>& f)
    {
        // The roots are reset after the environment changes, both here and at the end, so that
        // they are worked out anew from the current value of QUOLAN.
        platform::set_env("QUOLAN", root_.c_str());
        platform::unset_env("QUODATABASE");
        reset_install_roots();
        f();
        // The state is taken down from the top: the dictionaries first, then the database layer
        // they work through, and the ODBC layer last.
        reset_dictionaries();
        reset_rdbms_state();
        reset_odbc_state();
        platform::unset_env("QUOLAN");
        reset_install_roots();
    }
    std::vector<po_entry> program_objects()
    {
        std::vector<po_entry> out;
        use_database([&] {
            dictionaries().mask = dict_mask::standard | dict_mask::prog_obj;
            ASSERT_EQ(open_dictionary(location.c_str(), 1), 0);
            dict_row r(dict_prog_obj_table);
            if (start_dict_prog_obj(0, r.data(), 1) < 0)
                return;
            while (next_dict_prog_obj(0, r.data()) >= 0)
                out.push_back({get_ube16(r.data() + dict_column_offset(dict_prog_obj_table, "prog_id")),
                               get_ube16(r.data() + dict_column_offset(dict_prog_obj_table, "obj_id")),
                               get_ube16(r.data() + dict_column_offset(dict_prog_obj_table, "prog_flags"))});
        });
        return out;
    }
    // Returns -1 both when the dictionary can't be opened, which also fails the test, and when the
    // program has no PR record under "sales".
    int id_of(const char* name)
    {
        int id = -1;
        use_database([&] {
            dictionaries().mask = dict_mask::standard | dict_mask::prog_rel;
            ASSERT_EQ(open_dictionary(location.c_str(), 1), 0);
            std::vector<uint8_t> r(size_t(dict_record_size(dict_prog_rel_table)), 0);
            std::memcpy(r.data() + dict_column_offset(dict_prog_rel_table, "prog_name"), name, std::strlen(name));
            std::memcpy(r.data() + dict_column_offset(dict_prog_rel_table, "sys_name"), "sales", 5);
            if (find_dict_prog_rel(0, r.data(), 1) >= 0)
                id = get_ube16(r.data() + dict_column_offset(dict_prog_rel_table, "prog_id"));
        });
        return id;
    }
};

TEST_F(ProgramEntriesOnSqlite, ThroughTheCompiler)
{
    // A memory object of the dictionary that the first program writes to.
    use_database([&] {
        put(dict_row(dict_object_table)
                .text("obj_name", "cust")
                .number("obj_id", 17)
                .number("obj_recsize", 10)
                .text("obj_type", "M")
                .text("obj_version", " ")
                .text("obj_filler1", " "));
        put(dict_row(dict_field_table)
                .text("fld_name", "cust_code")
                .number("fld_id", 5)
                .number("fld_desc", 10)
                .text("fld_type", "A")
                .number("fld_size", 10)
                .number("fld_occurs", 1));
        put(dict_row(dict_record_table).number("obj_id", 17).number("fld_id", 5).number("rec_offset", 0));
        put(dict_row(dict_key_table).number("obj_id", 17).number("index_no", 1).number("num_fields", 1).number(
            "k_fld_id", 5));
    });
    write("first.spl", "procedure main\ninsert cust\nend\n");
    write("second.spl", "procedure main\nend\n");
    std::string out;
    ASSERT_EQ(run({"-l", "-p", "sales", "first.spl", "second.spl"}, out), 0) << out;
    // Compiling first.spl again must neither change its id nor add a second PO row: the single
    // entry expected below has flags 4, from the insert alone, and second.spl uses no object and
    // so has none.
    ASSERT_EQ(run({"-l", "-p", "sales", "first.spl"}, out), 0) << out;
    EXPECT_EQ(id_of("first"), 32766);
    EXPECT_EQ(id_of("second"), 32765);
    EXPECT_EQ(program_objects(), (std::vector<po_entry>{{32766, 17, 4}}));
}

}  // namespace
}  // namespace quo::testing
