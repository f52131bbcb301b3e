// The wizards end to end, as a user drives them through quoenq_scripted:
// the where clause through its screen and the criteria grid, a calculation
// through the CALCULATION WIZARD, and Lst->Rpt.
#include "enquiry_runs.h"

namespace quo::testing {
namespace {

using Wizards = EnquiryRuns;

// The snap of a label: from its heading to the next one.
std::string snap_of(const std::string& transcript, const std::string& label)
{
    const size_t from = transcript.find("--- snap ");
    for (size_t at = from; at != std::string::npos; at = transcript.find("--- snap ", at + 1)) {
        const size_t end_of_heading = transcript.find('\n', at);
        if (transcript.compare(end_of_heading - label.size() - 4, label.size(), label) == 0) {
            const size_t next = transcript.find("--- ", end_of_heading);
            return transcript.substr(at, next - at);
        }
    }
    return "";
}

TEST_F(Wizards, TheGridRewritesTheWhereClause)
{
    enquiry_file("w.enq", "select custno, balance from customer\nwhere custno > 1 and balance < 2 or custno = 3\n");
    // Where, Wizard, Accept; left with the changes saved.
    EXPECT_EQ(run_generator("key 'w'\nkey 'w'\nsnap grid\nkey 'a'\nkey Esc\nkey enter\n", {"w.enq"}), 0)
        << transcript;
    const std::string grid = snap_of(transcript, "grid");
    EXPECT_NE(grid.find("  Field                      Criteria1OR Criteria2OR"), std::string::npos) << grid;
    EXPECT_NE(grid.find(" *custno                    > 1         = 3\n"), std::string::npos) << grid;
    EXPECT_NE(grid.find(" *balance                   < 2\n"), std::string::npos) << grid;
    const std::string saved = "select\n\tcustno\n\tbalance\nfrom\n\tcustomer\nwhere\n\t( ( custno > 1 ) AND\n"
                              "\t( balance < 2 ) ) OR\n\t( custno = 3 )\nformat is lst\n";
    EXPECT_EQ(enquiry_text("w.enq"), saved);
    // Read again, the grid is the same.
    EXPECT_EQ(run_generator("key 'w'\nkey 'w'\nsnap again\nkey Esc\nkey Esc\nkey Esc\n", {"w.enq"}), 0) << transcript;
    const std::string again = snap_of(transcript, "again");
    EXPECT_EQ(again.substr(again.find('\n')), grid.substr(grid.find('\n'))) << transcript;
    EXPECT_EQ(enquiry_text("w.enq"), saved);
}

// Cells made by the relation builder's menus, in two columns.
TEST_F(Wizards, CellsAreBuiltFromMenus)
{
    enquiry_file("b.enq", "select custno, custname from customer\n");
    const char* steps =
        "key 'w'\nkey 'w'\n"
        // custno: Relationship, Greater, Literal Value 100.
        "key 'c'\nsnap menu\nkey 'r'\nkey 'r'\nkey 'v'\nline 100\n"
        // custname: Relationship, Equal, Literal Value A (quoted: a text field).
        "key down\nkey 'c'\nkey 'r'\nkey 'e'\nkey 'v'\nline A\n"
        // Criteria2, custno: Relationship, Less, Literal Value 5.
        "key 'r'\nkey up\nkey 'c'\nkey 'r'\nkey 'l'\nkey 'v'\nline 5\n"
        "snap cells\nkey 'a'\nkey Esc\nkey enter\n";
    EXPECT_EQ(run_generator(steps, {"b.enq"}), 0) << transcript;
    EXPECT_NE(snap_of(transcript, "menu").find("( custno  relation  Expression )"), std::string::npos) << transcript;
    EXPECT_EQ(enquiry_text("b.enq"), "select\n\tcustno\n\tcustname\nfrom\n\tcustomer\nwhere\n"
                                     "\t( ( custno > 100  ) AND\n\t( custname = \"A\"  ) ) OR\n\t( custno < 5  )\n"
                                     "format is lst\n")
        << transcript;
}

TEST_F(Wizards, TheWhereScreenEditsItsLines)
{
    // A line of 70 characters has no room for a name of 10.
    const std::string line = "c.custname = \"" + std::string(54, 'x') + "\"";
    enquiry_file("s.enq", "select c.custname from c = customer\nwhere " + line + "\n");
    EXPECT_EQ(run_generator("key 'w'\nkey 's'\nsnap refused\nkey enter\nsnap moved\nkey Esc\nkey Esc\n", {"s.enq"}),
              0)
        << transcript;
    EXPECT_NE(snap_of(transcript, "refused").find("Move to next line, because no more space in this line"),
              std::string::npos)
        << transcript;
    EXPECT_NE(snap_of(transcript, "moved").find("\n *___"), std::string::npos) << transcript;
    EXPECT_EQ(enquiry_text("s.enq"), "select c.custname from c = customer\nwhere " + line + "\n");
    // Del-line on the only line, Accept: no where clause.
    EXPECT_EQ(run_generator("key 'w'\nkey 'd'\nkey 'a'\nkey Esc\nkey enter\n", {"s.enq"}), 0) << transcript;
    EXPECT_EQ(enquiry_text("s.enq"), "select\n\tc.custname\nfrom\n\tc = customer\nformat is lst\n");
}

// Escape in a changed grid asks; Cancel keeps the grid, No leaves it as it was.
TEST_F(Wizards, EscapeAfterAChangeAsksToSave)
{
    enquiry_file("e.enq", "select custno from customer\nwhere custno > 1\n");
    const char* steps = "key 'w'\nkey 'w'\nkey 'd'\nkey Esc\nsnap ask\nkey 'c'\nsnap kept\nkey Esc\nkey 'n'\n"
                        "key Esc\nkey Esc\n";
    EXPECT_EQ(run_generator(steps, {"e.enq"}), 0) << transcript;
    EXPECT_NE(snap_of(transcript, "ask").find("Save changes ?"), std::string::npos) << transcript;
    EXPECT_NE(snap_of(transcript, "kept").find("WHERE CONDITIONS WIZARD"), std::string::npos) << transcript;
    EXPECT_EQ(enquiry_text("e.enq"), "select custno from customer\nwhere custno > 1\n");
    // A where clause the grid cannot hold: "too complex", no grid.
    enquiry_file("c.enq", "select custno from customer\nwhere ( custno > 1 or custno > 2 ) and custno = 1\n");
    EXPECT_EQ(run_generator("key 'w'\nkey 'w'\nsnap complex\nkey enter\nkey Esc\nkey Esc\n", {"c.enq"}), 0)
        << transcript;
    EXPECT_NE(snap_of(transcript, "complex").find("too complex"), std::string::npos) << transcript;
}

TEST_F(Wizards, TheCalculationWizardMakesACalculation)
{
    enquiry_file("c.enq", "select qty, price from sales\n");
    const char* steps =
        // Select, Calculation: linetot, C, the wizard (Yes), Numeric.
        "key 's'\nkey 'c'\nline linetot\nline C\nkey enter\nkey 'n'\n"
        // Expression, Field qty, Operator, Multiply, Field price, Expression - End.
        "key 'e'\nkey 'f'\nsnap fields\nkey 's'\nkey 'o'\nkey 'm'\nkey 'f'\nkey down\nkey 's'\nsnap result\nkey 'e'\n"
        "key Esc\nkey Esc\nkey enter\n";
    EXPECT_EQ(run_generator(steps, {"c.enq"}), 0) << transcript;
    // A numeric expression is offered no text field.
    EXPECT_EQ(snap_of(transcript, "fields").find("region"), std::string::npos) << transcript;
    EXPECT_NE(snap_of(transcript, "result").find("qty * price"), std::string::npos) << transcript;
    EXPECT_EQ(enquiry_text("c.enq"), "select\n\tqty\n\tprice\n\tlinetot = qty * price \nfrom\n\tsales\nformat is lst\n")
        << transcript;
}

// The SUBSTRING dialog on a text calculation: the string a field, its
// positions literals.
TEST_F(Wizards, TheFunctionDialogsTakeTheirArguments)
{
    enquiry_file("f.enq", "select region from sales\n");
    const char* steps = "key 's'\nkey 'c'\nline part\nline C\nkey enter\nkey 'a'\n"
                        "key 'u'\nkey 's'\nkey 's'\nkey 'f'\nkey 's'\nkey 'f'\nkey 'v'\nline 1\nkey 't'\nkey 'v'\n"
                        "line 3\nsnap dialog\nkey 'a'\nkey Esc\nkey Esc\nkey enter\n";
    EXPECT_EQ(run_generator(steps, {"f.enq"}), 0) << transcript;
    EXPECT_NE(snap_of(transcript, "dialog").find("  FROM: 1"), std::string::npos) << transcript;
    EXPECT_EQ(enquiry_text("f.enq"), "select\n\tregion\n\tpart = SUBSTRING ( region, 1, 3) \nfrom\n\tsales\n"
                                     "format is lst\n")
        << transcript;
}

}  // namespace
}  // namespace quo::testing
