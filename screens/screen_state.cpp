#include "screens/screen_state.h"

#include "base/textwin/key_queue.h"
#include "base/textwin/windows.h"
#include "engine/run_state.h"
#include "screens/screen_modes.h"

#include <new>

namespace quo {

namespace {

field_entry_state g_entry;

// Ended activations' states kept for reuse (fast forms only): a unit called
// in a loop then neither makes nor frees one, nor its mode entries.
std::vector<std::unique_ptr<screen_act>> g_spare_states;
constexpr size_t max_spare_states = 64;

// A deferred entry's state made: its window note and the mode list the
// entry would have built, read in the unit's own program.
void make_deferred_state(activation* a, screen_act& st)
{
    const uint16_t bits = a->deferred_entry;
    a->deferred_entry = 0;
    st.window_lent = (bits & deferred::window_lent) != 0;
    if (!(bits & deferred::modes)) return;
    struct program_kept {
        program_ctx* program = rs().current;
        activation* current = rs().current_activation;
        ~program_kept()
        {
            if (rs().current != program) set_current_program(program);
            rs().current_activation = current;
        }
    } kept;
    if (a->program && a->program != rs().current) set_current_program(a->program);
    build_mode_list(a, st, a->unit, a->deferred_flags, 0);
}

}  // namespace

screen_act* screen_of(activation* a)
{
    if (!a) return nullptr;
    if (!a->screen_state) {
        if (rs().fast_forms && !g_spare_states.empty()) {
            a->screen_state = g_spare_states.back().release();
            g_spare_states.pop_back();
        } else {
            a->screen_state = new screen_act;
        }
        if (a->deferred_entry) make_deferred_state(a, *static_cast<screen_act*>(a->screen_state));
    }
    return static_cast<screen_act*>(a->screen_state);
}

screen_act* find_screen_of(const activation* a)
{
    // A deferred state is there for every reader: it is made now.
    if (a && a->deferred_entry) return screen_of(const_cast<activation*>(a));
    return made_screen_of(a);
}

screen_act* current_screen() { return screen_of(rs().current_activation); }

void free_screen_act(activation* a)
{
    std::unique_ptr<screen_act> st(static_cast<screen_act*>(a->screen_state));
    a->screen_state = nullptr;
    if (!st || !rs().fast_forms || g_spare_states.size() >= max_spare_states) return;
    // Every member back to its default, the mode entries kept as spares.
    std::vector<std::unique_ptr<mode_entry>> block = std::move(st->mode_block);
    std::vector<std::unique_ptr<mode_entry>> spare = std::move(st->spare_modes);
    for (auto& m : block) spare.push_back(std::move(m));
    block.clear();
    st->~screen_act();
    new (st.get()) screen_act;
    st->mode_block = std::move(block);
    st->spare_modes = std::move(spare);
    g_spare_states.push_back(std::move(st));
}

std::unique_ptr<mode_entry> new_mode_entry(screen_act& st, mode_entry from)
{
    if (st.spare_modes.empty()) return std::make_unique<mode_entry>(std::move(from));
    std::unique_ptr<mode_entry> m = std::move(st.spare_modes.back());
    st.spare_modes.pop_back();
    *m = std::move(from);
    return m;
}

const mode_entry* current_mode(const activation* a)
{
    const screen_act* st = find_screen_of(a);
    return st ? st->current_mode : nullptr;
}

uint16_t current_mode_flags(const activation* a)
{
    const mode_entry* m = current_mode(a);
    return m ? m->flags : 0;
}

modes_set_aside::modes_set_aside(activation* a) : st_(find_screen_of(a))
{
    if (!st_)
        return;
    modes_ = st_->modes;
    current_ = st_->current_mode;
    st_->modes = nullptr;
    st_->current_mode = nullptr;
}

modes_set_aside::~modes_set_aside()
{
    if (!st_)
        return;
    st_->modes = modes_;
    st_->current_mode = current_;
}

field_entry_state& field_entry() { return g_entry; }
void reset_field_entry() { g_entry = field_entry_state{}; }

void click_cell(const win_rec* window, int& row, int& column)
{
    // The key queue keeps the click's absolute place: the window's origin,
    // added up through its parents, is taken off.
    int top = 0, left = 0;
    for (const win_rec* w = window; w && w->parent; w = w->parent) {
        top += w->row;
        left += w->column;
    }
    row = events().clicked_row - top;
    column = events().clicked_column - left;
    g_entry.click_row = row;
    g_entry.click_col = column;
}

void clear_click_cell()
{
    events().clicked_row = -1;
    events().clicked_column = -1;
    g_entry.click_row = -1;
    g_entry.click_col = -1;
}

}  // namespace quo
