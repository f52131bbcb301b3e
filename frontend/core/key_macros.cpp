/*
 * Records, stores and plays macros bound to function keys held with Shift, Ctrl or both. A capture
 * runs from start_macro_capture through record_macro_key to finish_macro_capture, which stores the
 * keys, or deletes the macro when none came. Macros live in the workstation settings' list and, as
 * text, in the user's registry; storing and deleting change the list first, then the registry.
 * play_macro looks a macro up in that list, types its leading characters through a hook and puts
 * the rest into the shared key queue.
 */
#include "frontend/core/key_macros.h"

#include <cerrno>

#include "base/textwin/frontend.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "platform/registry_store.h"

namespace quo {

namespace {
macro_capture_state the_capture;
macro_play_hooks the_play_hooks;

constexpr const char* settings_key = "Software/QUOLAN/Settings";
constexpr int first_fkey = 0x70;  // F1

void warn(const char* text)
{
    if (front_end* fe = installed_front_end())
        fe->message_box("QUOLAN", text);
}

void beep()
{
    if (front_end* fe = installed_front_end())
        fe->message_beep();
}

key_macro* find_entry(int vk, int modifier)
{
    for (key_macro& m : settings_of_workstation().macros)
        if (m.vk == vk && m.modifier == modifier)
            return &m;
    return nullptr;
}

const char* key_name(int code)
{
    switch (code) {
    case 0: return "ENTER";
    case 8: return "BS";
    case key::home: return "HOME";
    case key::page_up: return "PAGEUP";
    case key::page_down: return "PAGEDOWN";
    case key::hotkey: return "HOTKEY";
    case key::up: return "UP";
    case key::down: return "DOWN";
    case key::right: return "RIGHT";
    case key::left: return "LEFT";
    case key::print: return "PRINT";
    case key::print_screen: return "PRINTSCR";
    case key::status: return "STATUS";
    case key::mail: return "MAIL";
    case key::backtab: return "BACKTAB";
    case key::exit_all: return "EXITALL";
    case key::menu: return "MENU";
    case key::favourites: return "FAV";
    case key::help:
    case key::help_f1:
    case key::help_ctrl_f1: return "HELP";
    default: return nullptr;
    }
}

// A code put into the queue as it is, with no translation and no
// recording; false when the queue is full.
bool queue_raw(int16_t code)
{
    key_queue& q = keys();
    const int next = (q.write + 1) % key_queue::size;
    // A write position that would meet the read position counts as full, so the ring holds at most
    // size - 1 codes.
    if (next == q.read)
        return false;
    q.slots[static_cast<size_t>(q.write)] = code;
    q.write = next;
    return true;
}
}  // namespace

const std::vector<macro_key>& macro_key_list()
{
    // Built once, at the first call. An entry's position is (modifier - 1) * 12 + n - 1, so
    // CTRL-F3 stands at 14 with vk 0x72 and modifier 2.
    static const std::vector<macro_key> list = [] {
        std::vector<macro_key> l;
        const char* prefixes[3] = {"SHIFT-F", "CTRL-F", "CTRL/SHIFT-F"};
        for (int m = 1; m <= 3; ++m)
            for (int n = 1; n <= 12; ++n)
                l.push_back({prefixes[m - 1] + std::to_string(n), first_fkey + n - 1, m});
        return l;
    }();
    return list;
}

macro_capture_state& macro_capture() { return the_capture; }
void reset_macro_capture() { the_capture = macro_capture_state{}; }
bool macro_capture_running() { return the_capture.target != 0; }

void start_macro_capture(int entry)
{
    if (entry < 0 || entry >= static_cast<int>(macro_key_list().size()))
        return;
    // Kept one above the list position because 0 means no capture: entry 14 is held as 15. A
    // capture already running is retargeted and loses its keys.
    the_capture.target = entry + 1;
    the_capture.keys.clear();
    warn("To finish capturing the keyboard macro you must select the Keyboard Macros menu option within the "
         "Settings menu again.");
}

void record_macro_key(int key)
{
    macro_capture_state& c = the_capture;
    if (!c.target || c.keys.size() >= macro_capture_state::max_keys)
        return;
    if (key == key::cell_click || key == key::text_double_click || key == key::control_click ||
        key == key::wheel_paging) {
        cancel_macro_capture();
        return;
    }
    c.keys.push_back(static_cast<int16_t>(key));
}

void cancel_macro_capture()
{
    if (!the_capture.target)
        return;
    // Reset before the box is shown, so a key that arrives while it is open finds no capture
    // running.
    reset_macro_capture();
    warn("Keyboard Macro Capture Cancelled!");
}

int finish_macro_capture()
{
    macro_capture_state& c = the_capture;
    if (!c.target)
        return -1;
    const int entry = c.target - 1;
    const macro_key& k = macro_key_list()[static_cast<size_t>(entry)];
    // c refers to the shared state, which the reset empties, so the keys are copied first. The
    // reset comes before the storing so that a warning box raised there meets no running capture.
    const std::vector<int16_t> captured = c.keys;
    reset_macro_capture();
    if (captured.empty())
        delete_key_macro(k.vk, k.modifier);
    else
        store_key_macro(k.vk, k.modifier, captured);
    warn("Keyboard macro capture finished.");
    return entry;
}

const key_macro* find_key_macro(int vk, int modifier)
{
    const key_macro* m = find_entry(vk, modifier);
    // delete_key_macro leaves an emptied entry in the list, so an entry without keys counts as no
    // macro. play_macro relies on this when it reads codes[0].
    return m && !m->keys.empty() ? m : nullptr;
}

std::string macro_value_name(int vk, int modifier)
{
    static const char* heads[4] = {"macro_f", "macro_sf", "macro_cf", "macro_csf"};
    // For vk 0x72 and modifier 2 this joins "macro_cf" and 0x72 - 0x70 + 1 = 3 to "macro_cf3". The
    // mask keeps the index within the four heads; vk is not checked and must be 0x70 or more.
    return heads[modifier & 3] + std::to_string(vk - first_fkey + 1);
}

std::string macro_value_text(const std::vector<int16_t>& codes)
{
    std::string text;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i)
            text += ',';
        text += std::to_string(codes[i]);
    }
    return text;
}

std::string describe_macro_keys(const std::vector<int16_t>& codes)
{
    std::string text;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i)
            text += ' ';
        const int code = codes[i];
        if (code >= 32 && code <= 126) {
            text += '\'';
            text += static_cast<char>(code);
            text += '\'';
        } else if (const char* name = key_name(code)) {
            text += name;
        } else {
            text += std::to_string(code);
        }
    }
    return text;
}

bool store_key_macro(int vk, int modifier, const std::vector<int16_t>& codes)
{
    key_macro* m = find_entry(vk, modifier);
    if (!m) {
        settings_of_workstation().macros.push_front(key_macro{vk, modifier, {}});
        m = &settings_of_workstation().macros.front();
    }
    // The list changes before the registry is written: after a failed write the result is false,
    // yet the new keys are the ones play_macro finds.
    m->keys = codes;
    const platform::reg_value v{macro_value_name(vk, modifier), platform::reg_type::string, macro_value_text(codes), 0};
    if (platform::write_registry_value(platform::reg_root::current_user, settings_key, v) != 0) {
        warn("Can't create/open settings registry key");
        return false;
    }
    return true;
}

bool delete_key_macro(int vk, int modifier)
{
    // The entry stays in the list without keys; a later store_key_macro for the same key fills it
    // again.
    if (key_macro* m = find_entry(vk, modifier))
        m->keys.clear();
    using namespace platform;
    // A value that was not there (ENOENT) counts as deleted, as when a capture without keys ends
    // for a key that never had a macro.
    if (create_registry_key(reg_root::current_user, settings_key) != 0 ||
        (delete_registry_value(reg_root::current_user, settings_key, macro_value_name(vk, modifier)) != 0 &&
         errno != ENOENT)) {
        warn("Can't create/open settings registry key");
        return false;
    }
    return true;
}

macro_play_hooks& macro_playing() { return the_play_hooks; }

int play_macro(int vk)
{
    front_end* fe = installed_front_end();
    const int modifier = (fe && fe->ctrl_down() ? 2 : 0) | (fe && fe->shift_down() ? 1 : 0);
    if (modifier == 0)
        return 0;
    const key_macro* m = find_key_macro(vk, modifier);
    if (!m)
        return 0;
    if (macro_capture_running()) {
        beep();
        return 1;
    }
    // The macro's keys may change it (a capture of its own is refused
    // above, but the field may store another): play a copy.
    const std::vector<int16_t> codes = m->keys;
    key_queue& q = keys();
    size_t at = 0;
    // With no input mode set, nothing is typed and no event flag is raised: the whole macro goes
    // to the queue.
    if (q.input_mode != 0) {
        if (q.input_mode & input_mode::field) {
            // With 97,98,0 the field gets 'a', 'b' and a carriage return, and nothing is left to
            // queue. With 97,-5,98 typing stops at -5, other_key is raised, and both -5 and 98 are
            // queued.
            while (at < codes.size() && codes[at] > 0) {
                if (the_play_hooks.type_character)
                    the_play_hooks.type_character(codes[at]);
                ++at;
            }
            if (at < codes.size() && codes[at] == 0) {
                if (the_play_hooks.type_character)
                    the_play_hooks.type_character(key::carriage_return);
                ++at;
            } else if (at < codes.size()) {
                q.event_flags |= key_event::other_key;
            }
        } else {
            // Outside a field the first code alone decides which event is raised, and every code
            // is queued.
            q.event_flags |= codes[0] > 0 ? key_event::character : key_event::other_key;
        }
    }
    for (; at < codes.size(); ++at)
        if (!queue_raw(codes[at])) {
            // The codes queued so far stay; the rest of the macro is dropped.
            beep();
            break;
        }
    return 1;
}

}  // namespace quo
