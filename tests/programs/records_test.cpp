// Record programs whose results lie outside their returned values: the
// bytes of the text files they write, and objects taken from a dictionary
// on the installation's database, whose broken layouts end the compile.
#include "embedded_runs.h"

#include "base/fatal.h"
#include "base/settings.h"
#include "data/access/am.h"
#include "data/access/filedef.h"
#include "data/access/odbc.h"
#include "data/access/rdbms_io.h"
#include "data/dictionary.h"
#include "data/dictionary_rows.h"
#include "platform/env.h"

namespace quo::testing {
namespace {

class RecordPrograms : public ProgramRuns {};

TEST_F(RecordPrograms, TextFilesAreWrittenByteForByte)
{
    compile("files", "object tl type text file 'lines.txt' record ln pic x(12) end-record\n"
                     "object fx type fixed-length-text file 'fixed.txt' record fl pic x(4) end-record\n"
                     "object ext type external separator ';' file 'ext.txt' record e_a pic x(4) e_n pic 9(3)\n"
                     "  end-record\n"
                     "object csvf type csv file 'data.csv' record c_a pic x(4) c_n pic 9(3) end-record\n"
                     "procedure main\n"
                     "open tl create truncate\nset ln = 'first line'\ninsert tl\nset ln = ' '\ninsert tl\n"
                     "set ln = 'last'\ninsert tl\n"
                     "open fx create truncate\nset fl = 'ab'\ninsert fx\n"
                     "open ext create truncate\nset e_a = 'ab'\nset e_n = 12\ninsert ext\n"
                     "open csvf create truncate\nset c_a = 'x y'\nset c_n = 5\ninsert csvf\n"
                     "end\n");
    ASSERT_EQ(run_main("files"), 0) << out;
    EXPECT_EQ(read_all(root_ / "lines.txt"), "first line\r\n\r\nlast\r\n");
    EXPECT_EQ(read_all(root_ / "fixed.txt"), "ab  \r\n");
    EXPECT_EQ(read_all(root_ / "ext.txt"), "ab;12\r\n");
    EXPECT_EQ(read_all(root_ / "data.csv"), "\"x y\",5\r\n");
}

// OPEN ... TRUNCATE FILE IS without PERMANENT opens a work file: the
// compiler says TEMPORARY is assumed, the program reads back what it wrote,
// and the file is gone when the run ends.
TEST_F(RecordPrograms, ATruncateWithFileIsOpensAWorkFile)
{
    write("work.spl", "object w type text file 'w.txt' record ln pic x(8) end-record\n"
                      "procedure main returning back pic x(8)\nopen w truncate file is 'work.txt'\n"
                      "set ln = 'kept'\ninsert w\nset ln = ' '\nget w first\nset back = ln\nend\n");
    ASSERT_EQ(run({"-ln", "work.spl"}, out), 0) << out;
    EXPECT_NE(out.find("INFO  TEMPORARY assumed for TRUNCATE with FILE IS - 'w'"), std::string::npos) << out;
    ASSERT_EQ(run_main("work"), 0) << out;
    EXPECT_EQ(values, lines{"kept"});
    EXPECT_FALSE(fs::exists(root_ / "work.txt"));
}

// A run that leaves a transaction open, at its end or at CLOSE ALL, has it
// rolled back with its report and fails: the row is not there afterwards.
TEST_F(RecordPrograms, ATransactionLeftOpenIsRolledBackAndTheRunFails)
{
    if (find_sqlite_driver().empty())
        GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
    const std::string object = "object t type indexed file 't' record k pic 9(4) end-record key k\n";
    compile("count", object + "procedure main returning n pic 9(4)\nset n = 0\nselect n = count(*) from t\n"
                              "detail\nset k = 0\nend-select\nend\n");
    struct row {
        const char* ending;
        const char* report;
    } rows[] = {
        {"", "TRANSACTION active upon termination (transaction rolled back)"},
        {"close all\n", "CLOSE ALL during TRANSACTION (transaction rolled back)"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.report);
        compile("open_work", object + "procedure main\nopen t create truncate\nbegin work\nset k = 1\ninsert t\n" +
                                 r.ending + "end\n");
        EXPECT_EQ(run_main("open_work"), 255) << out;
        EXPECT_NE(out.find(r.report), std::string::npos) << out;
        ASSERT_EQ(run_main("count"), 0) << out;
        EXPECT_EQ(values, lines{"0"});
    }
}

// A table made for fewer fields than the object now holds: the insert ends
// the run with the method's message for a definition that does not match.
TEST_F(RecordPrograms, AnInsertIntoATableThatLacksAFieldSaysSo)
{
    if (find_sqlite_driver().empty())
        GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
    compile("narrow", "object t type indexed file 't' record k pic 9(4) end-record key k\n"
                      "procedure main\nopen t create truncate\nset k = 1\ninsert t\nend\n");
    compile("wide", "object t type indexed file 't' record k pic 9(4) v pic x(4) end-record key k\n"
                    "procedure main\nopen t\nset k = 2\nset v = 'ab'\ninsert t\nend\n");
    ASSERT_EQ(run_main("narrow"), 0) << out;
    EXPECT_EQ(run_main("wide"), 255) << out;
    EXPECT_NE(out.find("I/O OPERATION: INSERT\nERROR STATUS: File error 105 - File definition incorrect or corrupt\n"),
              std::string::npos)
        << out;
}

// A row whose date the field cannot hold (after 6 June 2079) fails its
// GET: the I/O error report without ON ERROR, FILE_STATUS 10013 with it,
// never another date; the GET NEXT after it reads the next row.
TEST_F(RecordPrograms, ARowWithADateTheFieldCannotHoldFailsItsGet)
{
    if (find_sqlite_driver().empty())
        GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
    const std::string object = "object t type indexed file 't' record k pic 9(4) d type date end-record key k\n";
    compile("fill", object + "procedure main\nopen t create truncate\nset k = 1\nset d = 40000\ninsert t\n"
                             "set k = 2\ninsert t\nend\n");
    ASSERT_EQ(run_main("fill"), 0) << out;
    const std::string table = "\"" + root_.filename().string() + "_t\"";
    // The object's own fields are the columns f1 and f2.
    std::string sql = "update " + table + " set f2 = '2100-01-01' where f1 = 1;";
    for (char& c : sql)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    write("update.sql", sql + "\n");
    const std::string command =
        "sqlite3 '" + (root_ / "data" / "quolan.db").string() + "' < '" + (root_ / "update.sql").string() + "' 2>&1";
    std::FILE* p = ::popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char answer[256] = "";
    const size_t got = std::fread(answer, 1, sizeof answer - 1, p);
    ::pclose(p);
    ASSERT_EQ(std::string(answer, got), "");
    compile("plain", object + "procedure main\nget t first\nend\n");
    EXPECT_EQ(run_main("plain"), 255) << out;
    EXPECT_NE(out.find("ERROR STATUS: QUOLAN error 10013 - Value out of range for its field"), std::string::npos) << out;
    compile("handled", object + "procedure main returning e pic 9(5) n pic 9(4)\n"
                                "get t first on error set e = file_status() end-on\nget t next\nset n = k\nend\n");
    ASSERT_EQ(run_main("handled"), 0) << out;
    EXPECT_EQ(values, (lines{"10013", "2"}));
}

// A dictionary at root/dict/ whose tables are tables of the installation's
// embedded database, written here through the data layer as every program
// reaches them, and then named to quocmp and quospl by QUODICT.
class DictionaryPrograms : public EmbeddedRuns {
protected:
    // cust (id 7): c_no 4 digits, c_name 10 characters; key c_no.
    std::vector<dict_row> customer(int name_offset = 2, int recsize = 12, int name_desc = 10)
    {
        return {object_row("cust", 7, recsize, 'M', "dcust"),
                field_row("c_no", 1, 0x2080, 'N', 2),
                field_row("c_name", 2, name_desc, name_desc == 10 ? 'A' : 'D', name_desc == 10 ? 10 : 2),
                record_row(7, 1, 0),
                record_row(7, 2, name_offset),
                key_row(7, 1, 0, {1})};
    }

    // quocmp with the dictionary: its exit status, its output in out.
    int compile_with_dictionary(const std::string& name, const std::string& text)
    {
        write(name + ".spl", text);
        return run({"-l", name + ".spl"}, out);
    }
};

TEST_F(DictionaryPrograms, AnObjectFromTheDictionaryIsWrittenAndRead)
{
    make_dictionary("dict", customer());
    ASSERT_EQ(compile_with_dictionary("dictobj", "procedure main returning n pic x(10) k pic 9(4)\n"
                                                 "open cust create\nset c_no = 3\nset c_name = 'from dict'\n"
                                                 "insert cust\nset c_name = ' '\nset c_no = 0\n"
                                                 "get cust key is 3\nset n = c_name\nset k = c_no\nend\n"),
              0)
        << out;
    EXPECT_EQ(run_main("dictobj"), 0) << out;
    EXPECT_EQ(values, (lines{"from dict", "3"}));
}

TEST_F(DictionaryPrograms, BrokenLayoutsEndTheCompileWithTheirMessage)
{
    struct row {
        int name_offset, recsize, name_desc;
        const char* message;
    };
    const row rows[] = {
        {3, 12, 10, "dict_err: rec offsets invalid for object cust"},
        {2, 14, 10, "dict_err: record size wrong for object 'cust'"},
        {2, 4, 0x2081, "dict_err: definition of field 'c_name' invalid"},
    };
    int n = 0;
    for (const row& r : rows) {
        make_dictionary("dict" + std::to_string(++n), customer(r.name_offset, r.recsize, r.name_desc));
        EXPECT_EQ(compile_with_dictionary("broken", "procedure main\ninsert cust\nend\n"), 1) << r.message;
        EXPECT_NE(out.find(r.message), std::string::npos) << r.message << "\n" << out;
        EXPECT_FALSE(fs::exists(root_ / "broken.op6")) << r.message;
    }
}

}  // namespace
}  // namespace quo::testing
