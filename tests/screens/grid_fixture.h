// The data grid tools in the test process: a memory file of accounts filled
// by the program's main unit, and a SCREEN unit "accounts" whose DETAIL
// chain holds the grid's columns (ACCEPTs and DISPLAY items) made with the
// test builder. After the run the program stays loaded; start_screen then
// gives the screen an activation with its select, as the scrolled-screen
// runner does, so that the routines run on it directly.
#pragma once

#include "engine/select_fixture.h"

#include "base/textwin/screen.h"
#include "data/select.h"
#include "frontend/scripted/scripted_front_end.h"
#include "screens/entries.h"
#include "screens/grid_filters.h"
#include "screens/screen_state.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace quo::testing {

// The scripted front end, keeping every text put on the status line and
// letting a test act at each pump of messages.
class recording_front_end : public scripted_front_end {
public:
    std::vector<std::string> statuses;
    std::function<void()> on_pump;
    void set_status_text(screen_window* owner, const char* text, int style) override
    {
        if (text && *text) statuses.push_back(text);
        scripted_front_end::set_status_text(owner, text, style);
    }
    int pump_pending() override
    {
        if (on_pump) on_pump();
        return scripted_front_end::pump_pending();
    }
    std::string all_statuses() const
    {
        std::string all;
        for (const std::string& s : statuses) all += s + "\n";
        return all;
    }
};

inline std::string read_all(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline const uint16_t money_9_2 = make_type_word(tw_integer, 9, 2, true);
inline const uint16_t date_type = make_type_word(tw_integer, 8, 0);

class GridTest : public SelectTest {
protected:
    recording_front_end fe;
    // acct: id, credit (9.2), region (A10), opened (a date), name (A20).
    uint32_t id = 0, credit = 0, region = 0, opened = 0, name = 0, acct = 0, counter = 0;
    uint32_t screen_unit = 0;
    chain detail;
    uint32_t def = 0, from = 0;
    int rows = 0;
    activation act;

    void SetUp() override
    {
        SelectTest::SetUp();
        use_backend(kind_of_object::memory);
        id = b.field("id", int_4, 'N');
        credit = b.field("credit", money_9_2, 'N');
        region = b.field("region", 10, 'A');
        opened = b.field("opened", date_type, 'D');
        name = b.field("name", 20, 'A');
        counter = b.field("i", int_4, 'N');
        acct = b.object("acct", 'M', "acct", {id, credit, region, opened, name});
        b.key(acct, {id});
        screen_unit = b.unit("accounts", proc_header::kind_screen);
        run_hook = [this] {
            go_interactive(fe);
            register_screens();
            messages_state().no_input_mode = 1;
        };
    }
    void TearDown() override
    {
        if (act.select) free_select(static_cast<select_rec*>(act.select));
        act.select = nullptr;
        if (act.screen_state) free_screen_act(&act);
        rs().current_activation = nullptr;
        end_interactive();
        SelectTest::TearDown();
    }

    // The main unit fills acct with n rows: id i, credit (i * 37) mod 500,
    // region "north" or "south" by i's parity, opened 1000 + i mod 30,
    // name "name" and i.
    void fill_accounts(int n)
    {
        rows = n;
        b.open_op(body, acct, 0x0010 | 0x0020);
        b.assign(body, counter, b.value(0));
        chain condition;
        b.push(condition, counter);
        b.number(condition, n);
        b.compare(condition, cmp_less);
        chain loop;
        b.assign(loop, counter, arithmetic(counter, op_add, 1));
        b.assign(loop, id, one_field(counter));
        chain c;
        b.push(c, counter);
        b.number(c, 37);
        b.emit(c, op_multiply);
        b.number(c, 500);
        b.emit(c, op_remainder);
        b.assign(loop, credit, c);
        b.assign(loop, region, b.text_value("south"));
        chain parity;
        b.push(parity, counter);
        b.number(parity, 2);
        b.emit(parity, op_remainder);
        b.number(parity, 0);
        b.compare(parity, cmp_equal);
        const uint32_t test = b.if_op(loop, parity);
        b.else_after(test, b.assign(loop, region, b.text_value("north")));
        chain d;
        b.push(d, counter);
        b.number(d, 30);
        b.emit(d, op_remainder);
        b.number(d, 1000);
        b.emit(d, op_add);
        b.assign(loop, opened, d);
        b.assign(loop, name, b.text_value("name"));
        b.insert_op(loop, acct);
        b.while_op(body, condition, loop);
    }
    chain one_field(uint32_t field)
    {
        chain c;
        b.push(c, field);
        return c;
    }

    // An ACCEPT of a field in the screen's DETAIL chain (flags: the accept
    // block's entry flags); its column id, the accept block's offset.
    uint32_t accept(uint32_t field, uint16_t flags = 0, const std::string& title = "", int row = 0, int column = 0,
                    int tag = 0)
    {
        const uint32_t block = b.alloc(accept_block::size);
        set_u24(b.at(block), accept_block::field, field);
        set_u16(b.at(block), accept_block::entry_flags, flags);
        set_u16(b.at(block), accept_block::type_word, u16_at(b.at(field), op_field::type_word));
        set_u24(b.at(block), accept_block::row, uint32_t(row));
        set_u24(b.at(block), accept_block::column, uint32_t(column));
        set_u16(b.at(block), accept_block::tag, uint16_t(tag));
        if (!title.empty()) set_u24(b.at(block), accept_block::title, b.text_value(title).first);
        const uint32_t op = b.emit(detail, op_accept);
        set_u24(b.at(op), op_args::accept::block, block);
        set_u16(b.at(op), op_args::accept::block_length, accept_block::size);
        last_op = op;
        return block;
    }
    // A DISPLAY item showing a field; its column id, the record's offset.
    uint32_t display(uint32_t field, int row = 0, int column = 0)
    {
        const uint32_t record = b.alloc(display_record::short_size);
        set_u24(b.at(record), display_record::value, one_field(field).first);
        set_u24(b.at(record), display_record::row, uint32_t(row));
        set_u24(b.at(record), display_record::column, uint32_t(column));
        const uint32_t op = b.emit(detail, op_display_item);
        set_u24(b.at(op), op_args::one_record::record, record);
        last_op = op;
        return record;
    }
    uint32_t last_op = 0;

    // Runs the main unit, then gives the screen its activation with a
    // select of every field of acct.
    void start_screen()
    {
        b.set_chain(screen_unit, proc_header::detail_chain, detail);
        def = b.select_def();
        from = b.from(def, acct);
        for (uint32_t f : {id, credit, region, opened})
            b.entry(def, f, from, sel_field::flag_selected);
        b.finish_select(def);
        set_u24(b.at(screen_unit), proc_header::select, def);
        set_u16(b.at(screen_unit), proc_header::screen_flags, proc_header::screen_review | proc_header::screen_data_grid);
        run();
        ASSERT_FALSE(ended) << captured();
        act = activation{};
        act.unit = screen_unit;
        act.program = rs().current;
        act.select = new_select(def, nullptr, true);
        ASSERT_NE(act.select, nullptr);
        rs().current_activation = &act;
        if (rs().top) rs().top->current_activation = &act;
        if (engine().custom_unit) engine().custom_unit(&act, 0);
        ASSERT_EQ(open_select(sel(), 0, 0, 1), 0);
    }
    select_rec* sel() { return static_cast<select_rec*>(act.select); }
    screen_act& screen_state_of() { return *screen_of(&act); }

    // The ids of the rows fetch_filtered_row gives from the start of the
    // select, forwards, and with backwards set then back again from the end.
    std::vector<int> filtered_ids(bool backwards = false)
    {
        std::vector<int> ids;
        open_select(sel(), 0, 0, 1);
        while (fetch_filtered_row(sel(), seld::next) == 0)
            ids.push_back(int(current(id)));
        if (backwards) {
            ids.clear();
            while (fetch_filtered_row(sel(), seld::previous) == 0)
                ids.push_back(int(current(id)));
        }
        return ids;
    }
    double current(uint32_t field)
    {
        double v;
        load_field_number(rs().data + b.value_offset(field), u16_at(b.at(field), op_field::type_word), &v);
        return v;
    }
};

}  // namespace quo::testing
