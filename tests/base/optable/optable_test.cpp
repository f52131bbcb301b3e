#include "base/optable/check.h"
#include "base/optable/disasm.h"
#include "base/optable/optable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace quo;

namespace {

// A table of one procedure unit "main" whose DETAIL chain is
// push_literal 7; exit, laid out by hand with the named offsets.
std::vector<uint8_t> small_table()
{
    std::vector<uint8_t> t(200, 0);
    uint8_t* h = t.data();
    using H = op_table_header;
    set_u16(h, H::version, 7);
    std::memcpy(h + H::magic, H::magic_bytes, 4);
    const uint32_t unit = 96, lit = 96 + proc_header::size;
    set_u24(h, H::main_unit, unit);
    set_u24(h, H::first_unit, unit);
    set_u16(h, H::unit_count, 1);
    t.resize(256, 0);
    h = t.data();
    const uint32_t text = 250;
    std::memcpy(h + text, "main", 5);
    set_u24(h + unit, proc_header::name, text);
    set_u16(h + unit, proc_header::unit_flags, proc_header::kind_procedure);
    const uint32_t value = lit + 9 + 7;  // two bytes after both ops
    set_u24(h + unit, proc_header::detail_chain, lit);
    set_u8(h + lit, op_record::opcode, op_push_literal);
    set_u24(h + lit, op_args::push_literal::value, value);
    set_u16(h + lit, op_args::push_literal::type_word, 0x2020);
    set_u24(h + lit, op_record::next, lit + 9);
    set_u8(h + lit + 9, op_record::opcode, op_exit);
    set_u16(h + value, 0, 7);
    set_u32(h, H::code_size, 256);
    set_u32(h, H::data_size, 0);
    return t;
}

}  // namespace

TEST(OpTable, LengthsFollowTheFrameRules)
{
    // Every operation holds at least its frame; opcode 13 grows with debug
    // information; codes outside the list have no length.
    for (unsigned c = 0; c < op_count; ++c) EXPECT_GE(op_length(c, false), op_record::min_size) << c;
    EXPECT_EQ(op_length(op_builtin, false), 7);
    EXPECT_EQ(op_length(op_builtin, true), 12);
    EXPECT_EQ(op_length(op_do_args, false), 21);
    EXPECT_EQ(op_length(op_count, false), 0);
    EXPECT_STREQ(opcode_name(op_if), "if");
    EXPECT_STREQ(opcode_name(200), "op200");
}

TEST(OpTable, HeaderChecksGiveOneStatusPerFault)
{
    using H = op_table_header;
    struct fault {
        const char* what;
        void (*apply)(std::vector<uint8_t>&);
        op_table_status expected;
    };
    const fault cases[] = {
        {"sound table", [](std::vector<uint8_t>&) {}, op_table_status::ok},
        {"wrong magic", [](std::vector<uint8_t>& t) { t[H::magic + 2] = 0; }, op_table_status::bad_format},
        {"code size 95", [](std::vector<uint8_t>& t) { set_u32(t.data(), H::code_size, 95); }, op_table_status::bad_format},
        {"version 8", [](std::vector<uint8_t>& t) { set_u16(t.data(), H::version, 8); }, op_table_status::bad_version},
        {"version 2", [](std::vector<uint8_t>& t) { set_u16(t.data(), H::version, 2); }, op_table_status::bad_version},
        {"truncated", [](std::vector<uint8_t>& t) { t.resize(200); }, op_table_status::short_file},
        {"data beyond the file", [](std::vector<uint8_t>& t) { set_u32(t.data(), H::data_size, 8); }, op_table_status::short_file},
        {"header only", [](std::vector<uint8_t>& t) { t.resize(40); }, op_table_status::short_file},
        {"main unit outside", [](std::vector<uint8_t>& t) { set_u24(t.data(), H::main_unit, 250); }, op_table_status::bad_offsets},
        {"text items outside", [](std::vector<uint8_t>& t) {
             set_u24(t.data(), H::text_items, 240);
             set_u16(t.data(), H::text_item_count, 4);
         }, op_table_status::bad_offsets},
    };
    for (const fault& f : cases) {
        std::vector<uint8_t> t = small_table();
        f.apply(t);
        EXPECT_EQ(check_op_table(t.data(), t.size()), f.expected) << f.what;
    }
}

TEST(OpTable, DisassemblyNamesUnitsOperationsAndLiterals)
{
    std::vector<uint8_t> t = small_table();
    const std::string listing = disassemble_table(t.data(), uint32_t(t.size()));
    EXPECT_NE(listing.find("main procedure main"), std::string::npos) << listing;
    EXPECT_NE(listing.find("push_literal 7"), std::string::npos) << listing;
    EXPECT_NE(listing.find("exit"), std::string::npos) << listing;

    // A next link that leaves the code area is shown, not followed.
    set_u24(t.data() + 96 + proc_header::size + 9, op_record::next, 5000);
    const std::string broken = disassemble_table(t.data(), uint32_t(t.size()));
    EXPECT_NE(broken.find("<outside the code area>"), std::string::npos) << broken;
}
