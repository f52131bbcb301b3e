// translate_key: a key going down becomes a key code. The table below is the
// keyboard of a character terminal laid over a desktop keyboard: the cursor
// block, the function keys with their special actions, and what an edit
// field keeps for itself in each input context.
#include "base/textwin/entry.h"
#include "base/textwin/frontend.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "base/textwin/virtual_keys.h"

namespace quo {

namespace {
key_translation_hooks the_hooks;

// What a key gives when it has no action of its own: a code, a code that
// goes through do_special_key, or nothing.
struct translation {
    int code = 0;
    bool special = false;
};

translation code_of(int key, int context, bool shift, bool ctrl)
{
    using namespace key_context;
    const bool field = context != window;
    switch (key) {
    case vk::cancel:
    case vk::home: return {key::home};
    case vk::clear: return {key::go_start};
    case vk::go_end: return {key::go_end};
    case vk::prior: return {context == multi_line ? 0 : key::page_up};
    case vk::next: return {context == multi_line ? 0 : key::page_down};
    case vk::end: return {context == window || context == arrows_leave ? key::end : 0};
    case vk::left:
        return {context == window || (context == arrows_leave && !shift) ? key::left : 0};
    case vk::right:
        return {context == window || (context == arrows_leave && !shift) ? key::right : 0};
    case vk::up: return {context == multi_line ? 0 : key::up};
    case vk::down: return {context == multi_line ? 0 : key::down};
    case vk::insert: return {field ? 0 : key::insert};
    case vk::del: return {field ? 0 : (shift ? key::shift_delete : key::del)};
    case vk::help:
    case vk::f1: return {shift ? key::help : ctrl ? key::help_ctrl_f1 : key::help_f1, true};
    case vk::f1 + 1: return {key::help, true};
    case vk::execute:
    case vk::f1 + 2: return {key::hotkey, true};
    case vk::f1 + 3: return {key::end};
    case vk::print:
    case vk::f1 + 4: return {key::print, true};
    case vk::f1 + 6: return {key::customise, true};
    case vk::f1 + 7: return {key::exit_all, true};
    case vk::f1 + 8: return {key::status, true};
    case vk::f1 + 9: return {key::favourites, true};
    case vk::f1 + 10: return {key::menu, true};
    case vk::f1 + 11: return {key::mail, true};
    default: return {};
    }
}
}  // namespace

key_translation_hooks& key_translation() { return the_hooks; }

int translate_key(int key, int context, int repeat)
{
    if ((key >= vk::letter_a && key <= 'Z') || (key >= vk::digit_0 && key <= '9'))
        return 0;  // they come as characters
    front_end* fe = installed_front_end();
    const bool shift = fe && fe->shift_down();
    const bool ctrl = fe && fe->ctrl_down();
    if (key >= vk::f1 && key <= vk::f16 && the_hooks.play_macro && the_hooks.play_macro(key))
        return 0;

    key_queue& q = keys();
    int code = 0;
    bool claimed = false;
    if (key >= vk::f1 && key <= vk::f24 && !shift && !ctrl) {
        // A function key that the window claims reaches the program as
        // itself and loses its own meaning.
        const win_rec* w = screen().active;
        if (w && (w->fkey_mask & (1u << (key - vk::f1)))) {
            code = key::function_key(key - vk::f1 + 1);
            claimed = true;
        }
    }
    if (!claimed) {
        if (key == vk::function(6)) {
            if (repeat == 0 && fe)
                fe->run_f6_tool();
            return 0;
        }
        const uint32_t mode = q.input_mode, flags = q.event_flags;
        const translation t = code_of(key, context, shift, ctrl);
        if (t.special)
            code = repeat == 0 ? do_special_key(t.code) : 0;
        else
            code = t.code;
        // The special action may have waited: what this wait accepts and
        // what woke it are as they were.
        q.input_mode = mode;
        q.event_flags = flags;
    }
    if (code == 0)
        return 0;
    if (repeat == 0 || !fe || fe->key_still_down(key)) {
        if (put_key(static_cast<key_code>(code), repeat))
            q.event_flags |= key_event::other_key;
    }
    if (context != key_context::window && !claimed && (key == vk::up || key == vk::down))
        return 0;
    return 1;
}

}  // namespace quo
