// The enquiry generator end to end, as a user drives it: the directory
// screen, a new enquiry built from the dictionary and saved, the file
// commands and the programs they start, bad files, a save that fails.
#include "enquiry_runs.h"

namespace quo::testing {
namespace {

using Generator = EnquiryRuns;

TEST_F(Generator, ListsTheEnquiryFilesWithTheirDescriptions)
{
    enquiry_file("a.enq", "//Alpha\nselect custno from customer\n");
    enquiry_file("b.enq", "select\n");
    EXPECT_EQ(run_generator("snap directory\nkey Esc\n"), 0) << transcript;
    EXPECT_NE(transcript.find("   a.enq                                Alpha\n   b.enq\n"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("| Select eXecute Add Remove Edit Directory Batch Next-Scr Prev-Scr Find Others |"),
              std::string::npos);
    // An operator below level 5 has no Select, Add, Remove or Edit.
    operator_level(3);
    EXPECT_EQ(run_generator("snap directory\nkey Esc\n"), 0) << transcript;
    EXPECT_NE(transcript.find("| eXecute Directory Batch Next-Scr Prev-Scr Find Others"), std::string::npos)
        << transcript;
}

TEST_F(Generator, BuildsAndSavesANewEnquiry)
{
    const char* steps =
        "key 'a'\nline cust\nline Y\nline Customers\nline S\n"  // the new file, its comment and kind
        "key 'f'\nline customer\nkey 'n'\n"                        // the object, not all its fields
        "key enter\nkey enter\nkey page_down\nkey page_down\n" // custno, custname
        "key enter\n"                                          // the where seam: the selected fields
        "snap main\n"
        "key 'o'\nkey down\nkey enter\nkey down\nkey enter\nkey Esc\n"  // order by custname descending
        "key Esc\nkey enter\n"                                         // saved
        "key Esc\n";
    EXPECT_EQ(run_generator(steps), 0) << transcript;
    EXPECT_EQ(enquiry_text("cust.enq"), "// Customers\nselect\n\tcustno\n\tcustname\nfrom\n\tcustomer\n"
                                        "order by custname descending \nformat is lst\n")
        << transcript;
    // Opened again and left: the file is as it was.
    EXPECT_EQ(run_generator("key Esc\n", {"cust"}), 0) << transcript;
    EXPECT_EQ(enquiry_text("cust.enq"), "// Customers\nselect\n\tcustno\n\tcustname\nfrom\n\tcustomer\n"
                                        "order by custname descending \nformat is lst\n");
}

}  // namespace
}  // namespace quo::testing
