// Damaged operations tables: a table that runs, with bytes changed at
// random (a fixed seed, so every run tries the same tables), is loaded and
// run in a child process. Whatever the damage, the run ends by itself (a
// status, a report) or is stopped by the time limit when the damage made
// it loop; it never ends by a fault.
#include "engine_fixture.h"

#include <csignal>
#include <fstream>
#include <random>
#include <sys/mman.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quo;
using namespace quo::testing;

namespace {

// A program that uses most kinds of operation: fields of every stored
// form, an array, a unit called with parameters and a returning value,
// conditions joined by AND and OR, the loops, a SWITCH, built-ins and a
// conditional value. Its result is the field total.
uint32_t build_program(op_builder& b, uint32_t main_unit, chain& body)
{
    const uint16_t dec = make_type_word(tw_decimal, 5, 2, true);
    const uint16_t digits = make_type_word(tw_text_digits, 4, 0, true);
    const uint16_t flt = make_type_word(tw_float, 10, 2, true);
    const uint32_t i = b.field("i", int_4, 'N');
    const uint32_t total = b.field("total", num_14_4, 'N');
    const uint32_t d = b.field("d", dec, 'N');
    const uint32_t z = b.field("z", digits, 'Z');
    const uint32_t f = b.field("f", flt, 'F');
    const uint32_t list = b.field("list", int_4, 'N', 4);
    const uint32_t name = b.field("name", 12, 'A');
    const uint32_t got = b.field("got", num_14_4, 'N');

    // twice(n): RETURNING n * 2
    const uint32_t twice = b.unit("twice");
    const uint32_t n = b.local_field(twice, "n", num_14_4, 'N');
    const uint32_t r = b.local_field(twice, "r", num_14_4, 'N');
    b.add_param(twice, n);
    b.add_returning(twice, r);
    chain tb, dbl;
    b.push(dbl, n);
    b.number(dbl, 2);
    b.emit(dbl, op_multiply);
    b.assign(tb, r, dbl);
    b.set_chain(twice, proc_header::detail_chain, tb);

    // FOR i = 1 TO 4: list[i] = i * i; total = total + list[i]
    b.assign(body, i, b.value(1));
    chain cond, loop, step, sq, sub1, sub2, add, inc;
    b.push(cond, i);
    b.number(cond, 4);
    b.compare(cond, cmp_less | cmp_equal);
    b.push(sq, i);
    b.push(sq, i);
    b.emit(sq, op_multiply);
    b.push(sub1, i);
    b.assign(loop, list, sq, sub1);
    b.push(sub2, i);
    b.push(add, total);
    b.push(add, list, sub2);
    b.emit(add, op_add);
    b.assign(loop, total, add);
    b.push(inc, i);
    b.number(inc, 1);
    b.emit(inc, op_add);
    b.assign(step, i, inc);
    b.while_op(body, cond, loop, step);

    // IF total > 20 AND (i = 5 OR total < 0): d = total / 3 ELSE d = -1
    chain c;
    b.push(c, total);
    b.number(c, 20);
    const uint32_t left = b.compare(c, cmp_greater);
    b.push(c, i);
    b.number(c, 5);
    const uint32_t a = b.compare(c, cmp_equal);
    b.push(c, total);
    b.number(c, 0);
    const uint32_t o = b.compare(c, cmp_less);
    const uint32_t either = b.emit(c, op_or);
    b.link_parent(a, either);
    b.link_parent(o, either);
    const uint32_t both = b.emit(c, op_and);
    b.link_parent(left, both);
    b.link_parent(either, both);
    const uint32_t if_op = b.if_op(body, c);
    chain third;
    b.push(third, total);
    b.number(third, 3);
    b.emit(third, op_divide);
    b.assign(body, d, third);
    const uint32_t jump = b.emit(body, op_jump);
    b.else_after(if_op, jump);
    const uint32_t last = b.assign(body, d, b.value(-1));
    b.else_after(jump, last);

    // REPEAT z = z + 7 UNTIL z > 30
    chain before, until, more;
    b.push(more, z);
    b.number(more, 7);
    b.emit(more, op_add);
    b.assign(before, z, more);
    b.push(until, z);
    b.number(until, 30);
    b.compare(until, cmp_greater);
    b.repeat_op(body, before, until);

    // name = upper_case(concat(sub_string('abcdef', 2, 4), 'xy')); f = num('12.5')
    chain text;
    b.string(text, "abcdef");
    b.number(text, 2);
    b.number(text, 4);
    uint32_t call = b.emit(text, op_builtin);
    set_u16(b.at(call), op_args::builtin::function, 87);
    b.at(call)[op_args::builtin::arg_count] = 3;
    b.string(text, "xy");
    call = b.emit(text, op_builtin);
    set_u16(b.at(call), op_args::builtin::function, 13);
    b.at(call)[op_args::builtin::arg_count] = 2;
    call = b.emit(text, op_builtin);
    set_u16(b.at(call), op_args::builtin::function, 97);
    b.at(call)[op_args::builtin::arg_count] = 1;
    b.assign(body, name, text);
    chain number_text;
    b.string(number_text, "12.5");
    call = b.emit(number_text, op_builtin);
    set_u16(b.at(call), op_args::builtin::function, 61);
    b.at(call)[op_args::builtin::arg_count] = 1;
    b.assign(body, f, number_text);

    // DO twice PARAMETERS total RETURNING got; every element of list = 0
    chain arg;
    b.push(arg, total);
    b.do_op(body, twice, {arg}, {got});
    const uint32_t fill = b.emit(body, op_assign_array);
    set_u24(b.at(fill), op_args::assign_array::value, b.value(0).first);
    set_u24(b.at(fill), op_args::assign_array::field, list);

    // SWITCH i: CASE 5: total = if_then_else(got > 1, got, 0) ELSE total = 1
    const uint32_t sw = b.emit(body, op_switch);
    set_u24(b.at(sw), op_args::switch_op::expression, b.value(5).first);
    const uint32_t case_op = b.emit(body, op_case);
    std::vector<uint8_t> five(type_length(op_builder::literal_type(5)));
    store_value_number(5, op_builder::literal_type(5), five.data());
    const uint32_t value = b.alloc(8);
    set_u24(b.at(value), case_value::value, b.bytes_in_code(five.data(), uint32_t(five.size())));
    set_u16(b.at(value), case_value::type_word, op_builder::literal_type(5));
    set_u24(b.at(case_op), op_args::case_op::values, value);
    set_u24(b.at(sw), op_args::switch_op::first_case, case_op);
    chain choose, when, when_true, when_false;
    b.push(when, got);
    b.number(when, 1);
    b.compare(when, cmp_greater);
    b.push(when_true, got);
    b.number(when_false, 0);
    const uint32_t pick = b.emit(choose, op_if_then_else);
    set_u24(b.at(pick), op_args::if_then_else::condition, when.first);
    set_u24(b.at(pick), op_args::if_then_else::when_true, when_true.first);
    set_u24(b.at(pick), op_args::if_then_else::when_false, when_false.first);
    b.assign(body, total, choose);
    const uint32_t out = b.emit(body, op_jump);
    const uint32_t other = b.assign(body, total, b.value(1));
    set_u24(b.at(sw), op_args::switch_op::no_match, out);
    b.else_after(out, other);
    b.exit_op(body, 3);
    b.set_chain(main_unit, proc_header::detail_chain, body);
    return total;
}

// Loads and runs the table at path in this process: the exit status, or
// the status termination ended it with.
int run_table(const std::string& path)
{
    auto* top = new program_ctx;
    top->top = top;
    top->chain_head = top;
    top->running_library = top;
    top->argv = {path, "12", "abc"};
    rs().top = top;
    set_current_program(top);
    ++termination().catchers;
    int status = 0;
    try {
        if (load_program(path, false, false) == 0) {
            const uint32_t m = u24_at(rs().code, op_table_header::main_unit);
            if (m) call_procedure(m, 0, 0, 0, 0, 0, nullptr);
        }
        status = rs().child_status;
    } catch (const program_exit& e) {
        status = e.status;
    }
    --termination().catchers;
    return status;
}

// The table of one round: the program with one to six changes.
std::vector<uint8_t> damaged(const std::vector<uint8_t>& table, int round)
{
    const uint32_t code_size = u32_at(table.data(), op_table_header::code_size);
    std::mt19937 random(20261219u + unsigned(round));
    std::vector<uint8_t> t = table;
    const int changes = 1 + int(random() % 6);
    for (int k = 0; k < changes; ++k) {
        // Mostly the records and operations; now and then the header or the
        // data area.
        const unsigned where = random() % 20;
        size_t at = where == 0 ? random() % op_table_header::size
                  : where == 1 ? code_size + random() % (t.size() - code_size)
                               : op_table_header::size + random() % (code_size - op_table_header::size);
        if (at + 3 > t.size()) at = t.size() - 3;
        switch (random() % 5) {
        case 0: t[at] = uint8_t(random()); break;
        case 1: t[at] ^= uint8_t(1u << (random() % 8)); break;
        case 2: set_u24(t.data(), int(at), random() % (code_size + 16)); break;  // another offset
        case 3: set_u24(t.data(), int(at), operand_expr_bit | (random() % (code_size + 16))); break;
        default: t[at] = uint8_t(random() % (op_count + 3)); break;  // another opcode
        }
    }
    return t;
}

void write_table(const std::string& path, const std::vector<uint8_t>& t)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(t.data()), std::streamsize(t.size()));
}

// The registers and records a run leaves behind, put back as at start.
void fresh_state()
{
    reset_map_entries();
    reset_run_state();
    reset_termination();
    reset_stack();
    reset_fatal_state();
    reset_engine_hooks();
    hooks() = fatal_hooks();
    register_engine_hooks();
    hooks().show_message = [](const char*) {};
    hooks().window.write_line = [](const char*) {};
    options().batch_mode = true;
}

}  // namespace

TEST_F(EngineTest, DamagedTablesEndTheRunWithoutAFault)
{
    const uint32_t total = build_program(b, main_unit, body);
    const std::vector<uint8_t> table = b.bytes();
    const std::string path = (dir / "prog.op6").string();
    // The undamaged program runs to its EXIT.
    write_table(path, table);
    ASSERT_EQ(run_table(path), 3) << captured();
    ASSERT_EQ(number(total), 60);  // (1 + 4 + 9 + 16) * 2

    // The rounds run in a child process, one after the other; the child
    // notes the round it is in, so that when a round ends it (a loop stopped
    // by the time limit, or a fault) the next child goes on after it.
    constexpr int rounds = 500;
    auto* current = static_cast<volatile int*>(
        mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(current, MAP_FAILED);
    std::vector<int> faults;
    for (int first = 0; first < rounds;) {
        *current = first;
        std::fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int round = first; round < rounds; ++round) {
                *current = round;
                write_table(path, damaged(table, round));
                fresh_state();
                itimerval limit{};  // a table damaged into an endless loop is stopped
                limit.it_value.tv_usec = 100000;
                setitimer(ITIMER_REAL, &limit, nullptr);
                run_table(path);
                limit.it_value.tv_usec = 0;
                setitimer(ITIMER_REAL, &limit, nullptr);
            }
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFSIGNALED(status)) break;
        const int ended = *current;
        if (WTERMSIG(status) != SIGALRM) {
            faults.push_back(ended);
            write_table((dir.parent_path() / ("quo_damaged_" + std::to_string(getpid()) + "_" + std::to_string(ended) + ".op6")).string(),
                        damaged(table, ended));
        }
        first = ended + 1;
    }
    munmap(const_cast<int*>(current), sizeof(int));
    EXPECT_EQ(faults, std::vector<int>()) << "rounds ended by a fault; their tables are kept in "
                                          << dir.parent_path();
}
