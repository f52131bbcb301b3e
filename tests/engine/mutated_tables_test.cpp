// Damaged operations tables: a table that runs, with bytes changed at
// random (a fixed seed, so every run tries the same tables; QUO_FUZZ_ROUNDS
// sets how many), is loaded and run in a child process. Whatever the damage, the run ends by itself (a
// status, a report) or is stopped by the time limit when the damage made
// it loop; it never ends by a fault.
#include "engine_fixture.h"

#include "base/builtins.h"
#include "platform/env.h"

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

// What the program's data statements leave: the error of a GET by a key
// not there, the quantity read back after an update, the first line of the
// text file.
struct data_results {
    uint32_t error = 0, quantity = 0, line = 0;
};

// Record statements on a memory file with a key (inserts, reads by key, in
// order and with a field list, an update, a position, a delete, a failure
// met by an error block, its file's name) and on a text file (written,
// closed, read to its end, removed).
data_results build_data_statements(op_builder& b, chain& body, const std::string& text_path)
{
    data_results r;
    const uint32_t code = b.field("code", 6, 'A');
    const uint32_t qty = b.field("qty", int_4, 'N');
    const uint32_t item = b.object("item", 'M', "items", {code, qty});
    b.key(item, {code});
    const uint32_t line = b.field("line", 12, 'A');
    const uint32_t lines = b.object("lines", 'T', text_path, {line});
    r.error = b.field("error", int_4, 'N');
    r.quantity = b.field("quantity", int_4, 'N');
    r.line = b.field("first_line", 12, 'A');
    const uint32_t file = b.field("file", 20, 'A');
    auto status_into = [&](chain& c, uint32_t field) {
        chain v;
        const uint32_t call = b.emit(v, op_builtin);
        set_u16(b.at(call), op_args::builtin::function, builtin_code("file_status"));
        return b.assign(c, field, v);
    };
    auto copy = [&](chain& c, uint32_t to, uint32_t from) {
        chain v;
        b.push(v, from);
        return b.assign(c, to, v);
    };

    b.open_op(body, item, 0x0010);  // create when missing
    for (const auto& [k, q] : {std::pair<const char*, int>{"B", 2}, {"A", 1}, {"C", 3}}) {
        b.assign(body, code, b.text_value(k));
        b.assign(body, qty, b.value(q));
        b.insert_op(body, item);
    }
    b.get_op(body, item, key_ref::key_lock, {b.text_value("B")});
    b.assign(body, qty, b.value(20));
    b.update_op(body, item);
    b.get_op(body, item, key_ref::key_first);
    b.get_op(body, item, key_ref::key_next, {}, 0, {qty});
    copy(body, r.quantity, qty);
    b.position_op(body, item, key_ref::key_after, {b.text_value("B")});
    b.get_op(body, item, key_ref::key_next);
    b.delete_op(body, item);
    const uint32_t missing = b.get_op(body, item, 0, {b.text_value("Z")});
    b.on_error(missing, status_into(body, r.error));
    chain name;
    b.object_arg(name, item);
    const uint32_t call = b.emit(name, op_builtin);
    set_u16(b.at(call), op_args::builtin::function, builtin_code("file_name"));
    b.at(call)[op_args::builtin::arg_count] = 1;
    b.assign(body, file, name);
    b.close_op(body, item);

    b.open_op(body, lines, 0x0020);  // truncate
    for (const char* text : {"first", "second"}) {
        b.assign(body, line, b.text_value(text));
        b.insert_op(body, lines);
    }
    b.close_op(body, lines);
    b.open_op(body, lines, 0);
    b.get_op(body, lines, key_ref::key_next);
    copy(body, r.line, line);
    b.get_op(body, lines, key_ref::key_next);
    const uint32_t end = b.get_op(body, lines, key_ref::key_next);
    b.on_error(end, end);
    b.close_op(body, lines, close_remove);
    return r;
}

// A program that uses most kinds of operation: fields of every stored
// form, an array, a unit called with parameters and a returning value,
// conditions joined by AND and OR, the loops, a SWITCH, built-ins, a
// conditional value and the record statements above. Its result is the
// field total.
uint32_t build_program(op_builder& b, uint32_t main_unit, chain& body, const std::string& text_path,
                       data_results& data)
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
    data = build_data_statements(b, body, text_path);
    b.exit_op(body, 3);
    b.set_chain(main_unit, proc_header::detail_chain, body);
    return total;
}

// Loads and runs the table at path in this process: the exit status, or
// the status termination ended it with. Relative file names are taken from
// the table's directory.
int run_table(const std::string& path)
{
    auto* top = new program_ctx;
    top->current_dir = std::filesystem::path(path).parent_path().string();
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
    // The data layer's programs go while their tables are still mapped.
    reset_data_state();
    reset_record_state();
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
    data_results data;
    // The text file's name is relative (to the program's directory), so
    // that the table, and so every damaged one, is the same in every run.
    const uint32_t total = build_program(b, main_unit, body, "lines.txt", data);
    const std::vector<uint8_t> table = b.bytes();
    const std::string path = (dir / "prog.op6").string();
    // The rounds write their own file: the undamaged program stays mapped.
    const std::string round_path = (dir / "round.op6").string();
    // The undamaged program runs to its EXIT.
    write_table(path, table);
    ASSERT_EQ(run_table(path), 3) << captured();
    ASSERT_EQ(number(total), 60);  // (1 + 4 + 9 + 16) * 2
    EXPECT_EQ(number(data.error), 111);
    EXPECT_EQ(number(data.quantity), 20);
    EXPECT_EQ(text(data.line), "first       ");
    EXPECT_FALSE(std::filesystem::exists(dir / "lines.txt"));

    // The rounds run in a child process, one after the other; the child
    // notes the round it is in, so that when a round ends it (a loop stopped
    // by the time limit, or a fault) the next child goes on after it.
    // QUO_FUZZ_ROUNDS sets how many (500 by default, for the suite).
    const std::string setting = platform::env_or_empty("QUO_FUZZ_ROUNDS");
    const int rounds = setting.empty() ? 500 : std::stoi(setting);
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
            // A damaged name that is relative still names a scratch file.
            if (chdir(dir.c_str()) != 0) _exit(1);
            for (int round = first; round < rounds; ++round) {
                *current = round;
                // What the last round left goes first, its table still
                // mapped; the new table then takes the file.
                fresh_state();
                write_table(round_path, damaged(table, round));
                itimerval limit{};  // a table damaged into an endless loop is stopped
                limit.it_value.tv_usec = 100000;
                setitimer(ITIMER_REAL, &limit, nullptr);
                run_table(round_path);
                limit.it_value.tv_usec = 0;
                setitimer(ITIMER_REAL, &limit, nullptr);
            }
            *current = rounds;
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // A round may also end the process by exiting: the rounds after it
        // still run.
        if (*current >= rounds) break;
        const int ended = *current;
        if (WIFSIGNALED(status) && WTERMSIG(status) != SIGALRM) {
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
