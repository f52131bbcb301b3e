// A table that a tool makes from its run-time definition of a dictionary
// object is the table a compiled program opens: the relational method
// names a dictionary field's column by its dictionary id, whatever order
// the tool or the program meets the fields in.
#include "embedded_runs.h"

#include <cstring>

#include "base/bytes.h"
#include "compiler/object_defs.h"
#include "data/objects.h"
#include "data/records.h"

namespace quo::testing {
namespace {

class ToolTables : public EmbeddedRuns {};

TEST_F(ToolTables, AToolsTableIsReadByACompiledProgram)
{
    const std::string file = (root_ / "stock").string();
    make_dictionary("dict", {object_row("stock", 5, 12, 'I', file.c_str()), field_row("s_no", 1, 0x2080, 'N', 2),
                             field_row("s_name", 2, 10, 'A', 10), record_row(5, 1, 0), record_row(5, 2, 2),
                             key_row(5, 1, 0, {1})});
    ASSERT_GE(open_dictionaries(location.c_str(), 1), 0);
    uint32_t o = build_object_def("stock");
    ASSERT_NE(o, 0u) << object_def_message();
    object_defs_program();
    ASSERT_EQ(open_object_quiet(o, 0, openm::create, 0, 1), 0) << iserrno;
    uint8_t* r = object_record(o);
    for (int n : {2, 1}) {
        put_be16(r, n);
        std::memcpy(r + 2, n == 1 ? "first     " : "second    ", 10);
        ASSERT_EQ(insert_record(o, 0, nullptr), 0) << iserrno;
    }
    close_object(o, 0);
    end_object_defs();
    close_dictionaries();
    release_database();

    // The program names s_name before s_no, so that its own numbering of
    // the fields differs from the tool's.
    write("reader.spl", "procedure main returning names pic x(40)\n"
                        "select s_name, s_no from stock order by s_no\n"
                        "detail\n    string names appending s_name appending str(s_no) appending '.'\n"
                        "end-select\nend\n");
    ASSERT_EQ(run({"-l", "reader.spl"}, out), 0) << out;
    ASSERT_EQ(run_main("reader"), 0) << out;
    EXPECT_EQ(values, (lines{"first1.second2."}));
}

}  // namespace
}  // namespace quo::testing
