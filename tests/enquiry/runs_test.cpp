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
        "key Esc\n"                                            // the where screen, left as it is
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

TEST_F(Generator, UsageAndNamesRefused)
{
    // An unknown option, or two enquiry files: the usage line and 250.
    for (std::vector<std::string> args : {std::vector<std::string>{"-q"}, std::vector<std::string>{"a.enq", "b.enq"}}) {
        EXPECT_EQ(run_generator("snap usage\nkey enter\n", args), 250) << transcript;
        EXPECT_NE(transcript.find("Usage: quoenq_scripted [-a] [-e directory] file.enq"), std::string::npos)
            << transcript;
    }
    // A new name of 15 characters is refused.
    EXPECT_EQ(run_generator("key 'a'\nline fifteen-chars\nsnap refused\nkey enter\nkey Esc\nkey Esc\n"), 0);
    EXPECT_NE(transcript.find("File name to long"), std::string::npos) << transcript;
    EXPECT_FALSE(fs::exists(root_ / "q" / "fifteen-chars.enq"));
}

// Each bad file: the reader's diagnostics on the main window, "Errors found
// - can't modify", status 250, and the file as it was.
TEST_F(Generator, BadFilesAreNotOpened)
{
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"choose custno from customer\n", "SEL/UPD/INS/DEL required - 'choose'"},
        {"delete from orders where ordno = 1 extra\n", "Unknown text after query - 'extra'"},
        {"select custno from customer format is csv\n", "Unknown report format - 'csv'"},
        {"insert into orders values (1)\n", "VALUES clause not implemented"},
        {"select custno from customer where custno = $1\n", "Parameter substitution not allowed - '$1'"},
        {"select custno from customer where custname = 300\"-\"\n", "Invalid alpha literal string"},
        {"select // the fields\n custno from customer\n", "Comments only allowed at start of text"},
        {"select custno from customer where custname = \"" + std::string(290, 'x') + "\"\n",
         "Line longer than 257 characters"},
    };
    for (const auto& c : cases) {
        enquiry_file("bad.enq", c.text);
        EXPECT_EQ(run_generator("snap errors\nkey enter\n", {"bad.enq"}), 250) << transcript;
        EXPECT_NE(transcript.find(c.message), std::string::npos) << transcript;
        EXPECT_NE(transcript.find("Errors found - can't modify"), std::string::npos) << transcript;
        EXPECT_EQ(enquiry_text("bad.enq"), c.text);
    }
    // From the directory screen the program goes on there.
    EXPECT_EQ(run_generator("key 's'\nkey enter\nsnap back\nkey Esc\n"), 0) << transcript;
    EXPECT_NE(transcript.find("--- snap 1 back ---"), std::string::npos);
    EXPECT_NE(transcript.find("QUOLAN Query Maintenance"), std::string::npos);
}

// More errors than the diagnostics' limit: what was read stays shown
// under "Errors found - can't modify" before the run ends (or goes back to
// the directory screen).
TEST_F(Generator, AFileOfManyErrorsIsShownBeforeTheEnd)
{
    std::string text = "select custno from customer where custno = 1\n";
    for (int i = 1; i <= 45; ++i) text += " and custno = $" + std::to_string(i) + "\n";
    enquiry_file("many.enq", text);
    EXPECT_EQ(run_generator("snap errors\nkey enter\n", {"many.enq"}), 255) << transcript;
    for (const char* shown : {"Parameter substitution not allowed - '$40'", "Error limit exceeded - aborting",
                              "Errors found - can't modify"})
        EXPECT_NE(transcript.find(shown), std::string::npos) << shown << transcript;
    EXPECT_EQ(enquiry_text("many.enq"), text);
    // From the directory screen: the message, then the directory again.
    EXPECT_EQ(run_generator("key 's'\nsnap errors\nkey enter\nsnap back\nkey Esc\n"), 0) << transcript;
    const size_t back = transcript.find("--- snap 2 back ---");
    ASSERT_NE(back, std::string::npos) << transcript;
    EXPECT_NE(transcript.find("Errors found - can't modify"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("QUOLAN Query Maintenance", back), std::string::npos) << transcript;
}

// A name on the command line without a directory part is the new
// enquiry's name, as one with "./" is.
TEST_F(Generator, TheCommandLinesNameIsKept)
{
    for (const char* name : {"new.enq", "./new.enq", "new"}) {
        EXPECT_EQ(run_generator("snap dialog\nkey Esc\n", {name}), 0) << transcript;
        EXPECT_NE(transcript.find("new.enq"), std::string::npos) << name << transcript;
        EXPECT_FALSE(fs::exists(root_ / "q" / "new.enq"));
    }
}

// The help installed beside the programs: the painters' format, the
// generator's commands.
TEST_F(Generator, TheInstalledHelpIsShown)
{
    fs::copy_file(fs::path(bin_) / "quoenq.hlp", root_ / "bin" / "quoenq.hlp");
    EXPECT_EQ(run_generator("key F1\nsnap help\nkey enter\nkey enter\nkey enter\nkey enter\nkey Esc\n"), 0)
        << transcript;
    EXPECT_NE(transcript.find("QUOLAN Query Generator                                         Commands"),
              std::string::npos)
        << transcript;
    EXPECT_NE(transcript.find("The query directory"), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("not found"), std::string::npos) << transcript;
}

// The main screen after the clause screens and FIELD MODIFY: its format
// stays on the header line, the cursor stays on the field modified, and
// only a change asks "Save changes ?".
TEST_F(Generator, TheMainScreenKeepsItsPlace)
{
    const std::string text = "select custno, custname from customer\n";
    enquiry_file("m.enq", text);
    EXPECT_EQ(run_generator("key 'w'\nkey Esc\nsnap where\nkey 'o'\nkey Esc\nsnap order\nkey 'c'\nkey Esc\n"
                            "snap comment\nkey down\nkey enter\nkey Esc\nsnap modified\nkey Esc\nsnap left\n",
                            {"m.enq"}),
              0)
        << transcript;
    for (const char* snap : {"where", "order", "comment", "modified"}) {
        const size_t at = transcript.find(std::string(" ") + snap + " ---");
        ASSERT_NE(at, std::string::npos) << snap << transcript;
        EXPECT_EQ(transcript.find("Type: SELECT  Format: LST", at), transcript.find("Type:", at)) << snap << transcript;
    }
    // FIELD MODIFY left with Escape changed nothing: no question, the file
    // as it was.
    EXPECT_EQ(transcript.find("Save changes ?"), std::string::npos) << transcript;
    EXPECT_EQ(enquiry_text("m.enq"), text);
    // A change: Enter again modifies the same field, and leaving asks.
    EXPECT_EQ(run_generator("key down\nkey enter\nline Y\nkey end\nkey enter\nkey enter\nsnap again\nkey Esc\n"
                            "key Esc\nsnap asked\nkey enter\n",
                            {"m.enq"}),
              0)
        << transcript;
    const size_t again = transcript.find(" again ---");
    ASSERT_NE(again, std::string::npos) << transcript;
    EXPECT_NE(transcript.find("Field : custname", again), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("Save changes ?"), std::string::npos) << transcript;
    EXPECT_NE(enquiry_text("m.enq").find("suppress custname\n"), std::string::npos) << enquiry_text("m.enq");
}

// The help key shows bin/quoenq.hlp, 23 lines a page.
TEST_F(Generator, HelpKeyShowsTheHelpFile)
{
    EXPECT_EQ(run_generator("key F2\nsnap missing\nkey enter\nkey Esc\n"), 0) << transcript;
    EXPECT_NE(transcript.find("Help file '" + (root_ / "bin" / "quoenq.hlp").string() + "' not found"),
              std::string::npos)
        << transcript;
    std::ofstream help(root_ / "bin" / "quoenq.hlp");
    for (int i = 1; i <= 25; ++i)
        help << "help line " << i << "\n";
    help.close();
    EXPECT_EQ(run_generator("key F2\nsnap first\nkey enter\nsnap second\nkey enter\nkey Esc\n"), 0) << transcript;
    const size_t second = transcript.find("--- snap 2 second");
    ASSERT_NE(second, std::string::npos) << transcript;
    EXPECT_NE(transcript.find("help line 23"), std::string::npos);
    EXPECT_EQ(transcript.find("help line 24"), transcript.find("help line 24", second)) << transcript;
    EXPECT_NE(transcript.find("help line 25", second), std::string::npos) << transcript;
}

// Modify-Field wants a field under the cursor, not a column's heading.
TEST_F(Generator, ModifyFieldNeedsAField)
{
    enquiry_file("m.enq", "select custno from customer\n");
    EXPECT_EQ(run_generator("cell 4 3\nkey enter\nsnap refused\nkey enter\nkey Esc\n", {"m.enq"}), 0)
        << transcript;
    EXPECT_NE(transcript.find("Put cursor on a selected field, then modify"), std::string::npos) << transcript;
    // On an insert, Order-by is refused.
    enquiry_file("i.enq", "insert into orders select custno from customer\n");
    EXPECT_EQ(run_generator("key 'o'\nsnap refused\nkey enter\nkey Esc\n", {"i.enq"}), 0) << transcript;
    EXPECT_NE(transcript.find("Invalid option for INSERT, DELETE or UPDATE enquiry"), std::string::npos)
        << transcript;
}

// The dictionary's viewers from the object browser: an object's keys, one
// a page, and its documentation.
TEST_F(Generator, ViewersShowKeysAndDocumentation)
{
    enquiry_file("v.enq", "select custno from customer\n");
    const char* steps = "key 's'\nkey 'o'\nkey 'k'\nsnap key1\nkey enter\nsnap key2\nkey enter\n"
                        "key 'd'\nsnap doc\nkey enter\nkey help\nsnap details\nkey page_down\nkey Esc\nkey Esc\n";
    EXPECT_EQ(run_generator(steps, {"v.enq"}), 0) << transcript;
    const size_t key1 = transcript.find("--- snap 1 key1"), key2 = transcript.find("--- snap 2 key2");
    const size_t doc = transcript.find("--- snap 3 doc"), details = transcript.find("--- snap 4 details");
    ASSERT_NE(details, std::string::npos) << transcript;
    // Key 1 is unique on custno; key 2 allows duplicates, on custname.
    EXPECT_NE(transcript.substr(key1, key2 - key1).find("      1      Y            1   custno"), std::string::npos)
        << transcript;
    EXPECT_NE(transcript.substr(key2, doc - key2).find("      2      N            1   custname"), std::string::npos)
        << transcript;
    EXPECT_NE(transcript.substr(doc, details - doc).find("The customers of the firm"), std::string::npos)
        << transcript;
    EXPECT_NE(transcript.substr(details).find("Object Name:   customer"), std::string::npos) << transcript;
}

// The HAVING editor checks its condition: an error keeps the editor open
// with the text; the comments are edited as lines.
TEST_F(Generator, ConditionsAndCommentsAreEdited)
{
    enquiry_file("h.enq", "select custno from customer\n");
    const char* steps = "key 'h'\nline count(custno) >\nkey page_down\nkey enter\nsnap end\nkey enter\n"
                        "snap error\nkey enter\nline count(custno) > 1\nkey page_down\nkey enter\n"
                        "key 'c'\nline First comment\nkey page_down\nkey enter\nkey Esc\nkey enter\n";
    EXPECT_EQ(run_generator(steps, {"h.enq"}), 0) << transcript;
    EXPECT_NE(transcript.find("End of text found in expression"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("Errors found in expression"), std::string::npos) << transcript;
    EXPECT_EQ(enquiry_text("h.enq"), "// First comment\nselect\n\tcustno\nfrom\n\tcustomer\nhaving\n"
                                     "\tcount(custno) > 1\nformat is lst\n")
        << transcript;
}

// e&Xecute and Batch start the SQL query tool without waiting; the report
// painter and the editor are waited for.
TEST_F(Generator, StartsTheToolsWithTheEnquiry)
{
    enquiry_file("a.enq", "//Alpha\nselect custno from customer\n");
    const std::string path = (root_ / "q" / "a.enq").string();
    fifo_stand_in("quosql", "quosql.fifo");
    EXPECT_EQ(run_generator("key 'x'\nkey Esc\n"), 0) << transcript;
    EXPECT_EQ(fifo_text("quosql.fifo"), "-dn\n" + path + "\n");
    EXPECT_EQ(run_generator("key 'b'\nkey Esc\n"), 0) << transcript;
    EXPECT_EQ(fifo_text("quosql.fifo"), path + "\n");

    enquiry_file("r.enq", "select custno from customer\nformat is rpt\nDETAIL\n  print custno\n");
    fake("quor_pnt");
    EXPECT_EQ(run_generator("key 'r'\nkey Esc\n", {"r.enq"}), 0) << transcript;
    EXPECT_EQ(recorded(root_ / "q"), (std::vector<std::string>{"r.enq"}));
}

TEST_F(Generator, AnOutsideEditReloadsTheEnquiry)
{
    // The desktop's terminal runs the program it is given.
    fs::create_directories(root_ / "tbin");
    std::ofstream(root_ / "tbin" / "x-terminal-emulator") << "#!/bin/sh\nshift\nexec \"$@\"\n";
    fs::permissions(root_ / "tbin" / "x-terminal-emulator", fs::perms(0755));
    std::ofstream(root_ / "bin" / "add-where") << "#!/bin/sh\nprintf 'where custno > 7\\n' >> \"$1\"\n";
    fs::permissions(root_ / "bin" / "add-where", fs::perms(0755));
    extra_env_.push_back("PATH=" + (root_ / "tbin").string() + ":/usr/bin:/bin");
    extra_env_.push_back("EDIT=" + (root_ / "bin" / "add-where").string());
    enquiry_file("w.enq", "select custno from customer\n");
    // Edit, then Where shows the condition the editor added.
    EXPECT_EQ(run_generator("key 'e'\nkey 'w'\nsnap where\nkey enter\nkey Esc\n", {"w.enq"}), 0) << transcript;
    EXPECT_NE(transcript.find("custno > 7"), std::string::npos) << transcript;
    EXPECT_EQ(enquiry_text("w.enq"), "select custno from customer\nwhere custno > 7\n");
    // EDIT is one program's name, blanks and ";" included.
    extra_env_.back() = "EDIT=no editor;rm -rf x";
    EXPECT_EQ(run_generator("key 'e'\nsnap refused\nkey enter\nkey Esc\n", {"w.enq"}), 0) << transcript;
    EXPECT_NE(transcript.find("Can't execute 'no editor;rm -rf x'"), std::string::npos) << transcript;
}

// A save that fails half-way (the file-size limit): "Can't overwrite", the
// old bytes kept, and "Save changes ?" again.
TEST_F(Generator, AFailedSaveKeepsTheFileAndAsksAgain)
{
    // Larger than the limit, which the dictionary's own database needs.
    std::string old;
    for (int i = 0; i < 300; ++i)
        old += "// " + std::string(240, 'x') + "\n";
    old += "select custno, custname from customer\n";
    enquiry_file("s.enq", old);
    // Extra menu, Distinct: Y; then Escape, Yes (fails), Escape, No.
    const int status = run_generator_limited(
        "key 'x'\nkey down\nkey enter\nline Y\nkey enter\nkey Esc\n"
        "key Esc\nsnap save\nkey enter\nsnap failed\nkey enter\nkey Esc\nsnap again\nkey 'n'\n",
        {"s.enq"}, 65536);
    EXPECT_EQ(status, 0) << transcript;
    EXPECT_NE(transcript.find("Can't overwrite 's.enq'"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("Save changes ?", transcript.find("--- snap 3 again")), std::string::npos) << transcript;
    EXPECT_EQ(enquiry_text("s.enq"), old);
}

// FIELD MODIFY, the field lists, the report options and the optional joins,
// saved and read back.
TEST_F(Generator, EditingScreensAreSaved)
{
    enquiry_file("e.enq", "select custno, custname, balance from customer\n");
    const char* steps =
        // FIELD MODIFY on custno: suppress, two titles, a picture, total;
        // then a subtotal broken on custname.
        "key enter\nline Y\nline N\nline 'Customer' 'number'\nline zz9\nkey enter\nline Y\nkey enter\n"
        "line Y\nkey down\nkey enter\nkey Esc\n"
        // Order by custname descending, balance ascending.
        "key 'o'\nkey down\nkey enter\nkey down\nkey enter\nkey down\nkey enter\nkey enter\nkey Esc\n"
        // The report width, then a label line with its width and count.
        "key 'r'\nkey down 4\nkey enter\nline 132\nkey enter\n"
        "key down\nkey enter\nline custno\nkey enter 9\nline 30\nline 2\nkey enter\nkey Esc\n"
        // customer is an optional join.
        "key 'x'\nkey enter\nkey enter\nkey enter\nline Y\nkey Esc\nkey Esc\n"
        "key Esc\nkey enter\n";
    EXPECT_EQ(run_generator(steps, {"e.enq"}), 0) << transcript;
    const std::string saved = "select\n\tcustno\n\tcustname\n\tbalance\nfrom\n\touter customer\n"
                              "order by custname descending balance \nformat is lst\n"
                              "label width is 30 repeating 2\nreport width is 132\nlabel line 1 is custno\n"
                              "suppress custno\nfield title of custno is \"Customer\" \"number\"\n"
                              "display pic of custno is zz9\ntotal on custno\nsubtotal on custno\n"
                              "\twith breaks on custname\n";
    EXPECT_EQ(enquiry_text("e.enq"), saved) << transcript;
    // Read back and left, it is the same.
    EXPECT_EQ(run_generator("key Esc\n", {"e.enq"}), 0) << transcript;
    EXPECT_EQ(enquiry_text("e.enq"), saved);
    // Direct to Excel with a file name.
    EXPECT_EQ(run_generator("key 'r'\nkey down 6\nkey enter\nkey down\nkey enter\nline Sales.xls\n"
                            "key Esc\nkey enter\n",
                            {"e.enq"}),
              0)
        << transcript;
    EXPECT_NE(enquiry_text("e.enq").find("format is excel \"Sales.xls\"\n"), std::string::npos) << transcript;
}

// The select screen's Calculation: a calculation named by digits is an
// expression column; an INPUT field of type M is money.
TEST_F(Generator, CalculationsAndInputFieldsAreMade)
{
    enquiry_file("c.enq", "select custno from customer\n");
    const char* steps = "key 's'\nkey 'c'\nline 12\nline C\nkey 'n'\nline balance * 2\n"
                        "key 'c'\nline lim\nline I\nline M\nline Limit\nkey Esc\nkey Esc\nkey enter\n";
    EXPECT_EQ(run_generator(steps, {"c.enq"}), 0) << transcript;
    EXPECT_EQ(enquiry_text("c.enq"), "select\n\tcustno\n\tbalance * 2\n\tlim = input\n\t\tmoney\n"
                                     "\t\tprompt is \"Limit\"\nfrom\n\tcustomer\nformat is lst\n")
        << transcript;
    // Modify on the INPUT field starts at its type, shown as M.
    EXPECT_EQ(run_generator("key 's'\nkey right\nkey 'c'\nline lim\nsnap input\nkey Esc\nkey Esc\nkey Esc\n",
                            {"c.enq"}),
              0)
        << transcript;
    EXPECT_NE(transcript.find("Type    : M"), std::string::npos) << transcript;
}

// An operator of level 3 never sees the field of level 7: not in the field
// browser, not among all the fields of the object.
TEST_F(Generator, FieldsAboveTheOperatorsLevelAreNotShown)
{
    operator_level(3);
    const char* steps = "line low\nline Y\nline\n"
                        "key 'f'\nline customer\nkey 'n'\nsnap fields\nkey page_down\nkey 'f'\nline customer\n"
                        "key enter\nkey Esc\nkey Esc\nkey enter\n";
    EXPECT_EQ(run_generator(steps, {"-a", "low.enq"}), 0) << transcript;
    EXPECT_NE(transcript.find("custname"), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("secret"), std::string::npos) << transcript;
    EXPECT_EQ(enquiry_text("low.enq"), "select\n\tcustno\n\tcustname\n\tbalance\n\tphones\nfrom\n\tcustomer\n"
                                       "format is lst\n")
        << transcript;
}

TEST_F(Generator, TheQueryToolRunsTheEnquiry)
{
    if (!fs::exists(fs::path(bin_) / "quosql"))
        GTEST_SKIP() << "the SQL query tool quosql is not built yet";
    fs::create_symlink(fs::path(bin_) / "quosql", root_ / "bin" / "quosql");
    // Two customers in the table, written by a program.
    enquiry_file("load.spl", "procedure main\nopen customer create\nset custno = 7\nset custname = 'Ann'\n"
                             "insert customer\nset custno = 9\nset custname = 'Bob'\ninsert customer\nend\n");
    ASSERT_EQ(run({"-l", "load.spl"}, out), 0) << out;
    ASSERT_EQ(run_main("load"), 0) << out;
    release_database();
    enquiry_file("cust.enq", "// Customers\nselect\n\tcustno\n\tcustname\nfrom\n\tcustomer\n"
                             "order by custname descending \nformat is lst\n");
    std::string rows;
    EXPECT_EQ(run_program("quosql", {"-e", (root_ / "q" / "cust.enq").string()}, rows), 0) << rows;
    EXPECT_EQ(rows, "9|Bob\r\n7|Ann\r\n");
}

}  // namespace
}  // namespace quo::testing
