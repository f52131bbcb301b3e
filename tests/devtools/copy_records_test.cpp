// The record copy in the test process, where its counters can be seen:
// the transactions of a copy into a table, and the conversions between
// numbers and texts.
#include "copy_fixture.h"

#include "base/login.h"
#include "base/textwin/screen.h"
#include "compiler/object_defs.h"
#include "data/objects.h"
#include "devtools/copy_utility.h"

namespace quo::testing {
namespace {

class RecordCopy : public CopyRuns {
protected:
    void SetUp() override
    {
        CopyRuns::SetUp();
        if (IsSkipped())
            return;
        reset_copy_state();
        messages_state().batch_mode = true;
        copy_options().batch = true;
        copy_options().answer_mode = 2;
        login().security_level = 9;
        register_data_hooks();
    }
    void TearDown() override
    {
        end_object_defs();
        close_dictionaries();
        reset_copy_state();
        messages_state().batch_mode = false;
        CopyRuns::TearDown();
    }
    // A copy of a flat file into an object, as quocopy -b - file object does.
    int copy_flat_into(const std::string& flat, const std::string& object)
    {
        copy_run& r = copy_state();
        EXPECT_GE(open_dictionaries(location.c_str(), 1), 0);
        begin_object_defs();
        r.flat_name = flat;
        r.dest = define_object(object.c_str(), 1);
        define_flat_file();
        object_defs_program();
        EXPECT_TRUE(open_copy_source() && open_copy_destination(true));
        return copy_records();
    }
};

TEST_F(RecordCopy, ACopyIntoATableCommitsEveryInterval)
{
    const std::string file = (root_ / "nums").string();
    make_dictionary("dict", {object_row("nums", 3, 2, 'I', file.c_str()), field_row("n", 1, 0x2080, 'N', 2),
                             record_row(3, 1, 0), key_row(3, 1, 0, {1})});
    std::string lines;
    for (int i = 1; i <= 250; ++i)
        lines += std::to_string(i) + "\n";
    write("nums.txt", lines);
    copy_options().commit_every = 100;
    EXPECT_EQ(copy_flat_into((root_ / "nums.txt").string(), "nums"), 1);
    EXPECT_EQ(copy_state().copied, 250);
    EXPECT_EQ(copy_state().commits, 3);  // after 100 and 200 records, and at the end
    EXPECT_EQ(sqlite("select count(*), sum(f_1) from " + table("nums")), "250|31375\n");
    // No transactions at all with an interval of 0.
    copy_options().commit_every = 0;
    copy_options().truncate = true;
    EXPECT_EQ(copy_flat_into((root_ / "nums.txt").string(), "nums"), 1);
    EXPECT_EQ(copy_state().commits, 0);
}

}  // namespace
}  // namespace quo::testing
