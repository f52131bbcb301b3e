/*
 * Keeps one deadline and one hook in file-level variables; on_alarm clears the deadline before it
 * runs the hook, so the hook can arm the next alarm.
 */
#include "base/textwin/alarm_link.h"

#include "base/textwin/workstation.h"

namespace quo::alarm_link {

namespace {
long long due_ms = 0;
alarm_hook hook = nullptr;
}  // namespace

int set_alarm(int seconds)
{
    const long long now = timer_now_ms();
    int rest = 0;
    // With 1500 ms left, (1500 + 999) / 1000 gives 2.
    if (due_ms > now)
        rest = static_cast<int>((due_ms - now + 999) / 1000);
    due_ms = seconds > 0 ? now + seconds * 1000LL : 0;
    return rest;
}

alarm_hook set_alarm_hook(alarm_hook h)
{
    alarm_hook old = hook;
    hook = h;
    return old;
}

alarm_hook current_alarm_hook() { return hook; }

int on_alarm()
{
    due_ms = 0;
    return hook ? hook(0) : 0;
}

long long alarm_due_ms() { return due_ms; }

void reset_alarm()
{
    due_ms = 0;
    hook = nullptr;
}

}  // namespace quo::alarm_link
