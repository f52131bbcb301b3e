// ACCEPT, CHECK-BOX, RADIO-BUTTON, LOOKUP and HELP-SCREEN: the accept
// blocks as the clauses leave them, the accept chain that RE-ENTER and
// REFRESH search, and the messages of the clause rules. Each case compiles
// a small program and reads back the records it made.
#include <cstring>
#include <vector>

#include "compile_fixture.h"
#include "dictionary_fixture.h"
#include "base/values/storage.h"
#include "compiler/accept.h"

namespace quo::testing {
namespace {

using B = accept_block;

// The helpers pass byte offsets into the compiled code, and code_at turns an offset into something
// readable. Offsets and pointers belong to the program compiled last, so read them again after
// each further compile in the same test.
class AcceptTest : public CompileTest {
protected:
    // Read from the header on every call rather than kept, so it follows the latest compile.
    uint32_t main_unit() const { return u24_at(code(), op_table_header::main_unit); }
    // The ops of one opcode in a chain, in order.
    std::vector<uint32_t> ops_in(uint32_t chain, int opcode) const
    {
        // Offset 0 ends a chain, so an empty chain gives an empty vector. Only the next links are
        // followed: statements of an ON ERROR block are found, since they follow their op on the
        // same chain, but ops reached through a block, such as a title's push op, are not.
        std::vector<uint32_t> out;
        for (uint32_t op = chain; op; op = u24_at(code_at(op), op_record::next))
            if (code_at(op)[op_record::opcode] == opcode)
                out.push_back(op);
        return out;
    }
    // Searches the detail chain alone, which serves procedures, screens and menus alike. Ops of
    // the before or after chain need ops_in with that chain's head.
    std::vector<uint32_t> main_ops(int opcode) const
    {
        return ops_in(u24_at(code_at(main_unit()), proc_header::detail_chain), opcode);
    }
    // Takes two hops: the op holds the offset of a block that lies elsewhere in the code.
    // CHECK-BOX and RADIO-BUTTON ops use the same slot, but what it leads to then has the layout
    // of check_box_block or radio_value, not of accept_block.
    const uint8_t* block_of(uint32_t op) const { return code_at(u24_at(code_at(op), op_args::accept::block)); }
    // The length is kept in the op, not in the block, and depends on the clauses written: 26 with
    // @ alone, 63 with a LOOKUP, 78 with a HELP-SCREEN. Adding a field to the block layout can
    // therefore shift the exact numbers expected below.
    uint16_t length_of(uint32_t op) const { return u16_at(code_at(op), op_args::accept::block_length); }
    // Matches a fragment anywhere in the diagnostics, whatever its severity or source line. A
    // short text such as "Duplicate" accepts any message containing it, and other messages beside
    // it do no harm.
    bool said(const char* text) const { return diag_text().find(text) != std::string::npos; }
    const char* text_at(uint32_t off) const { return reinterpret_cast<const char*>(code_at(off)); }
    // A procedure around the statements, after the definitions.
    bool compile_main(const std::string& body, const std::string& globals = "")
    {
        // Without the reset a loop over many bodies could find the message of an earlier case and
        // pass wrongly.
        reset_all();
        // The body must end in a newline, because "end" is appended directly to it. The three
        // definitions give the cases a signed number, an alpha field and an array to work on;
        // extra globals go before the procedure, where objects and fields must stand.
        return compile("define amt pic s9(4).99\ndefine code pic x(6)\ndefine arr pic x(2) occurs 3\n" + globals +
                       "procedure main\n" + body + "end\n");
    }
    bool fresh(const std::string& text)
    {
        // Takes the entire source, so the caller supplies its own definitions; none of those from
        // compile_main exist here.
        reset_all();
        return compile(text);
    }
    // A form-entry screen over a memory object.
    bool compile_screen(const std::string& detail, const std::string& heading = "form-entry")
    {
        // The detail text lands in the DETAIL section. An empty heading gives the same screen
        // without FORM-ENTRY, which is how the refusal for such screens is reached.
        reset_all();
        return compile("object cust type memory file 'cust'\n"
                       "  record cno pic x(4) cname pic x(10) region pic x(3) end-record\n"
                       "  key cno unique\n"
                       "object region type memory file 'regions'\n"
                       "  record rcode pic x(3) rname pic x(12) end-record\n"
                       "  key rcode unique\n"
                       "define flag pic x\ndefine kind pic 9\n"
                       "screen main primary cust " + heading + "\ndetail\n" + detail + "end\n");
    }
};

TEST_F(AcceptTest, BlockLengthsPositionsAndTheOnErrorEnd)
{
    // All three ACCEPTs share one program so that the links between their blocks can be followed.
    // ASSERT is used here because the reads below would be meaningless without a compiled program.
    ASSERT_TRUE(compile_main("accept amt @ 5,10\naccept code suppress\naccept arr[2] @ 7,1\n"));
    EXPECT_EQ(errors(), 0) << diag_text();
    std::vector<uint32_t> accepts = main_ops(op_accept);
    ASSERT_EQ(accepts.size(), 3u);
    // Only @: the 26 bytes every block has, no ON ERROR end.
    EXPECT_EQ(length_of(accepts[0]), 26);
    EXPECT_EQ(u24_at(code_at(accepts[0]), op_args::accept::error_end), 0u);
    const uint8_t* b = block_of(accepts[0]);
    EXPECT_EQ(u24_at(b, B::row), 5u);
    EXPECT_EQ(u24_at(b, B::column), 10u);
    // One place for the sign, four digits, the point and two decimals: 1 + 4 + 1 + 2 = 8.
    EXPECT_EQ(u16_at(b, B::width), 8);  // s9(4).99
    // Zero marks the start of the accept chain, as no ACCEPT comes before this one.
    EXPECT_EQ(u24_at(b, B::previous), 0u);
    // SUPPRESS without @ stands at 1,1 and counts as OPTIONAL; each block
    // links the one before it.
    b = block_of(accepts[1]);
    EXPECT_EQ(u24_at(b, B::row), 1u);
    // The whole word is compared, so an unexpected extra flag fails too. The detail flag is set
    // although this is a procedure and not a screen.
    EXPECT_EQ(u16_at(b, B::entry_flags), B::entry_suppress | B::entry_optional | B::entry_detail);
    // The link names the previous ACCEPT op, not its block; a walk back goes op, block, op.
    EXPECT_EQ(u24_at(b, B::previous), accepts[0]);
    EXPECT_NE(u24_at(block_of(accepts[2]), B::subscript), 0u);
    // An ACCEPT never heads a chain: a placeholder comes first.
    EXPECT_EQ(code_at(u24_at(code_at(main_unit()), proc_header::detail_chain))[op_record::opcode], op_placeholder);

    // The same missing @ that SUPPRESS excused above is reported for a plain ACCEPT. The compile
    // still returns true, so the message has to be looked for in the diagnostics.
    ASSERT_TRUE(compile_main("accept code\n"));
    EXPECT_TRUE(said("Row/Column coordinates are mandatory")) << diag_text();
}

TEST_F(AcceptTest, ClausesAndTheirMessages)
{
    // Each row is compiled as a program of its own. The three TAG rows fix the range from both
    // sides: 0 and 65536 are refused while 65535 passes. Two TITLEs clash, yet NO-TITLE followed
    // by TITLE is accepted without a message.
    const struct {
        const char* body;
        const char* message;  // nullptr: none at all
    } cases[] = {
        {"accept code @ 1,1 fill leading zeros\n", nullptr},
        {"accept code @ 1,1 fill 'ab'\n", "Can only fill with a single character"},
        {"accept amt @ 1,1 fill spaces\n", "Can only fill an alpha field"},
        {"accept code @ 1,1 tag 0\n", "Numeric value invalid or out of range"},
        {"accept code @ 1,1 tag 65536\n", "Numeric value invalid or out of range"},
        {"accept code @ 1,1 tag 65535\n", nullptr},
        {"accept code @ 1,1 title 'A' title 'B'\n", "Duplicate or incompatible clause"},
        {"accept code @ 1,1 no-title title 'B'\n", nullptr},
        {"accept code @ 1,1 on help-key display 'x' @ 1,1 end-on on help-key end-on\n", "Duplicate"},
        {"accept code @ 1,1 on up-arrow end-on on up-arrow end-on\n", "Duplicate"},
        {"accept code @ 1,1 timeout 30\n", "TIMEOUT requires ON ERROR"},
        {"accept code @ 1,1 default 5\n", "Value not compatible with field"},
        {"accept amt @ 1,1 allowed 1 to 'x'\n", "Literal value not compatible with field"},
        {"accept code @ 1,1 blank-when-zero\n", "Field must be numeric"},
        {"accept amt @ 1,1 pic x(4)\n", "PICTURE not compatible with field/expression"},
        {"accept code @ 1,1 edit\n", "EDIT clause no longer supported"},
        {"accept code @ 1,1 validations display 'x' @ 1,1\nprocedure other\n", "END-VALIDATIONS missing"},
        {"accept code @ 1,1 sideways\n", "Invalid clause"},
        {"accept 5 @ 1,1\n", "Field name expected"},
    };
    // The result of compile_main is ignored on purpose: some messages leave it true, so the text
    // of the diagnostics decides.
    for (const auto& c : cases) {
        compile_main(c.body);
        // A row without a message must produce neither an error nor a warning, which is stricter
        // than a zero error count.
        if (c.message)
            EXPECT_TRUE(said(c.message)) << c.body << diag_text();
        else
            EXPECT_TRUE(diag_text().find("ERROR") == std::string::npos && !said("WARNING")) << c.body << diag_text();
    }
}

TEST_F(AcceptTest, WhatTheClausesStore)
{
    // The second TITLE on the first ACCEPT draws the duplicate message, but the compile still
    // succeeds and the blocks can be read. TIMEOUT is accepted on the third because ON ERROR is
    // there as well.
    ASSERT_TRUE(compile_main("accept code @ 1,1 fill leading zeros title 'First' title 'Second'\n"
                             "accept code @ 2,1 title @ 3,10 upper-case help 'h' default 'x' tag 7 right bold\n"
                             "accept amt @ 4,1 allowed 0 to 5000, 9999 value-title 'top' "
                             "on error display 'e' @ 1,1 end-on timeout 5 blank-when-zero\n"));
    std::vector<uint32_t> accepts = main_ops(op_accept);
    ASSERT_EQ(accepts.size(), 3u);
    const uint8_t* b = block_of(accepts[0]);
    // FILL LEADING ZEROS has two effects: the fill character becomes '0' and the justify bits are
    // set.
    EXPECT_EQ(b[B::fill], '0');
    EXPECT_EQ(u16_at(b, B::entry_flags) & B::entry_justify, B::entry_justify);
    // The first title stays, as a text item.
    const uint8_t* title = code_at(u24_at(b, B::title));
    // The slot leads to an op that pushes the text, not to the characters themselves.
    EXPECT_EQ(title[op_record::opcode], op_push_text_item);
    // A title position alone.
    b = block_of(accepts[1]);
    EXPECT_GE(length_of(accepts[1]), 53);
    // Title text and title position are stored apart, so a position may be present while the text
    // offset is 0.
    EXPECT_EQ(u24_at(b, B::title), 0u);
    EXPECT_EQ(u24_at(b, B::title_row), 3u);
    EXPECT_EQ(u24_at(b, B::title_column), 10u);
    // OPTIONAL is set here although the source never writes that word, so the flag can also come
    // from other clauses.
    EXPECT_EQ(u16_at(b, B::entry_flags), B::entry_upper | B::entry_optional | B::entry_detail);
    EXPECT_EQ(u16_at(b, B::attributes), 0x0024);
    EXPECT_EQ(u16_at(b, B::tag), 7);
    EXPECT_EQ(length_of(accepts[1]), 80);
    // Value list entries in source order; the ON ERROR end is the last op
    // of its statements, which follow the op.
    b = block_of(accepts[2]);
    // ALLOWED 0 TO 5000, 9999 makes two linked entries. The first is a range with both ends; the
    // second has no high offset, which marks the single value 9999.
    uint32_t first = u24_at(b, B::allowed);
    ASSERT_NE(first, 0u);
    EXPECT_NE(u24_at(code_at(first), value_range::high), 0u);
    uint32_t second = u24_at(code_at(first), value_range::next);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(u24_at(code_at(second), value_range::high), 0u);
    // VALUE-TITLE belongs to the value it follows, here 9999, and not to the field as a whole.
    EXPECT_NE(u24_at(code_at(second), value_range::title), 0u);
    // With a single DISPLAY in the block, its first and last op are the same, so the op after the
    // ACCEPT equals the ON ERROR end. A second statement in the block would make the two differ,
    // and the check on the next link would no longer hold.
    const uint32_t end = u24_at(code_at(accepts[2]), op_args::accept::error_end);
    ASSERT_NE(end, 0u);
    EXPECT_EQ(code_at(end)[op_record::opcode], op_display_item);
    EXPECT_EQ(u24_at(code_at(accepts[2]), op_record::next), end);
    EXPECT_EQ(length_of(accepts[2]), 75);
    // BLANK-WHEN-ZERO stores an edit picture derived from s9(4).99. It has eight characters, the
    // same as the field's width, and is kept as zero-terminated text in the code.
    EXPECT_STREQ(text_at(u24_at(b, B::picture)), "----z.zz");
}

TEST_F(AcceptTest, ReEnterAndRefreshFindTheirAccept)
{
    // The READ-ONLY ACCEPT stands between the first one and the RE-ENTERs, so a search that simply
    // took the nearest entry would give the wrong answer.
    ASSERT_TRUE(compile_main("accept amt @ 1,1\naccept code @ 2,1 read-only\nre-enter\nre-enter amt optional\n"
                             "refresh code\n"));
    EXPECT_EQ(errors(), 0) << diag_text();
    std::vector<uint32_t> accepts = main_ops(op_accept);
    std::vector<uint32_t> reenters = main_ops(op_re_enter);
    ASSERT_EQ(reenters.size(), 2u);
    // A READ-ONLY entry is passed over: both go back to the first ACCEPT,
    // resuming after the op before it.
    uint32_t chain = u24_at(code_at(main_unit()), proc_header::detail_chain);
    for (uint32_t r : reenters) {
        const uint32_t resume = u24_at(code_at(r), op_args::re_enter::resume);
        ASSERT_NE(resume, 0u);
        EXPECT_EQ(u24_at(code_at(resume), op_record::next), accepts[0]);
    }
    // The op resumed after is thus the placeholder at the head of the chain. This is what the
    // placeholder is good for: without it, nothing would precede the first ACCEPT and there would
    // be no op to resume after.
    EXPECT_EQ(u24_at(code_at(chain), op_record::next), accepts[0]);
    // Only the second RE-ENTER was written with OPTIONAL.
    EXPECT_EQ(u16_at(code_at(reenters[1]), op_args::re_enter::mode), 1);
    // REFRESH includes the READ-ONLY entry.
    EXPECT_EQ(u24_at(code_at(main_ops(op_refresh)[0]), op_args::refresh::accept), accepts[1]);

    compile_main("re-enter\n");
    EXPECT_TRUE(said("No previous ACCEPT statement in screen")) << diag_text();
    // The ACCEPT must already be on the accept chain while its own VALIDATIONS are compiled;
    // otherwise this RE-ENTER would find no previous one and be reported.
    compile_main("accept amt @ 1,1 validations re-enter end-validations\n");
    EXPECT_EQ(errors(), 0) << diag_text();
}

TEST_F(AcceptTest, CheckBoxesAndRadioButtons)
{
    // The CHECK-BOX comes first so that the radio group has an earlier entry to link back to.
    ASSERT_TRUE(compile_screen("check-box flag @ 3,5 title 'Active' values 'Y' 'N'\n"
                               "radio-button kind @ 5,10 1 title 'One' 2 title 'Two' 3 value-title 'Three'\n"
                               "end-radio-button\n"));
    EXPECT_EQ(errors(), 0) << diag_text();
    uint32_t detail = u24_at(code_at(main_unit()), proc_header::detail_chain);
    std::vector<uint32_t> radios = ops_in(detail, op_radio_button);
    std::vector<uint32_t> boxes = ops_in(detail, op_check_box);
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_EQ(radios.size(), 3u);
    // The buttons stand together and share one block; only the first value
    // has a position.
    const uint32_t group = u24_at(code_at(radios[0]), op_args::accept::radio_group);
    for (size_t i = 0; i < radios.size(); ++i) {
        EXPECT_EQ(u24_at(code_at(radios[i]), op_args::accept::radio_group), group);
        if (i) {
            EXPECT_EQ(u24_at(code_at(radios[i - 1]), op_record::next), radios[i]);
        }
        const uint8_t* v = code_at(u24_at(code_at(radios[i]), op_args::accept::block));
        EXPECT_EQ(u24_at(v, radio_value::row), i == 0 ? 5u : 0u);
        // Both TITLE and VALUE-TITLE end up in this slot; the third button uses the second form.
        EXPECT_NE(u24_at(v, radio_value::title), 0u);
    }
    EXPECT_EQ(u24_at(code_at(group), radio_block::first_op), radios[0]);
    // The accept chain runs across kinds of entry: the group links back to the CHECK-BOX op. Code
    // that follows the chain must look at the opcode before it picks a block layout.
    EXPECT_EQ(u24_at(code_at(group), radio_block::previous), boxes[0]);
    const uint8_t* box = block_of(boxes[0]);
    EXPECT_NE(u24_at(box, check_box_block::checked), 0u);
    EXPECT_NE(u24_at(box, check_box_block::unchecked), 0u);
    EXPECT_EQ(u16_at(box, check_box_block::flags), button_detail);

    // Several bodies also leave out END-RADIO-BUTTON. That does not disturb the check, as only the
    // named message has to be among those given.
    const std::pair<const char*, const char*> refusals[] = {
        {"radio-button kind 1 title 'One'\n", "Row/Column coordinates are mandatory"},
        {"radio-button kind @ 5,10 1 'One'\n", "TITLE expected"},
        {"radio-button kind @ 5,10 read-only\n", "No values specified for RADIO-BUTTON"},
        {"check-box flag title 'x'\n", "Row/Column coordinates are mandatory"},
        {"check-box flag @ 1,1 default 'Y' default 'N'\n", "Duplicate or incompatible clause"},
        {"if flag = 'Y'\ncheck-box flag @ 1,1\nend-if\n", "Statement is not conditional"},
    };
    for (const auto& [body, message] : refusals) {
        compile_screen(body);
        EXPECT_TRUE(said(message)) << body << diag_text();
    }
    compile_screen("check-box flag @ 1,1\n", "");
    EXPECT_TRUE(said("Statement requires FORM-ENTRY screen")) << diag_text();
    // Uses the field code, since compile_main does not define flag and an unknown name could bring
    // a different message.
    compile_main("check-box code @ 1,1\n");
    EXPECT_TRUE(said("Statement only valid within the DETAIL of a SCREEN")) << diag_text();
}

TEST_F(AcceptTest, LookupKeys)
{
    // The object pair has index 1 on pa alone and index 2 on pa and pb, while the accepted field
    // code is in neither. The sequential object is there only to be refused.
    const char* objects = "object seqs type sequential file 'seq' record sx pic x(3) end-record\n"
                          "object pair type memory file 'pair'\n  record pa pic x(3) pb pic x(3) end-record\n"
                          "  key pa unique\n  key pa pb\n";
    ASSERT_TRUE(compile_main("accept code @ 1,1 lookup in pair\n", objects));
    // The one-part index 1 holds pa, not the field: the field is the key value.
    const uint8_t* b = block_of(main_ops(op_accept)[0]);
    // Follows the stored reference step by step: block, key reference, first key value, push op,
    // field. The last offset must equal the block's own field, which proves that the key is taken
    // from what was entered.
    const uint32_t ref = u24_at(b, B::lookup);
    ASSERT_NE(ref, 0u);
    const uint32_t value = u24_at(code_at(ref), key_ref::values);
    ASSERT_NE(value, 0u);
    const uint8_t* push = code_at(u24_at(code_at(value), key_value::item));
    EXPECT_EQ(push[op_record::opcode], op_push_field);
    EXPECT_EQ(u24_at(push, op_args::push_field::field), u24_at(b, B::field));
    EXPECT_EQ(length_of(main_ops(op_accept)[0]), 63);

    // Index 2 has two parts and neither is the accepted field, so the single-value rule that made
    // index 1 work does not apply.
    compile_main("accept code @ 1,1 lookup pair on index 2\n", objects);
    EXPECT_TRUE(said("ACCEPTed field not in index for LOOKUP")) << diag_text();
    compile_main("accept code @ 1,1 lookup seqs\n", objects);
    EXPECT_TRUE(said("I/O operation invalid for object's file type")) << diag_text();
    // The negated form keeps its own flag in the block, so it must be checked apart from the
    // lookup reference. The ON ERROR block after it still records its end.
    ASSERT_TRUE(compile_main("accept code @ 1,1 lookup not pair on error display 'x' @ 1,1 end-on\n", objects));
    EXPECT_EQ(errors(), 0) << diag_text();
    EXPECT_NE(u24_at(code_at(main_ops(op_accept)[0]), op_args::accept::error_end), 0u);
    EXPECT_TRUE(u16_at(block_of(main_ops(op_accept)[0]), B::entry_flags) & B::entry_lookup_not);
}

TEST_F(AcceptTest, HelpScreens)
{
    const std::string objects = "object reg type memory file 'regions'\n"
                                "  record rcode pic x(10) rname pic x(6) end-record\n  key rcode unique\n";
    // The accepted field rcode is itself in the help object and shown, so no USING clause is
    // needed.
    ASSERT_TRUE(compile_main("accept rcode @ 1,1 help-screen primary reg showing rcode 'Code' rname 'Region names'\n",
                             objects));
    EXPECT_EQ(errors(), 0) << diag_text();
    const uint8_t* b = block_of(main_ops(op_accept)[0]);
    EXPECT_EQ(length_of(main_ops(op_accept)[0]), 78);
    // The help screen is compiled into a unit of its own, read through the same proc_header layout
    // as the main unit.
    const uint32_t unit = u24_at(b, B::help_screen);
    ASSERT_NE(unit, 0u);
    const uint8_t* u = code_at(unit);
    EXPECT_EQ(u16_at(u, proc_header::screen_flags), 0x8091);
    EXPECT_EQ(u16_at(u, proc_header::unit_flags) & proc_header::kind_mask, proc_header::kind_screen);
    // Without @ or OCCURS: rows 10 to 23 with ten entries from row 11;
    // columns 3 and 14 (titles of 4 and 12, widths 10 and 6).
    EXPECT_EQ(u24_at(u, proc_header::window_row1), 10u);
    EXPECT_EQ(u24_at(u, proc_header::window_col1), 1u);
    EXPECT_EQ(u24_at(u, proc_header::window_row2), 23u);
    EXPECT_EQ(u24_at(u, proc_header::window_col2), 28u);
    EXPECT_EQ(u16_at(u, proc_header::review_first_row), 11);
    // Ten entries from row 11 reach row 20, which leaves rows 21 to 23 of the window below them.
    EXPECT_EQ(u16_at(u, proc_header::review_rows), 10);
    const uint32_t detail = u24_at(u, proc_header::detail_chain);
    // Each field after SHOWING becomes an ACCEPT in the help unit's detail, so the same block
    // helpers can read it.
    std::vector<uint32_t> columns = ops_in(detail, op_accept);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(u24_at(block_of(columns[0]), B::column), 3u);
    EXPECT_EQ(u24_at(block_of(columns[1]), B::column), 14u);
    // The columns are linked to each other, within the help unit.
    EXPECT_EQ(u24_at(block_of(columns[1]), B::previous), columns[0]);
    EXPECT_EQ(length_of(columns[0]), 89);
    // The selection logic first: IF screen_mode = "~-select" ... EXIT.
    EXPECT_EQ(code_at(detail)[op_record::opcode], op_if);
    EXPECT_EQ(code_at(u24_at(code_at(detail), op_args::if_op::skip_to))[op_record::opcode], op_exit);
    // One SAVE in the before chain is matched by one RESTORE in the after chain.
    EXPECT_EQ(ops_in(u24_at(u, proc_header::before_chain), op_save).size(), 1u);
    EXPECT_EQ(ops_in(u24_at(u, proc_header::after_chain), op_restore).size(), 1u);

    // OCCURS takes 1 to 24: 0 and 25 fail on the number itself, while 24 passes that test and
    // fails only because a window from row 5 has no room for it. The last two rows separate the
    // USING rules: naming a field that is not shown, and leaving USING out when the accepted field
    // is not in the object.
    const std::pair<const char*, const char*> cases[] = {
        {"accept rcode @ 1,1 help-screen primary reg showing rcode @ 20,1\n", "HELP-SCREEN OCCURS amount is too small"},
        {"accept rcode @ 1,1 help-screen primary reg showing rcode @ 5,1 occurs 24\n",
         "HELP-SCREEN extends past bottom of screen"},
        {"accept rcode @ 1,1 help-screen primary reg showing rcode occurs 0\n", "Numeric value invalid"},
        {"accept rcode @ 1,1 help-screen primary reg showing rcode occurs 25\n", "Numeric value invalid"},
        {"accept rcode @ 1,1 help-screen showing rcode\n", "No PRIMARY clause for HELP-SCREEN"},
        {"accept rcode @ 1,1 help-screen primary reg\n", "No SHOWING clause for HELP-SCREEN"},
        {"accept rcode @ 1,1 on help-key end-on help-screen primary reg showing rcode\n", "Duplicate"},
        {"accept code @ 1,1 help-screen primary reg showing rname using rcode\n", "USING field not being shown"},
        {"accept code @ 1,1 help-screen primary reg showing rcode\n", "Field not contained in help object"},
    };
    for (const auto& [body, message] : cases) {
        compile_main(body, objects);
        EXPECT_TRUE(said(message)) << body << diag_text();
    }
    compile_main("accept rcode @ 1,1 help-screen primary reg showing rcode @ 18,1\n", objects);
    const uint32_t small = u24_at(block_of(main_ops(op_accept)[0]), B::help_screen);
    // The count follows from the start row when OCCURS is absent. Row 10 gave 10 entries and row
    // 18 gives 2, so each row further down costs one; row 20 would leave 0, which is why that case
    // is refused above.
    EXPECT_EQ(u16_at(code_at(small), proc_header::review_rows), 2) << diag_text();
    // The same valid field is repeated 21 times, so the number of columns is the reason for the
    // message and not an unknown name.
    std::string many = "accept rcode @ 1,1 help-screen primary reg showing";
    for (int i = 0; i < 21; ++i)
        many += " rcode";
    compile_main(many + "\n", objects);
    EXPECT_TRUE(said("Too many fields in HELP-SCREEN")) << diag_text();
}

TEST_F(AcceptTest, ConfirmAndOptions)
{
    // AUTO together with a position draws the duplicate message, but the compile succeeds and both
    // are stored, as the flag and row checks show.
    ASSERT_TRUE(fresh("define a pic x\nscreen main form-entry\ndetail\naccept a @ 2,2\n"
                        "confirm auto @ 5,10\ndisplay 'yes' @ 1,1\nnot-confirmed\ndisplay 'no' @ 1,1\nend-confirm\n"
                        "end\n"));
    EXPECT_TRUE(said("Duplicate or incompatible clause")) << diag_text();
    const uint32_t unit = main_unit();
    // The unit header points straight at the CONFIRM op, so it is found without searching the
    // detail chain.
    const uint32_t op = u24_at(code_at(unit), proc_header::confirm_op);
    ASSERT_NE(op, 0u);
    const uint8_t* c = code_at(u24_at(code_at(op), op_args::confirm::block));
    EXPECT_EQ(u16_at(c, confirm_block::flags), confirm_block::flag_auto);
    EXPECT_EQ(u24_at(c, confirm_block::row), 5u);
    // The statements after the clauses are the CONFIRMED block.
    EXPECT_NE(u24_at(c, confirm_block::confirmed), 0u);
    EXPECT_NE(u24_at(c, confirm_block::not_confirmed), 0u);
    // The target is the ACCEPT op itself, here the only one before the CONFIRM.
    EXPECT_EQ(u24_at(c, confirm_block::back_target), main_ops(op_accept)[0]);

    fresh("screen main\ndetail\nconfirm prompt 'Sure?'\nscreen other\nend\n");
    EXPECT_TRUE(said("END-CONFIRM missing from CONFIRM")) << diag_text();
    // The CONFIRM is complete here; it is the ACCEPT placed after it that is refused.
    fresh("define a pic x\nscreen main\ndetail\nconfirm\nend-confirm\naccept a @ 1,1\nend\n");
    EXPECT_TRUE(said("Statement can't be used after a CONFIRM")) << diag_text();

    ASSERT_TRUE(fresh("menu main\noption 'Hidden' hidden\noption 'Hot' @ 2,2 hot-key 25\noption 'Top' @ 3,3 "
                        "hot-key 24 bitmap 'a.bmp'\nend\n"));
    std::vector<uint32_t> options = main_ops(op_option);
    ASSERT_EQ(options.size(), 3u);
    const uint8_t* o = code_at(u24_at(code_at(options[0]), op_args::option::block));
    // A HIDDEN option without @ gets position 1,1, just as a suppressed ACCEPT does. A visible
    // option without @ is refused further down.
    EXPECT_EQ(u24_at(o, option_block::row), 1u);
    EXPECT_EQ(u24_at(o, option_block::column), 1u);
    EXPECT_TRUE(said("Unsupported hot key value")) << diag_text();
    EXPECT_EQ(code_at(u24_at(code_at(options[2]), op_args::option::block))[option_block::flags] & option_block::flag_bitmap,
              option_block::flag_bitmap);
    fresh("menu main\noption 'Lost'\nend\n");
    EXPECT_TRUE(said("Row/Column coordinates are mandatory")) << diag_text();
    fresh("define a pic x\nmenu main\nif a = 'x'\noption 'In' @ 1,1\nend-if\nend\n");
    EXPECT_TRUE(said("Statement is not conditional")) << diag_text();
}

// The refusals of the flow and field statements: each source gives its
// message (a warning where the rule says so).
TEST_F(AcceptTest, RefusalsOfTheFlowAndFieldStatements)
{
    const std::string object = "object cust type memory file 'cust'\n"
                               "  record cno pic x(4) cname pic x(10) end-record\n  key cno unique\n";
    // Unlike the earlier tables, each source opens its own unit, because the rules depend on
    // whether it is a procedure, a menu or a screen. In the EXTRACT row the ACCEPT stands outside
    // the loop and the RE-ENTER inside, so going back would jump out of it.
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"screen main\ndetail\nconfirm\nend-confirm\nconfirm\nend-confirm\nend\n",
         "Multiple CONFIRM statements are not allowed"},
        {"menu main\noption 'A' @ 1,1\nback-to-detail\nend\n", "Statement only valid in AFTER section of SCREEN/MENU"},
        {"screen main form-entry\ndetail\noption 'A' @ 1,1\nset n = 1\nscreen other\nend\n", "END-OPTION missing"},
        {"procedure main\noption 'A' @ 1,1\nend\n", "Statement only valid within the DETAIL of a MENU/SCREEN"},
        {"procedure main\naccept n @ 1,1\nextract cust\nre-enter\nend-extract\nend\n",
         "Can't leave an EXTRACT loop this way"},
        {"procedure main\naccept n @ 1,1 justify\nend\n", "Can only justify an alpha field"},
        {"procedure main\naccept t @ 1,1 auto-return\nend\n", "AUTO-RETURN not currently implemented"},
        {"procedure main\naccept t @ 1,1 before-accept set n = 1\nprocedure other\nend\n", "END-BEFORE-ACCEPT missing"},
        {"procedure main\naccept t @ 1,1 on down-arrow set n = 1\nprocedure other\nend\n", "END-ON (function key) missing"},
        {"procedure main\naccept t @ 1,1 title 'T' when n = 1\nend\n", "TITLEs are not conditional"},
        {"procedure main\naccept arr[1] @ 1,1 help-screen primary cust showing cno using cno\nend\n",
         "USING cannot be used if ACCEPTed field is subscripted"},
        {"procedure main\naccept t @ 1,1 help-screen primary cust showing cno @ n,1\nend\n",
         "HELP-SCREEN window coordinates cannot be expressions"},
        {"screen main primary cust review occurs 3\ndetail\naccept cno @ n,1\nend\n",
         "Rows in DETAIL of REVIEW screen cannot be expressions"},
    };
    for (const auto& c : cases) {
        // The shared prefix defines every name the sources use. Both t and arr are x(4), the same
        // as cno, so the HELP-SCREEN rows do not differ from the help field in picture.
        fresh(object + "define n pic 9\ndefine t pic x(4)\ndefine arr pic x(4) occurs 3\n" + c.source);
        EXPECT_TRUE(said(c.message)) << c.source << "\n" << diag_text();
    }
}

// Derives from another fixture than AcceptTest, so none of the helpers above are available and the
// offsets are followed by hand.
class AcceptDictionaryTest : public DictionaryCompileTest {
protected:
    bool said_text(const char* text) const { return diag_text().find(text) != std::string::npos; }
};

TEST_F(AcceptDictionaryTest, ValidationTextFollowsTheProgramsClauses)
{
    int d = make_dictionary();
    // The id 31 ties the field to its documentation lines, which carry the same number as doc_id.
    put_field(d, "price", 31, 0x2080, 'N', 4);
    // The lambda captures d by reference, so after d is reassigned further down it writes into the
    // new dictionary. Capturing by value would keep using the old handle.
    auto line = [&](int n, const char* text) {
        put(d, dict_row(dict_doc_table).number("doc_type", 3).number("doc_id", 31).number("doc_line_no", n).text(
                   "doc_line", text));
    };
    // The clause text is spread over numbered lines, and clauses from both must be considered for
    // the field.
    line(1, "upper-case allowed 0 to 5000");
    line(2, "default 1");
    // The program does not define price; its definition comes from the dictionary along with the
    // clauses.
    ASSERT_TRUE(compile("procedure main\naccept price @ 1,1 default 7\nend\n"));
    EXPECT_EQ(errors(), 0) << diag_text();
    uint32_t unit = u24_at(code(), op_table_header::main_unit);
    // Steps over the placeholder at the head of the chain; the opcode check that follows guards
    // this assumption.
    uint32_t op = u24_at(code_at(u24_at(code_at(unit), proc_header::detail_chain)), op_record::next);
    ASSERT_EQ(code_at(op)[op_record::opcode], op_accept);
    const uint8_t* b = code_at(u24_at(code_at(op), op_args::accept::block));
    // ALLOWED and UPPER-CASE occur only in the dictionary text, so finding them shows that its
    // clauses are added to those of the program.
    EXPECT_NE(u24_at(b, B::allowed), 0u);
    EXPECT_TRUE(u16_at(b, B::entry_flags) & B::entry_upper);
    // The program's DEFAULT stays: the literal 7.
    const uint8_t* dflt = code_at(u24_at(b, B::default_value));
    double v = 0;
    // The literal is stored with a type word, and both are needed to turn it back into a number. A
    // result of 1 would mean that the dictionary's DEFAULT had replaced the program's.
    load_value_number(code_at(u24_at(dflt, op_args::push_literal::value)), u16_at(dflt, op_args::push_literal::type_word), &v);
    EXPECT_EQ(v, 7);

    // The second part starts over and has to build the dictionary and the field again before
    // adding its line.
    again();
    d = make_dictionary();
    put_field(d, "price", 31, 0x2080, 'N', 4);
    line(1, "when price > 0");
    compile("procedure main\naccept price @ 1,1\nend\n");
    EXPECT_TRUE(said_text("Clause cannot be specified in dictionary")) << diag_text();
    // The diagnostics must also name the field in brackets, as the refused clause does not appear
    // in the program's own source.
    EXPECT_TRUE(said_text("[price]")) << diag_text();
}

}  // namespace
}  // namespace quo::testing
