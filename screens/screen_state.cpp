#include "screens/screen_state.h"

#include "base/textwin/key_queue.h"
#include "base/textwin/windows.h"
#include "engine/code.h"
#include "engine/run_state.h"

namespace quo {

namespace {

field_entry_state g_entry;

void sync_mode_words(activation* a, screen_activation* s)
{
    a->entry_state[0] = s->modes.empty() ? nullptr : s->modes.data();
    a->entry_state[1] =
        s->current_mode >= 0 && size_t(s->current_mode) < s->modes.size() ? &s->modes[size_t(s->current_mode)] : nullptr;
}

}  // namespace

screen_activation* screen_of(activation* a)
{
    if (!a)
        return nullptr;
    if (!a->screen_state)
        a->screen_state = new screen_activation;
    return static_cast<screen_activation*>(a->screen_state);
}

void free_screen_activation(activation* a)
{
    if (!a)
        return;
    delete static_cast<screen_activation*>(a->screen_state);
    a->screen_state = nullptr;
    a->entry_state[0] = a->entry_state[1] = nullptr;
}

void set_screen_modes(activation* a, std::vector<screen_mode> modes, int current)
{
    screen_activation* s = screen_of(a);
    if (!s)
        return;
    s->modes = std::move(modes);
    s->current_mode = current;
    sync_mode_words(a, s);
}

void set_current_mode(activation* a, int index)
{
    screen_activation* s = screen_of(a);
    if (!s)
        return;
    s->current_mode = index;
    sync_mode_words(a, s);
}

const screen_mode* current_mode(activation* a)
{
    return a ? static_cast<const screen_mode*>(a->entry_state[1]) : nullptr;
}

bool has_screen_modes(activation* a) { return a && a->entry_state[0]; }

uint16_t current_mode_flags(activation* a)
{
    const screen_mode* m = current_mode(a);
    return m ? m->flags : 0;
}

void stand_in_screen_modes(activation* a)
{
    if (!a || has_screen_modes(a))
        return;
    std::vector<screen_mode> modes;
    for (uint32_t e = u24_at(code_at(a->unit, proc_header::size), proc_header::allowed_modes); e && modes.size() < 100;
         e = u24_at(code_at(e, list_entry::size), list_entry::next)) {
        const uint32_t record = u24_at(code_at(e, list_entry::size), list_entry::item);
        const uint8_t* m = code_at(record, mode_record::size);
        screen_mode mode;
        mode.record = record;
        mode.name = code_text(u24_at(m, mode_record::name));
        mode.flags = u16_at(m, mode_record::flags);
        mode.button_id = record;
        modes.push_back(std::move(mode));
    }
    if (!modes.empty())
        set_screen_modes(a, std::move(modes), 0);
}

modes_set_aside::modes_set_aside(activation* a) : a_(a)
{
    if (!a_)
        return;
    words_[0] = a_->entry_state[0];
    words_[1] = a_->entry_state[1];
    a_->entry_state[0] = a_->entry_state[1] = nullptr;
}

modes_set_aside::~modes_set_aside()
{
    if (!a_)
        return;
    a_->entry_state[0] = words_[0];
    a_->entry_state[1] = words_[1];
}

field_entry_state& field_entry() { return g_entry; }
void reset_field_entry_state() { g_entry = field_entry_state{}; }

void click_cell(const win_rec* window, int& row, int& column)
{
    const input_events& ev = events();
    row = ev.clicked_row - (window ? window->row : 0);
    column = ev.clicked_column - (window ? window->column : 0);
}

void clear_click_cell()
{
    events().clicked_row = -1;
    events().clicked_column = -1;
}

}  // namespace quo
