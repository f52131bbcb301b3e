// Damaged SELECT records: the table that tests/programs/fuzz/selects.spl
// compiles to, with bytes of its SELECT records (the definitions, their
// FROM objects, fields, ranges, lists, aggregates, UNION members and the
// loops' BEFORE and AFTER sections) changed at random, is run by quospl.
// The seed is fixed, so every run tries the same tables; QUO_FUZZ_ROUNDS
// sets how many (a few hundred by default, for the suite). Whatever the
// damage, the run ends by itself (a status, a report) or is stopped by its
// CPU-time limit when the damage made it loop; it never ends by a fault.
#include "program_runs.h"

#include <numeric>
#include <random>
#include <set>

#include "base/optable/access.h"
#include "base/optable/header.h"
#include "base/optable/ops.h"
#include "base/optable/records.h"
#include "platform/env.h"

namespace quo::testing {
namespace {

using byte_range = std::pair<uint32_t, uint32_t>;  // offset, length

// Collects the records of the select definitions that the main unit's
// SELECT loops name.
class select_records {
public:
    explicit select_records(const std::vector<uint8_t>& table) : t_(table)
    {
        size_ = u32_at(t_.data(), op_table_header::code_size);
        const uint32_t main = u24_at(t_.data(), op_table_header::main_unit);
        if (!fits(main, proc_header::size)) return;
        int guard = 0;
        for (uint32_t op = u24_at(at(main), proc_header::detail_chain); fits(op, 4) && ++guard < 10000;
             op = u24_at(at(op), 0)) {
            if (at(op)[op_record::opcode] != op_select || !fits(op, 18)) continue;
            definition(u24_at(at(op), op_args::select_loop::select));
            for (int s : {op_args::select_loop::before, op_args::select_loop::after})
                chain(u24_at(at(op), s), select_section::size, select_section::next, [&](uint32_t r) {
                    chain(u24_at(at(r), select_section::break_fields), list_entry::size, list_entry::next);
                });
        }
    }
    const std::vector<byte_range>& ranges() const { return ranges_; }

private:
    bool fits(uint32_t offset, uint32_t length) const { return offset != 0 && offset + length <= size_; }
    const uint8_t* at(uint32_t offset) const { return t_.data() + offset; }
    bool take(uint32_t offset, uint32_t length)
    {
        if (!fits(offset, length) || !seen_.insert(offset).second) return false;
        ranges_.emplace_back(offset, length);
        return true;
    }
    template <typename F = void (*)(uint32_t)>
    void chain(uint32_t first, uint32_t size, int next, F each = [](uint32_t) {})
    {
        for (uint32_t r = first; take(r, size); r = u24_at(at(r), next)) each(r);
    }
    void definition(uint32_t def)
    {
        if (!take(def, select_def::size)) return;
        const uint8_t* d = at(def);
        chain(u24_at(d, select_def::first_object), sel_object::size, sel_object::next, [&](uint32_t o) {
            chain(u24_at(at(o), sel_object::first_field), sel_obj_field::size, sel_obj_field::next);
        });
        chain(u24_at(d, select_def::first_field), sel_field::size, sel_field::next, [&](uint32_t f) {
            chain(u24_at(at(f), sel_field::first_range), key_range::size, key_range::next, [&](uint32_t k) {
                chain(u24_at(at(k), key_range::first_bound), range_bound::size, range_bound::next);
            });
        });
        for (int list : {select_def::order_by, select_def::group_by})
            chain(u24_at(d, list), list_entry::size, list_entry::next);
        chain(u24_at(d, select_def::first_aggr), sel_aggr::size, sel_aggr::next);
        if (u16_at(d, select_def::flags) & select_def::flag_union)
            definition(u24_at(d, select_def::next_member));
    }

    const std::vector<uint8_t>& t_;
    uint32_t size_ = 0;
    std::set<uint32_t> seen_;
    std::vector<byte_range> ranges_;
};

// The table of one round: one to three changes inside the records.
std::vector<uint8_t> damaged(const std::vector<uint8_t>& table, const std::vector<byte_range>& records, int round)
{
    const uint32_t code_size = u32_at(table.data(), op_table_header::code_size);
    std::mt19937 random(20270127u + unsigned(round));
    std::vector<uint8_t> t = table;
    const int changes = 1 + int(random() % 3);
    for (int k = 0; k < changes; ++k) {
        const byte_range& r = records[random() % records.size()];
        const uint32_t at = std::min(r.first + uint32_t(random() % r.second), code_size - 3);
        switch (random() % 4) {
        case 0: t[at] = uint8_t(random()); break;
        case 1: t[at] ^= uint8_t(1u << (random() % 8)); break;
        case 2: set_u24(t.data(), int(at), random() % (code_size + 16)); break;  // another offset
        default: set_u24(t.data(), int(at), 0); break;                          // no record
        }
    }
    return t;
}

using DamagedSelects = ProgramRuns;

TEST_F(DamagedSelects, EndTheRunWithoutAFault)
{
    compile("prog", read_all(fs::path(QUO_SOURCE_DIR) / "tests" / "programs" / "fuzz" / "selects.spl"));
    const fs::path path = root_ / "prog.op6";
    const std::string text = read_all(path);
    const std::vector<uint8_t> table(text.begin(), text.end());
    const select_records records(table);
    ASSERT_GE(records.ranges().size(), 30u) << "the SELECT records of the program were not found";
    ASSERT_EQ(run_main("prog"), 0) << out;
    ASSERT_EQ(values, lines{"1:1:10.2:1:20.3:1:30.c3c2c1123<1>10<2>20<3>30"}) << out;

    // The first rounds, and rounds of longer runs that once faulted (a LIKE
    // bound whose value became a number).
    const std::string setting = platform::env_or_empty("QUO_FUZZ_ROUNDS");
    std::vector<int> rounds(size_t(setting.empty() ? 300 : std::stoi(setting)));
    std::iota(rounds.begin(), rounds.end(), 0);
    for (int kept : {2711, 3589})
        if (kept >= int(rounds.size())) rounds.push_back(kept);
    std::vector<int> faults;
    for (int round : rounds) {
        const std::vector<uint8_t> t = damaged(table, records.ranges(), round);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(t.data()), std::streamsize(t.size()));
        if (faulted(run_limited("quospl", {"-b", "prog"}, 3))) {
            faults.push_back(round);
            std::ofstream(fs::temp_directory_path() / ("quo_damaged_select_" + std::to_string(round) + ".op6"),
                          std::ios::binary)
                .write(reinterpret_cast<const char*>(t.data()), std::streamsize(t.size()));
        }
    }
    EXPECT_EQ(faults, std::vector<int>()) << "rounds ended by a fault; their tables are kept in "
                                          << fs::temp_directory_path();
}

}  // namespace
}  // namespace quo::testing
