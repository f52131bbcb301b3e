/*
 * Answers the runtime's front-end calls in a run without a display. Windows and controls are small
 * stand-alone objects that point back to the runtime's own records, and the update calls do no
 * more than write the new place into those records. Time passes in pump_message_step, which sleeps
 * towards the nearer of two deadlines, timer_due_ and the workstation's sleep_due, and runs the
 * pump duties and the timer before and after. Waits for a user go through no_user, which marks the
 * input as not interactive.
 */
#include "frontend/null/null_front_end.h"

#include <cctype>
#include <chrono>
#include <string>
#include <cstdio>
#include <thread>

#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "base/textwin/workstation.h"
#include "platform/registry_store.h"
#include "platform/charset.h"
#include "platform/signals.h"

namespace quo {

namespace {
// A control of a run without a display: it only knows its object, whose
// place it keeps up to date when the object moves.
class null_control : public control {
public:
    explicit null_control(screen_obj* o) : object(o) {}
    // Not owned. Null for a data grid until attach_grid_object binds it.
    screen_obj* object;
};

class null_window : public screen_window {
public:
    explicit null_window(win_rec* w) : window(w) {}
    win_rec* window;
};

// The longest sleep between looks at recorded signals.
constexpr long long slice_ms = 100;

// Shared by the update calls that carry a place. c must come from new_control, as the static_cast
// checks nothing. A negative row or column leaves the old place, and the answer is 1 all the same.
// The fraction survives only in the real_ members: row 3.75 gives real_row 3.75 and row 3.
int update_place(control* c, double row, double column)
{
    auto* nc = static_cast<null_control*>(c);
    screen_obj* o = nc->object;
    if (!o || row < 0 || column < 0)
        return 1;
    o->real_row = row;
    o->real_column = column;
    o->row = static_cast<uint8_t>(row);
    o->column = static_cast<uint8_t>(column);
    return 1;
}
}  // namespace

int null_front_end::no_user()
{
    message_state& m = messages_state();
    // Only 0 is raised to 1; a mode already set keeps its value.
    if (m.no_input_mode == 0)
        m.no_input_mode = 1;
    return -1;
}

int null_front_end::set_main_timer(int ms)
{
    // Kept as a point in time, not a duration, so the pump can compare it with the clock. A new
    // call replaces the earlier deadline, and ms of 0 or less stops the timer.
    timer_due_ = ms > 0 ? timer_now_ms() + ms : 0;
    return 1;
}

void null_front_end::fire_due_timer()
{
    if (timer_due_ && timer_due_ <= timer_now_ms()) {
        // Cleared before the handler runs, so that a timer the handler sets through set_main_timer
        // is kept; clearing afterwards would wipe it out.
        timer_due_ = 0;
        handle_main_timer();
    }
}

int null_front_end::pump_message_step()
{
    run_pump_duties();
    fire_due_timer();
    const long long sleep_due = workstation().sleep_due;
    // 0 means no deadline, so it must not win as the smaller number. With the timer due at 5000
    // and the sleep at 3000, due becomes 3000.
    long long due = timer_due_;
    if (sleep_due && (!due || sleep_due < due))
        due = sleep_due;
    if (due == 0)
        return 0;  // nothing will ever arrive: the loop ends
    const long long wait = due - timer_now_ms();
    // One call sleeps for one slice at most: 450 ms to go means a sleep of 100 and a return of 1,
    // and the caller's next step goes on from there. A deadline already past skips the sleep.
    if (wait > 0) {
        // In slices, so that a signal is acted on soon after it came.
        const long long step = wait < slice_ms ? wait : slice_ms;
        if (sleep_ms_)
            sleep_ms_(step);
        else if (!platform::signal_recorded())
            std::this_thread::sleep_for(std::chrono::milliseconds(step));
    }
    run_pump_duties();
    fire_due_timer();
    return 1;
}

// Does the work that is due now and never sleeps.
int null_front_end::pump_pending()
{
    run_pump_duties();
    fire_due_timer();
    return 1;
}

// The workstation's copy-programs switch: "false" in the current user's
// settings turns it off.
int null_front_end::copy_progs()
{
    platform::reg_value value;
    // A value that cannot be read leaves the switch on.
    if (platform::read_registry_value(platform::reg_root::current_user, "Software/QUOLAN/Settings", "copy_progs",
                                      value) != 0)
        return 1;
    std::string text = value.text;
    // tolower is undefined for negative values other than EOF, hence the cast of a possibly signed
    // char.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text == "false" || text == "0" ? 0 : 1;
}

void null_front_end::message_box(const char* title, const char* text)
{
    // Flushed first, so that output printed earlier comes before the message when both streams go
    // to the same place.
    std::fflush(stdout);
    platform::write_text(stderr, std::string(title ? title : "") + ": " + (text ? text : "") + "\n");
    std::fflush(stderr);
}

screen_window* null_front_end::new_screen_window(win_rec* window) { return new null_window(window); }

void null_front_end::activate_screen_window(screen_window* sw, int)
{
    win_rec* w = static_cast<null_window*>(sw)->window;
    // No window system reports activation here, so active and focus are both set directly.
    screen().active = w;
    screen().focus = w;
}

control* null_front_end::new_control(screen_obj* object)
{
    if (!type_has_control(object->type))
        return nullptr;
    // A data grid is bound to its object afterwards (attach_grid_object).
    return new null_control(object->type == obj_type::data_grid ? nullptr : object);
}

int null_front_end::get_control_text(control*, char* buffer, int length)
{
    // A length of 0 leaves the buffer untouched, without even a terminator.
    if (length > 0)
        buffer[0] = '\0';
    return 0;
}

// Like the other update calls below, this uses only the place and ignores text, state and colours.
int null_front_end::update_edit_field(control* c, int, uint32_t, double row, double column, uint16_t, uint16_t,
                                      const char*)
{
    return update_place(c, row, column);
}

int null_front_end::update_static_text(control* c, int, uint32_t, double row, double column, uint16_t, uint16_t,
                                       const char*)
{
    return update_place(c, row, column);
}

int null_front_end::update_themed_button(control* c, int, uint32_t, double row, double column, uint16_t,
                                         uint16_t, const char*)
{
    return update_place(c, row, column);
}

int null_front_end::update_push_button(control* c, int, uint32_t, double row, double column, uint16_t, uint16_t,
                                       const char*)
{
    return update_place(c, row, column);
}

int null_front_end::update_label(control* c, int, uint32_t, double row, double column)
{
    return update_place(c, row, column);
}

int null_front_end::update_scroll_ctrl(control* c, int, uint32_t, double row, double column)
{
    return update_place(c, row, column);
}

int null_front_end::attach_grid_object(control* grid, screen_obj* object)
{
    auto* nc = static_cast<null_control*>(grid);
    // Binding the same object again is accepted; a different one is refused with 0 and the first
    // binding stays.
    if (nc->object && nc->object != object)
        return 0;
    nc->object = object;
    return 1;
}

int null_front_end::update_data_grid(control* c, int, uint32_t, double row, double column)
{
    return update_place(c, row, column);
}

int null_front_end::update_grid_column(control* c, int, uint32_t, double row, double column, uint16_t, uint16_t,
                                       const char*)
{
    return update_place(c, row, column);
}

}  // namespace quo
