// Screens run in programs made with the test builder, interactively over
// the scripted front end: a SCREEN unit with a PRIMARY object and the
// screen's FOR UPDATE select over it, the default screen modes, and accept
// fields for the object's key and a name. The main procedure fills the
// object, runs the screen and then reads every row back.
#pragma once

#include "engine/select_fixture.h"

#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "frontend/scripted/scripted_front_end.h"
#include "screens/entries.h"

#include <cstdio>

namespace quo::testing {

class ScreenRun : public SelectTest {
protected:
    scripted_front_end fe;
    std::vector<std::string> snaps;
    uint32_t screen_unit = 0, k = 0, name = 0, item = 0, def = 0;
    uint32_t got_k = 0, got_name = 0;
    uint32_t k_block = 0, name_block = 0;
    uint32_t last_mode = 0;
    std::vector<uint32_t> allowed;

    void TearDown() override
    {
        end_interactive();
        SelectTest::TearDown();
    }

    // A mode record of the program's chain, with its word as its prompt.
    uint32_t mode(const std::string& word, const std::string& prompt, uint16_t flags)
    {
        const uint32_t m = b.alloc(mode_record::size);
        set_u24(b.at(m), mode_record::name, b.text(word));
        set_u24(b.at(m), mode_record::prompt, b.text_value(prompt).first);
        set_u16(b.at(m), mode_record::flags, flags);
        if (last_mode)
            set_u24(b.at(last_mode), mode_record::next, m);
        else
            set_u24(b.at(0), op_table_header::first_mode, m);
        last_mode = m;
        return m;
    }
    void allow(uint32_t m, uint32_t unit = 0)
    {
        const uint32_t e = b.alloc(list_entry::size);
        set_u24(b.at(e), list_entry::item, m);
        if (unit)
            set_u24(b.at(unit), proc_header::allowed_modes, e);
        else if (allowed.empty())
            set_u24(b.at(screen_unit), proc_header::allowed_modes, e);
        else
            set_u24(b.at(allowed.back()), list_entry::next, e);
        if (!unit) allowed.push_back(e);
    }
    // ACCEPT field AT row, column.
    uint32_t accept(chain& c, uint32_t field, int row, int column, int width)
    {
        const uint32_t block = b.alloc(accept_block::size);
        set_u24(b.at(block), accept_block::row, uint32_t(row));
        set_u24(b.at(block), accept_block::column, uint32_t(column));
        set_u24(b.at(block), accept_block::field, field);
        set_u16(b.at(block), accept_block::type_word, u16_at(b.at(field), op_field::type_word));
        set_u16(b.at(block), accept_block::width, uint16_t(width));
        // As the compiler marks the fields of a DETAIL section.
        set_u16(b.at(block), accept_block::entry_flags, accept_block::entry_detail);
        const uint32_t op = b.emit(c, op_accept);
        set_u24(b.at(op), op_args::accept::block, block);
        set_u16(b.at(op), op_args::accept::block_length, accept_block::size);
        return block;
    }

    // The screen: item (k, name) with rows, its select ordered by k, the
    // modes find, next, prev, entry, correct, remove, and the fields k and
    // name on rows 2 and 3. entry_options: FORM-ENTRY and the like.
    // The review screen: the same object and select, OCCURS rows of the
    // fields from row 2 (a data grid when grid), and the modes next-scr,
    // prev-scr, find, next and prev.
    void make_review(kind_of_object kind, int count, int occurs, bool grid = false)
    {
        std::vector<std::vector<std::string>> rows;
        for (int i = 1; i <= count; ++i) rows.push_back({std::to_string(i), "n" + std::to_string(i)});
        review = occurs;
        review_grid = grid;
        make(kind, rows);
    }
    int review = 0;
    bool review_grid = false;
    // The screen's modes: word, label, flags.
    std::vector<std::tuple<std::string, std::string, uint16_t>> modes_wanted{
        {"find", "Find", 0x4010},   {"next", "Next", 0x4020},       {"prev", "Prev", 0x4040},
        {"entry", "Entry", 0x4002}, {"correct", "Correct", 0x4005}, {"remove", "Remove", 0x4009}};

    void make(kind_of_object kind, const std::vector<std::vector<std::string>>& rows, uint16_t entry_options = 0)
    {
        use_backend(kind);
        if (IsSkipped()) return;
        k = b.field("k", digits_4, 'N');
        name = b.field("name", 10, 'A');
        item = object("item", {k, name}, {{k}});
        got_k = b.field("got_k", digits_4, 'N', 40);
        got_name = b.field("got_name", 10, 'A', 40);
        screen_unit = b.unit("maint", proc_header::kind_screen);
        set_u24(b.at(screen_unit), proc_header::primary_object, item);
        set_u8(b.at(screen_unit), proc_header::primary_index, 1);
        set_u16(b.at(screen_unit), proc_header::entry_flags, entry_options);
        if (review) {
            set_u16(b.at(screen_unit), proc_header::screen_flags,
                    proc_header::screen_review | (review_grid ? proc_header::screen_data_grid : 0));
            set_u16(b.at(screen_unit), proc_header::review_rows, uint16_t(review));
            set_u16(b.at(screen_unit), proc_header::review_first_row, 2);
            allow(mode("next-scr", "Next-scr", 0x4080));
            allow(mode("prev-scr", "Prev-scr", 0x4100));
        }
        for (const auto& [word, prompt, flags] : modes_wanted) {
            const uint32_t m = mode(word, prompt, flags);
            allow(m);
        }
        allow(mode("entry", "Entry", 0x4002), main_unit);  // a procedure's default mode
        def = b.select_def(select_def::flag_screen | select_def::flag_for_update);
        const uint32_t from = b.from(def, item, sel_object::flag_in_from | sel_object::flag_all_fields);
        // As a PRIMARY screen's select: ordered by the key, starting on the
        // current record.
        const uint32_t ek = b.entry(def, k, from, sel_field::flag_selected | sel_field::flag_order_key);
        b.entry(def, name, from, sel_field::flag_selected);
        b.order_by(def, {ek});
        b.finish_select(def);
        set_u16(b.at(screen_unit), proc_header::unit_flags,
                proc_header::kind_screen | proc_header::unit_start_on_current);
        set_u24(b.at(screen_unit), proc_header::select, def);
        chain detail;
        k_block = accept(detail, k, 2, review ? 2 : 10, 4);
        name_block = accept(detail, name, review ? 2 : 3, 10, 10);
        b.set_chain(screen_unit, proc_header::detail_chain, detail);
        fill(item, {k, name}, rows);
        b.assign(body, k, b.value(0));  // the record the screen starts on
        b.do_op(body, screen_unit);
        if (rows.size() > 40) return set_hooks();
        // Every row read back, in key order.
        const uint32_t back = b.select_def();
        const uint32_t bf = b.from(back, item, sel_object::flag_in_from | sel_object::flag_all_fields);
        const uint32_t bk = b.entry(back, k, bf, sel_field::flag_selected);
        const uint32_t bn = b.entry(back, name, bf, sel_field::flag_selected);
        chain d;
        keep(d, got_k, entry_value(bk));
        chain sub;
        b.push(sub, cnt);
        b.assign(d, got_name, entry_value(bn), sub);
        b.select_op(body, back, d);
        set_hooks();
    }
    void set_hooks()
    {
        run_hook = [this] {
            go_interactive(fe);
            register_screens();
            fe.on_snap = [this](const std::string& s) { snaps.push_back(s); };
        };
    }
    // Each snap, for a test that fails.
    std::string all_snaps() const
    {
        std::string out;
        for (const std::string& s : snaps) out += s;
        return out;
    }
    static bool shows(const std::string& snap, const std::string& text) { return snap.find(text) != std::string::npos; }
};

}  // namespace quo::testing
