// The wizards end to end, as a user drives them through quoenq_scripted.
#include "enquiry_runs.h"

namespace quo::testing {
namespace {

using Wizards = EnquiryRuns;

TEST_F(Wizards, Debug)
{
    enquiry_file("w.enq", "select custno, balance from customer\nwhere custno > 1 and balance < 2 or custno = 3\n");
    EXPECT_EQ(run_generator("key 'w'\nsnap where\nkey enter\nsnap after\nkey Esc\n", {"w.enq"}), 0) << transcript;
    std::cout << transcript << "\n" << enquiry_text("w.enq");
}

}  // namespace
}  // namespace quo::testing
