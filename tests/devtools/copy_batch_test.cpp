// Batch runs of the copy utility: flat files in formats E and P, indexed
// objects of the embedded database, conversions, duplicates and the
// insert-select between two tables.
#include "copy_fixture.h"

namespace quo::testing {
namespace {

class CopyBatch : public CopyRuns {
protected:
    // cust: c_name 10 characters (the key), c_qty 7 digits with 2 decimals.
    void customers()
    {
        make_dictionary("dict", {object_row("cust", 3, 14, 'I', "cust"), field_row("c_name", 1, 10, 'A', 10),
                                 field_row("c_qty", 2, 0x20A2, 'N', 4), record_row(3, 1, 0), record_row(3, 2, 10),
                                 key_row(3, 1, 0, {1})});
    }
};

TEST_F(CopyBatch, AnObjectGoesToAFlatFileInEitherFormat)
{
    customers();
    write("in.csv", "\"Smith\",12.5\n\"O\"\"Neil\",3\n");
    ASSERT_EQ(copy({"-b", "-p", "-", "in.csv", "cust"}), 0) << out;
    EXPECT_EQ(sqlite("select f_1 || '|' || f_2 from " + table("cust") + " order by 1"), "O\"Neil|3\nSmith|12.5\n");
    ASSERT_EQ(copy({"-b", "cust", "-", "out.txt"}), 0) << out;
    EXPECT_EQ(read_all(root_ / "out.txt"), "O\"Neil|3.00\r\nSmith|12.50\r\n");
    ASSERT_EQ(copy({"-b", "-p", "cust", "-", "out.csv"}), 0) << out;
    EXPECT_EQ(read_all(root_ / "out.csv"), "\"O\"\"Neil\",3.00\r\n\"Smith\",12.50\r\n");
}

// seq (4 digits) and text (12 characters) in a text file, an indexed
// object keyed by seq and a second text file.
std::vector<dict_row> lines_objects()
{
    return {object_row("lines", 4, 16, 'T', "lines.txt"), object_row("ilines", 5, 16, 'I', "ilines"),
            object_row("back", 6, 16, 'T', "back.txt"),   field_row("seq", 1, 0x1080, 'Z', 4),
            field_row("text", 2, 12, 'A', 12),             record_row(4, 1, 0),
            record_row(4, 2, 4),                           record_row(5, 1, 0),
            record_row(5, 2, 4),                           record_row(6, 1, 0),
            record_row(6, 2, 4),                           key_row(5, 1, 0, {1})};
}

TEST_F(CopyBatch, ATextObjectGoesIntoATableAndBackByteForByte)
{
    make_dictionary("dict", lines_objects());
    const std::string text = "0003third line\r\n0001first\r\n0002  second\r\n";
    write("lines.txt", text);
    ASSERT_EQ(copy({"-b", "lines", "ilines"}), 0) << out;
    EXPECT_EQ(sqlite("select count(*) from " + table("ilines")), "3\n");
    ASSERT_EQ(copy({"-b", "ilines", "back"}), 0) << out;
    EXPECT_EQ(read_all(root_ / "back.txt"), "0001first\r\n0002  second\r\n0003third line\r\n");
    ASSERT_EQ(copy({"-b", "-r", "-t", "ilines", "back"}), 0) << out;
    EXPECT_EQ(read_all(root_ / "back.txt"), "0003third line\r\n0002  second\r\n0001first\r\n");
}

// a (id 12) is the new version of a_old (id 7): its field "label" (id 3)
// was "name" (id 2), and "count" is new. a_copy has a_old's fields and a
// unique key, where a_old's key allows duplicates.
std::vector<dict_row> versions(int a_key_flags = 0)
{
    auto a = object_row("a", 12, 12, 'I', "anew");
    a.number("obj_old_id", 7);
    auto label = field_row("label", 3, 8, 'A', 8);
    label.number("fld_old_id", 2);
    return {object_row("a_old", 7, 10, 'I', "aold"), a,
            field_row("k", 1, 0x2080, 'N', 2),      field_row("name", 2, 8, 'A', 8),
            label,                                  field_row("count", 4, 0x2080, 'N', 2),
            record_row(7, 1, 0),                    record_row(7, 2, 2),
            record_row(12, 1, 0),                   record_row(12, 3, 2),
            record_row(12, 4, 10),                  key_row(7, 1, 1, {1}),
            key_row(12, 1, a_key_flags, {1}),       object_row("a_copy", 14, 10, 'I', "acopy"),
            record_row(14, 1, 0),                   record_row(14, 2, 2),
            key_row(14, 1, 0, {1})};
}

TEST_F(CopyBatch, AnUpdateGivesTheNewVersionTheOldOnesRows)
{
    make_dictionary("dict", versions());
    write("old.csv", "1,\"one\"\n2,\"two\"\n");
    ASSERT_EQ(copy({"-b", "-p", "-", "old.csv", "a_old"}), 0) << out;
    ASSERT_EQ(copy({"-b", "-Y", "a"}), 0) << out;
    EXPECT_EQ(sqlite("select f_1 || ':' || f_3 || ':' || f_4 from " + table("anew") + " order by f_1"),
              "1:one:0\n2:two:0\n");
    EXPECT_NE(sqlite("select count(*) from " + table("aold")).find("no such table"), std::string::npos);
    EXPECT_NE(out.find("Old version of data removed"), std::string::npos) << out;
    EXPECT_NE(read_all(root_ / "quocopy.log").find("QUOCOPY LOG FILE - UPDATING DATA FOR NEW VERSIONS"),
              std::string::npos);
}

TEST_F(CopyBatch, RecordsTheNewVersionRefusesKeepTheOldVersion)
{
    make_dictionary("dict", versions());
    write("old.csv", "1,\"one\"\n1,\"again\"\n2,\"two\"\n");
    ASSERT_EQ(copy({"-b", "-p", "-", "old.csv", "a_old"}), 0) << out;
    EXPECT_EQ(copy({"-b", "-Y", "a"}), 1) << out;
    EXPECT_EQ(sqlite("select count(*) from " + table("anew")), "2\n");
    EXPECT_EQ(sqlite("select count(*) from " + table("aold")), "3\n");
    EXPECT_NE(out.find("** Error encountered when creating indices!"), std::string::npos) << out;
    EXPECT_NE(out.find("1 duplicate record(s) not copied"), std::string::npos) << out;
    EXPECT_NE(out.find("' not removed!"), std::string::npos) << out;
}

TEST_F(CopyBatch, DuplicatesAreReportedByTheirKeyAndCounted)
{
    make_dictionary("dict", versions());
    write("old.csv", "1,\"one\"\n1,\"again\"\n2,\"two\"\n");
    ASSERT_EQ(copy({"-b", "-p", "-", "old.csv", "a_old"}), 0) << out;
    // Record by record (-s): the second record with key 1 is refused.
    EXPECT_EQ(copy({"-b", "-s", "a_old", "a_copy"}), 1) << out;
    EXPECT_NE(out.find("DUPLICATE:"), std::string::npos) << out;
    EXPECT_NE(out.find(" k = 1"), std::string::npos) << out;
    EXPECT_NE(out.find("Total records copied to '" + bare_table("acopy") + "' = 2"), std::string::npos) << out;
    EXPECT_NE(out.find("1 duplicate record(s) not copied"), std::string::npos) << out;
    EXPECT_EQ(sqlite("select f_1 || f_2 from " + table("acopy") + " order by f_1"), "1one\n2two\n");
    // Between two tables: one statement, which the unique index refuses,
    // then the table made again record by record.
    EXPECT_EQ(copy({"-b", "-t", "a_old", "a_copy"}), 1) << out;
    EXPECT_NE(out.find("Copying records..."), std::string::npos) << out;
    EXPECT_NE(out.find("** Error encountered when creating indices!"), std::string::npos) << out;
    EXPECT_NE(out.find("** Regenerating file to ignore possible duplicates."), std::string::npos) << out;
    EXPECT_NE(out.find("1 duplicate record(s) not copied"), std::string::npos) << out;
    EXPECT_EQ(sqlite("select f_1 || f_2 from " + table("acopy") + " order by f_1"), "1one\n2two\n");
}

TEST_F(CopyBatch, TheInsertSelectCopiesBetweenTwoTables)
{
    make_dictionary("dict", versions());
    write("old.csv", "1,\"one\"\n2,\"two\"\n");
    ASSERT_EQ(copy({"-b", "-p", "-", "old.csv", "a_old"}), 0) << out;
    ASSERT_EQ(copy({"-b", "a_old", "a_copy"}), 0) << out;
    EXPECT_NE(out.find("Copying records..."), std::string::npos) << out;
    EXPECT_NE(out.find("Finished copying records to '" + bare_table("acopy") + "'"), std::string::npos) << out;
    EXPECT_EQ(sqlite("select f_1 || f_2 from " + table("acopy") + " order by f_1"), "1one\n2two\n");
    EXPECT_EQ(sqlite("select count(*) from sqlite_master where type = 'index' and tbl_name = '" + bare_table("acopy") + "'"), "1\n");
}

TEST_F(CopyBatch, RefusalsEndWithStatus2)
{
    auto memory = object_row("mem", 9, 2, 'M', "/mem/m");
    std::vector<dict_row> rows = versions();
    rows.push_back(memory);
    rows.push_back(record_row(9, 1, 0));
    rows.push_back(key_row(9, 1, 0, {1}));
    make_dictionary("dict", rows);
    write("old.csv", "1,\"one\"\n");
    ASSERT_EQ(copy({"-b", "-p", "-", "old.csv", "a_old"}), 0) << out;
    // The destination exists, and neither -t nor -m says what to do.
    EXPECT_EQ(copy({"-b", "-p", "-", "old.csv", "a_old"}), 2) << out;
    EXPECT_NE(out.find("Destination file '" + bare_table("aold") + "' remains unchanged."), std::string::npos)
        << out;
    EXPECT_EQ(copy({"-b", "mem", "-", "m.txt"}), 2) << out;
    EXPECT_NE(out.find("Internal error: Unexpected I/O subroutine call (1)"), std::string::npos) << out;
    EXPECT_EQ(copy({"-b", "-", "a.txt", "-", "b.txt"}), 2) << out;
    EXPECT_NE(out.find("Source & destination objects must be different"), std::string::npos) << out;
    // Below level 8 no object's file is made, emptied or added to.
    register_level(7);
    EXPECT_EQ(copy({"-b", "-t", "-p", "-", "old.csv", "a_old"}), 2) << out;
    EXPECT_NE(out.find("You require level 8 security to create/delete objects."), std::string::npos) << out;
    EXPECT_EQ(sqlite("select count(*) from " + table("aold")), "1\n");
}

// A batch run has no window: what stops it before anything is copied
// reaches its caller on standard error.
TEST_F(CopyBatch, ABatchRunThatCannotStartSaysWhyOnStandardError)
{
    customers();
    struct row {
        std::vector<std::string> args;
        std::string server;
        int status;
        std::string error;
    } rows[] = {
        {{"-b", "-q", "cust", "-", "x.txt"}, "", 2, "Usage:\n  quocopy [-d dict] [-w dir] [-c <n>] [-rstmnNpb]"},
        {{"-b", "-c", "1x", "cust", "-", "x.txt"}, "", 2, "Usage:\n"},
        {{"-b", "-f"}, "", 2, "Usage:\n"},
        {{"-b", "cust", "-", "x.txt"}, "QUOSERVER=127.0.0.1", 255, "QUOCOPY: SERVER 127.0.0.1 CONNECTION (connect)"},
    };
    const std::vector<std::string> env = extra_env_;
    for (const row& r : rows) {
        SCOPED_TRACE(r.args[1]);
        extra_env_ = env;
        if (!r.server.empty())
            extra_env_.push_back(r.server);
        const pid_t pid = start_program("quocopy", r.args, "stdout.txt", "stderr.txt");
        EXPECT_EQ(wait_program(pid, "stdout.txt", out), r.status) << out;
        EXPECT_EQ(read_all(root_ / "stderr.txt").rfind(r.error, 0), 0u) << read_all(root_ / "stderr.txt");
    }
    extra_env_ = env;
}

// The files a run makes are group-writable, but never more open than the
// caller's own file-creation mask allows.
TEST_F(CopyBatch, FilesAreMadeWithinTheCallersMask)
{
    customers();
    write("in.csv", "\"Smith\",12.5\n");
    ASSERT_EQ(copy({"-b", "-p", "-", "in.csv", "cust"}), 0) << out;
    for (auto [mask, mode] : {std::pair{mode_t(022), 0644}, {mode_t(077), 0600}, {mode_t(0), 0664}}) {
        const mode_t caller = ::umask(mask);
        const int status = copy({"-b", "-t", "cust", "-", "out.txt"});
        ::umask(caller);
        ASSERT_EQ(status, 0) << out;
        EXPECT_EQ(fs::status(root_ / "out.txt").permissions() & fs::perms::all, fs::perms(mode)) << std::oct << mask;
        fs::remove(root_ / "out.txt");
    }
}

TEST_F(CopyBatch, ALoopInTheOldIdsIsCutOff)
{
    auto a = object_row("a", 12, 2, 'T', "a.txt");
    a.number("obj_old_id", 13);
    auto b = object_row("b", 13, 2, 'T', "b.txt");
    b.number("obj_old_id", 12);
    make_dictionary("dict", {a, b, field_row("k", 1, 0x2080, 'N', 2), record_row(12, 1, 0), record_row(13, 1, 0)});
    EXPECT_EQ(copy({"-b", "-Y", "a"}), 1) << out;
    EXPECT_NE(out.find("Probable loop in old ID list for 'a'"), std::string::npos) << out;
}

TEST_F(CopyBatch, AnUpdateConvertsBetweenNumbersAndTexts)
{
    // conv (id 21) follows conv_old (id 20): amount became a text and
    // qty_text a number, each under a new id whose old id is the field's.
    auto conv = object_row("conv", 21, 14, 'T', "conv_new.txt");
    conv.number("obj_old_id", 20);
    auto amount_t = field_row("amount_t", 8, 10, 'A', 10);
    amount_t.number("fld_old_id", 7);
    auto qty = field_row("qty", 6, 0x1080, 'Z', 4);
    qty.number("fld_old_id", 5);
    make_dictionary("dict", {object_row("conv_old", 20, 13, 'T', "conv_old.txt"), conv,
                             field_row("amount", 7, 0x10A2, 'Z', 7), field_row("qty_text", 5, 6, 'A', 6), amount_t,
                             qty, record_row(20, 7, 0), record_row(20, 5, 7), record_row(21, 8, 0),
                             record_row(21, 6, 10)});
    write("conv_old.txt", "0001250abc\r\n0000300  42\r\n");
    ASSERT_EQ(copy({"-b", "-Y", "conv"}), 0) << out;
    // A number of two decimals into a text keeps them, without leading
    // blanks; a text that is no number gives 0.
    EXPECT_EQ(read_all(root_ / "conv_new.txt"), "12.50     0000\r\n3.00      0042\r\n");
    EXPECT_FALSE(fs::exists(root_ / "conv_old.txt"));
}

TEST_F(CopyBatch, ALoadFromDistributionFilesAndADataAreaCopy)
{
    make_dictionary("dict", {object_row("dist", 9, 6, 'I', "dist"), field_row("k", 1, 0x2080, 'N', 2),
                             field_row("code", 2, 4, 'A', 4), record_row(9, 1, 0), record_row(9, 2, 2),
                             key_row(9, 1, 0, {1})});
    // A distribution file: the records in their stored form, each with a
    // line end.
    write("dist.dat", std::string("\0\x05" "abcd\n\0\x02" "wxyz\n", 14));
    ASSERT_EQ(copy({"-i", "-b"}), 0) << out;
    EXPECT_EQ(sqlite("select f_1 || f_2 from " + table("dist") + " order by f_1"), "2wxyz\n5abcd\n");
    EXPECT_EQ(read_all(root_ / "quocopy.log").rfind("QUOCOPY LOG FILE - LOADING DATA\n", 0), 0u);

    // The data area copied into another directory, its log there.
    const fs::path area = root_ / "area2";
    fs::create_directories(area);
    ASSERT_EQ(copy({"-b", "-z", area.string()}), 0) << out;
    EXPECT_EQ(sqlite("select f_1 || f_2 from \"" + bare_table("dist").replace(0, root_.filename().string().size(), "area2") +
                     "\" order by f_1"),
              "2wxyz\n5abcd\n");
    EXPECT_EQ(read_all(area / "quocopy.log").rfind("QUOCOPY LOG FILE - COPY RDBMS DATA AREA\n", 0), 0u);
    EXPECT_EQ(copy({"-b", "-z", "area2"}), 2) << out;
    EXPECT_NE(out.find("ERROR: Destination directory must be full path name!"), std::string::npos) << out;
    EXPECT_EQ(copy({"-b", "-z", "/elsewhere/" + root_.filename().string()}), 2) << out;
    EXPECT_NE(out.find("ERROR: Source and destination data areas are the same!"), std::string::npos) << out;
}

TEST_F(CopyBatch, ADictionaryUnlikeItsDistributionVersionIsLoadedByTheLoader)
{
    make_dictionary("dict", lines_objects());
    // The distribution's object table says "lines" is of another size: the
    // run wants the dictionary loader, which is not there.
    dict_row distributed = object_row("lines", 4, 99, 'T', "lines.txt");
    std::string slot(reinterpret_cast<const char*>(distributed.data()), size_t(dict_record_size(dict_object_table)));
    fs::create_directories(root_ / "dict");
    write("dict/O4.dat", slot + "\n");
    EXPECT_EQ(copy({"-b", "-Y"}), 2) << out;
    EXPECT_NE(out.find("Checking dictionary against the distribution version."), std::string::npos) << out;
    EXPECT_NE(out.find("The dictionary definitions loaded into the database do not"), std::string::npos) << out;
    EXPECT_NE(out.find("Can't execute '" + (root_ / "bin" / "dorvak").string() + "'"), std::string::npos) << out;
    // The same size: the check passes.
    distributed = object_row("lines", 4, 16, 'T', "lines.txt");
    slot.assign(reinterpret_cast<const char*>(distributed.data()), size_t(dict_record_size(dict_object_table)));
    write("dict/O4.dat", slot + "\n");
    EXPECT_EQ(copy({"-b", "-Y"}), 0) << out;
    EXPECT_NE(out.find("Dictionary check complete."), std::string::npos) << out;
}

}  // namespace
}  // namespace quo::testing
