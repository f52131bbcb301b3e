#include "base/host_hooks.h"

#include "base/alarm.h"

namespace quo {

namespace {
host_hooks routines;
}

host_hooks& host() { return routines; }

void reset_host_hooks() { routines = host_hooks(); }

void pump_host()
{
    if (routines.pump_messages) routines.pump_messages();
    run_pending_signals();
    check_alarm();
}

}  // namespace quo
