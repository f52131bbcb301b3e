/*
 * Exercises how objects are opened, closed, named, flagged and written, using real files in the
 * test's directory. The fixture builds all its objects into one image and only then loads it; the
 * tests name an object by its offset in that image. Some tests set the run-time state behind
 * info_of() directly and then watch what an open or a flag conversion makes of it. Failures show
 * up in three ways: as a return value with iserrno, as a recorded report, or as a run_ended
 * exception.
 */
#include "data/objects.h"

#include <filesystem>
#include <fstream>

#include "base/paths.h"
#include "data/get.h"
#include "data_fixture.h"

namespace quo {
namespace {

using test::constants;

// Two sequential files of 4-byte records (A and B), a temporary text object
// and an object with a version character.
struct objects_test : test::data_test {
    uint32_t a = 0, b = 0, tmp = 0, ver = 0, many = 0, no_keys = 0, marked = 0;
    void SetUp() override
    {
        data_test::SetUp();
        // Each file holds the big-endian numbers 1, 2 and 3.
        for (const char* n : {"a.dat", "b.dat"})
            std::ofstream(dir + "/" + n, std::ios::binary) << std::string("\0\0\0\1\0\0\0\2\0\0\0\3", 12);
        uint32_t f = img.field("n", make_type_word(tw_integer, 8, 0, true), 'N');
        a = img.object("A", 'S', dir + "/a.dat", {f});
        // Both objects share the field, whose value place is in A's record. That is why n() reads
        // through object_record() and not through the field.
        b = img.object("B", 'S', dir + "/b.dat", {f});
        uint32_t line = img.field("line", 10, 'A');
        tmp = img.object("TMP", 'T', "", {line});
        ver = img.object("VER", 'T', dir + "/v.txt", {line});
        // object() always writes a blank version character, so the real one is set afterwards, and
        // before the load.
        set_u8(img.at(ver), op_object::version_char, '2');
        uint32_t k = img.field("k", 2, 'A');
        many = img.object("MANY", 'I', "many", {k});
        // One key more than build_key_descs() accepts would do for the test of key descriptions;
        // the object beside it has none at all.
        for (int i = 0; i < 17; ++i)
            img.key(many, {k});
        no_keys = img.object("BARE", 'I', "bare", {k});
        marked = img.object("MARKED", 'T', dir + "/marked.txt", {line},
                            op_object::flag_no_rowid_or_partial | op_object::flag_whole_record);
        load();
    }
    int32_t n(uint32_t o) { return get_be32(object_record(o)); }
};

TEST_F(objects_test, the_least_recently_used_plain_file_is_closed_and_comes_back_to_its_record)
{
    // B is read twice and more recently than A's first read, but A's last read comes after both,
    // so B is the one to close.
    ASSERT_EQ(read_object(a, recm::next, nullptr, 0), 0);
    ASSERT_EQ(read_object(b, recm::next, nullptr, 0), 0);
    ASSERT_EQ(read_object(b, recm::next, nullptr, 0), 0);
    ASSERT_EQ(read_object(a, recm::next, nullptr, 0), 0); // a used last
    EXPECT_EQ(close_lru_file(0, 0), 1);
    EXPECT_TRUE(object_open(a));
    EXPECT_FALSE(object_open(b));
    ASSERT_EQ(read_object(b, recm::next, nullptr, 0), 0);
    EXPECT_EQ(n(b), 3); // it went on after record 2
    EXPECT_EQ(close_lru_file(0, 1), 0); // nothing of the database category
}

TEST_F(objects_test, a_temporary_file_that_meets_too_many_open_files_closes_the_least_recently_used_one)
{
    // create_temp_file calls this when the system has no descriptor left.
    ASSERT_NE(paths().close_lru_file, nullptr);
    ASSERT_EQ(read_object(b, recm::next, nullptr, 0), 0);
    ASSERT_EQ(read_object(a, recm::next, nullptr, 0), 0); // a used last
    EXPECT_EQ(paths().close_lru_file(), 1);
    EXPECT_TRUE(object_open(a));
    EXPECT_FALSE(object_open(b));
}

TEST_F(objects_test, file_names_take_the_version_and_a_colon_makes_them_local)
{
    EXPECT_EQ(std::string(get_object_path(ver)), dir + "/v.txt2");
    EXPECT_EQ(std::string(get_object_path(a)), dir + "/a.dat");
    obj_info& oi = info_of(a);
    // The colon is a marker and not part of the path: object_file_name() gives the name without
    // it, and the flag checks after that call expect the object to be local only.
    oi.runtime_name = ":" + dir + "/a.dat";
    oi.has_runtime_name = true;
    EXPECT_EQ(object_file_name(a), dir + "/a.dat");
    EXPECT_TRUE(oi.flags & objf::local_only);
    EXPECT_EQ(am_object_flags(a) & amf::local_only, amf::local_only);
}

TEST_F(objects_test, open_of_an_open_object_without_name_or_mode_changes_nothing)
{
    ASSERT_EQ(read_object(a, recm::next, nullptr, 0), 0);
    ASSERT_EQ(read_object(a, recm::next, nullptr, 0), 0);
    // Two reads have put the file at record 2. The same handle and then record 3 show that the
    // open neither reopened nor rewound it.
    int handle = info_of(a).handle;
    ASSERT_EQ(open_object(a, 0, 0, 0, 1, 0), 0);
    EXPECT_EQ(info_of(a).handle, handle);
    ASSERT_EQ(read_object(a, recm::next, nullptr, 0), 0);
    EXPECT_EQ(n(a), 3);
}

TEST_F(objects_test, a_new_run_time_name_of_a_temporary_object_erases_the_old_file)
{
    std::string first = dir + "/first.txt", second = dir + "/second.txt";
    // The name is passed as a chain number, which the chain runner turns into the text when the
    // open evaluates it.
    ASSERT_EQ(open_object(tmp, constants::text(first), openm::create | openm::temporary, 0, 1, 0), 0);
    ASSERT_TRUE(std::filesystem::exists(first));
    ASSERT_EQ(open_object(tmp, constants::text(second), openm::create | openm::temporary, 0, 1, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::exists(second));
    // a name of 300 characters is cut to 259 before trailing blanks go
    std::string longname = dir + "/" + std::string(300, 'x');
    open_object(tmp, constants::text(longname), 0, 0, 1, 0);
    EXPECT_EQ(info_of(tmp).runtime_name.size(), 259u);
    // the objects' files are erased when the program's objects are finally closed
    close_program_objects(1);
    EXPECT_FALSE(std::filesystem::exists(second));
}

TEST_F(objects_test, a_failed_open_is_returned_or_reported)
{
    obj_info& oi = info_of(a);
    oi.runtime_name = dir + "/missing.dat";
    oi.has_runtime_name = true;
    // With 1 as the fifth argument the caller gets -1 and iserrno and nothing is reported; with 0,
    // as in the next open, the failure is reported.
    EXPECT_EQ(open_object(a, 0, 0, 0, 1, 0), -1);
    EXPECT_EQ(iserrno, 2);
    EXPECT_EQ(test::last_report().count, 0);
    open_object(a, 0, 0, 0, 0, 0);
    EXPECT_EQ(test::last_report().operation, "OPEN");
    open_object(a, 0, openm::create_missing, 0, 0, 0);
    EXPECT_TRUE(std::filesystem::exists(dir + "/missing.dat")); // created when missing
    // A statement name from this hook is added to the reported operation in parentheses, which
    // turns "OPEN" into "OPEN (GET)".
    data_hooks().statement_name = [] { return "GET"; };
    oi.runtime_name = dir + "/nodir/x.dat";
    // The object is still open from the create-missing call. Without this close the next call
    // would be a plain open of an open object, which leaves it as it is, and the new name would
    // not be tried.
    close_object(a, 0);
    open_object(a, 0, 0, 0, 0, 0);
    EXPECT_EQ(test::last_report().operation, "OPEN (GET)");
}

TEST_F(objects_test, key_descriptions_are_checked)
{
    EXPECT_THROW(build_key_descs(many), test::run_ended);
    EXPECT_NE(test::report_text().find("Too may indices for object 'MANY'"), std::string::npos);
    // The first failure leaves fatal state and report text behind; both are cleared so that the
    // second check sees only its own failure.
    reset_fatal_state();
    test::report_text().clear();
    EXPECT_THROW(build_key_descs(no_keys), test::run_ended);
    EXPECT_NE(test::report_text().find("No key descriptions for object 'BARE'"), std::string::npos);
}

// The compiler's 0x0002 (NO-ROWID, or a record attached without its whole
// layout) is no open mode: such an object is written to like any other. A
// record built at run time carries its open mode in the same bits.
TEST_F(objects_test, the_open_mode_of_a_compiled_object_comes_from_its_open_statements)
{
    // The same file as the compiled object's, so the lines read at the end show the writes of both
    // programs.
    std::string file = dir + "/marked.txt";
    std::ofstream(file) << "";
    test::image run_time;
    uint32_t line = run_time.field("line", 10, 'A');
    uint32_t defined = run_time.object("DEFINED", 'T', file, {line}, op_object::flag_no_rowid_or_partial);
    EXPECT_EQ(info_of(marked).flags & objf::mode_bits, 0u);
    std::memcpy(object_record(marked), "compiled  ", 10);
    EXPECT_EQ(insert_record(marked, 0, nullptr), 0); // opened implicitly for writing
    EXPECT_EQ(close_object(marked, 0), 0);
    // an OPEN with read-only gives the mode, and the implicit open keeps it
    ASSERT_EQ(open_object(marked, 0, openm::read_only, 0, 1, 0), 0);
    EXPECT_EQ(close_object(marked, 0), 0);
    // Closing does not forget the mode: the implicit open is read-only again and the insert fails.
    EXPECT_EQ(insert_record(marked, 0, nullptr), -1);

    // Offsets such as "defined" mean something only in their own image, so the built program must
    // be current while they are used, and the old one is put back afterwards.
    data_program* was = current_data();
    data_program* built = new_data_program(run_time.code.data(), run_time.data.data(), run_time.first_object,
                                           object_source::run_time);
    set_current_data(built);
    EXPECT_EQ(info_of(defined).flags & objf::mode_bits, objf::read_only);
    std::memcpy(object_record(defined), "run time  ", 10);
    EXPECT_EQ(insert_record(defined, 0, nullptr), -1); // opened read-only
    free_data_program(built);
    set_current_data(was);
    std::ifstream in(file);
    std::string first, second;
    std::getline(in, first);
    // The record's trailing blanks are gone and the line ends in CR LF, of which getline() leaves
    // the CR. The missing second line shows that neither refused insert wrote anything.
    EXPECT_EQ(first, "compiled\r");
    EXPECT_FALSE(std::getline(in, second));
}

TEST_F(objects_test, mode_and_object_flags)
{
    // Mode bits combine: 0x0041 is 0x0001 (next) with 0x0040 (lock) and gives both flags, while 0
    // gives none.
    struct {
        uint32_t mode, flags;
    } cases[] = {
        {0x0001, amf::next},   {0x0002, amf::previous}, {0x0010, amf::first},   {0x0020, amf::last},
        {0x0100, amf::before}, {0x0200, amf::after},    {0x0080, amf::current}, {0x0041, amf::next | amf::lock},
        {0, 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(am_mode_flags(c.mode), c.flags) << c.mode;
    info_of(a).flags |= objf::in_transaction | objf::temporary;
    EXPECT_EQ(am_object_flags(a), 2u | 0x1000u);
    // This bit passes through to the result unchanged, beside the two converted ones.
    info_of(a).flags |= 0x20000000;
    EXPECT_EQ(am_object_flags(a), 2u | 0x1000u | 0x20000000u);
}

}  // namespace
}  // namespace quo
