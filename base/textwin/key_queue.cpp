#include "base/textwin/key_queue.h"

#include <cerrno>

#include "base/textwin/entry.h"
#include "base/textwin/frontend.h"
#include "base/textwin/screen.h"

namespace quo {

namespace {
key_queue the_queue;
input_events the_events;

void beep()
{
    if (front_end* fe = installed_front_end())
        fe->message_beep();
}

bool queue_empty() { return the_queue.read == the_queue.write; }
}  // namespace

key_queue& keys() { return the_queue; }
void reset_key_queue() { the_queue = key_queue{}; }
input_events& events() { return the_events; }
void reset_input_events() { the_events = input_events{}; }

int put_key(int code, int repeat)
{
    key_queue& q = the_queue;
    front_end* fe = installed_front_end();
    const bool shift = fe && fe->shift_down();
    if (q.input_mode != 0) {
        // A wait is open: it decides which characters it takes as keys.
        if (code == key::backspace) {
            if (!(q.input_mode & input_mode::characters)) {
                beep();
                return 0;
            }
            q.event_flags |= key_event::character;
        } else if (code == key::tab) {
            if (shift)
                code = key::backtab;
            q.event_flags |= key_event::other_key;
        } else if (code == key::line_feed || code == key::carriage_return) {
            code = key::enter;
            q.event_flags |= key_event::other_key;
        } else if (code == key::escape) {
            code = key::home;
            q.event_flags |= key_event::other_key;
        } else if (code > 0) {
            if (!(q.input_mode & input_mode::characters) || code < key::blank) {
                beep();
                return 0;
            }
            q.event_flags |= key_event::character;
        } else {
            q.event_flags |= key_event::other_key;
        }
    } else {
        // Type-ahead while the runtime computes: CR and LF stay as they are
        // and become ENTER when get_key takes them.
        if (repeat)
            return 0;
        if (code == key::tab && shift)
            code = key::backtab;
        else if (code == key::escape)
            code = key::home;
    }
    if (code == key::exit_all) {
        code = do_special_key(code);
        if (code == 0)
            return 0;
    }
    if (fe && code != key::macro_mark)
        fe->record_macro_key(code);
    // The event bits above are set before the capacity test: a dropped code
    // still wakes the wait.
    const int slot = q.write;
    const int next = (slot + 1) % key_queue::size;
    if (next == q.read) {
        beep();
        return 0;
    }
    q.slots[slot] = static_cast<key_code>(code);
    q.write = next;
    return 1;
}

int get_key()
{
    key_queue& q = the_queue;
    const uint32_t my_wait = ++q.wait_number;
    q.alarm_flag = 0;
    q.event_flags = 0;
    // Input that stops being interactive while the wait runs (the first
    // termination signal, the end of a script) ends it as Escape would.
    const bool interactive = !input_not_interactive();
    while (queue_empty() && q.alarm_flag == 0 && q.event_flags == 0 && !(interactive && input_not_interactive())) {
        front_end* fe = installed_front_end();
        if (!fe || fe->pump_message_step() == 0)
            return key::home;
    }
    // A nested get_key inside the message handling, or abort_key_wait,
    // changed the wait number: this wait unwinds.
    if (q.wait_number != my_wait || (q.event_flags & key_event::abort))
        return key::interrupted;
    int code;
    if (!queue_empty()) {
        code = q.slots[q.read];
        q.read = (q.read + 1) % key_queue::size;
    } else {
        code = key::home;
        if (q.alarm_flag)
            errno = EINTR;
    }
    if (code <= 0) {
        q.event_flags |= key_event::other_key;
    } else if (code == key::tab || code == key::line_feed || code == key::carriage_return) {
        if (q.input_mode & input_mode::field) {
            q.event_flags |= key_event::field_end;
        } else {
            q.event_flags |= key_event::other_key;
            if (code != key::tab)
                code = key::enter;
        }
    }
    return code;
}

void abort_key_wait()
{
    the_queue.event_flags |= key_event::abort;
    ++the_queue.wait_number;
}

}  // namespace quo
