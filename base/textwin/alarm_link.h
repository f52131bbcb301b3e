// The process's one alarm as a deadline that the front end's pump checks.
// The waits arm it for the input time-out and the exit-all state; when it
// is due the pump calls on_alarm, which runs the alarm hook with 0.
#pragma once

namespace quo::alarm_link {

using alarm_hook = int (*)(int);

// Arms the alarm for seconds (0 or less cancels it); the whole seconds that
// were left of the previous alarm, rounded up (0 when none or already due).
int set_alarm(int seconds);
alarm_hook set_alarm_hook(alarm_hook hook);
alarm_hook current_alarm_hook();
// The alarm is due: it is cleared and the hook runs with 0.
int on_alarm();
// The due time in timer_now_ms terms, 0 when no alarm is set.
long long alarm_due_ms();
void reset_alarm();

}  // namespace quo::alarm_link
