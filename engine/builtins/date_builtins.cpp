#include "engine/builtins/date_builtins.h"

#include "base/dates.h"
#include "base/locale.h"
#include "base/pictures.h"
#include "engine/builtins/calling.h"
#include "engine/builtins/number_values.h"
#include "engine/builtins/state.h"
#include "engine/builtins/str_work.h"
#include "platform/clock.h"

#include <algorithm>
#include <string>

namespace quo {

namespace {

constexpr int max_date_text = 39;  // date_to_julian reads at most this much
constexpr int day_text_width = 11;  // dd-Mmm-yyyy
// The first and last day whose date-times fit 32 bits: 2 January 1970 and
// 7 February 2106.
constexpr int32_t first_datetime_day = day_of_1970 + 1;
constexpr int32_t last_datetime_day = 75277;

constexpr uint16_t tw_date_result = 0x4080;

// A day number argument; a value no day number holds counts as no date.
day_number day_arg(int i) { return day_of_value(number_arg(i)); }

void give_name(int i, const std::string& name)
{
    give_text(i, name.data(), std::min(int(name.size()), max_stack_text), 'A');
}

// The date-time argument with the zone offset added when the local flag is
// set (0 stays 0: no date-time).
uint32_t datetime_arg(int i)
{
    uint32_t v = round_to_ulong(number_arg(i));
    if (v != 0 && rounded_arg(i + 1) != 0) v += uint32_t(zone_offset());
    return v;
}

}  // namespace

void do_time_elapsed()
{
    const int i = first_arg(2);
    const int32_t every = rounded_arg(i);
    const int32_t seconds = rounded_arg(i + 1);
    builtin_state& st = builtins();
    int answer = -1;
    if (every > 0 && st.elapsed_last != 0) {
        if (++st.elapsed_calls < every)
            answer = 0;
        else
            st.elapsed_calls = 0;
    }
    if (answer < 0) {
        if (seconds <= 0) {
            st.elapsed_last = 0;
            st.elapsed_calls = 0;
            answer = 1;
        } else {
            const uint32_t now = uint32_t(platform::current_time());
            if (int64_t(now) - int64_t(st.elapsed_last) > seconds) {
                answer = 1;
                st.elapsed_last = now;
                st.elapsed_calls = 0;
            } else {
                answer = 0;
            }
        }
    }
    give_number(i, answer, 0x2020);
}

void do_julian()
{
    const int i = first_arg(3);
    give_number(i, julian_of(number_arg(i), number_arg(i + 1), number_arg(i + 2)), tw_date_result, 'D');
}

void do_add_month()
{
    const int i = first_arg(3);
    give_number(i, months_added(number_arg(i), number_arg(i + 1), number_arg(i + 2)), tw_date_result, 'D');
}

void do_days_in_month()
{
    const int i = first_arg(2);
    give_number(i, days_in_month_of(number_arg(i), number_arg(i + 1)), 0x4040);
}

void do_date_to_julian()
{
    const int i = first_arg(1);
    char text[max_date_text + 1];
    copy_text_arg_whole(i, text, sizeof text);
    const int day = parse_date(text);
    give_number(i, day < 0 ? 0 : day, tw_date_result, 'D');
}

void do_julian_to_date()
{
    const int i = first_arg(1);
    char* p = alloc_str_work(day_text_width);
    const int width = format_value(p, number_arg(i), tw_stack_number, 'D');
    give_text(i, p, width, 'A');
}

void do_date_time()
{
    const int i = first_arg(3);
    const int32_t day = rounded_arg(i);
    const uint32_t time = round_to_ulong(number_arg(i + 1));
    const int32_t local = rounded_arg(i + 2);
    uint32_t result = 0;
    if (time < uint32_t(secs_per_day) && day >= first_datetime_day && day <= last_datetime_day) {
        // Counted modulo 2 to the power 32, as the stored date-time is.
        result = uint32_t(day - day_of_1970) * uint32_t(secs_per_day) + time;
        if (local) result -= uint32_t(zone_offset());
    }
    give_number(i, result, 0x2100, 'J');
}

void do_date_from_datetime()
{
    const int i = first_arg(2);
    const uint32_t v = datetime_arg(i);
    give_number(i, v == 0 ? 0 : v / uint32_t(secs_per_day) + day_of_1970, 0x2080, 'D');
}

void do_time_from_datetime()
{
    const int i = first_arg(2);
    const uint32_t v = datetime_arg(i);
    give_number(i, v == 0 ? 0 : v % uint32_t(secs_per_day), 0x2100, 'T');
}

// The current GMT seconds less the local seconds: minus the zone offset.
void do_time_zone() { push_number(-double(zone_offset())); }

void do_day()
{
    const int i = first_arg(1);
    give_number(i, day_part(number_arg(i)));
}

void do_day_name()
{
    const int i = first_arg(1);
    give_name(i, national().weekday_names[size_t(day_of_week(day_arg(i)))]);
}

void do_dow()
{
    const int i = first_arg(1);
    give_number(i, weekday_of(number_arg(i)));
}

void do_month()
{
    const int i = first_arg(1);
    give_number(i, month_part(number_arg(i)));
}

void do_month_name()
{
    const int i = first_arg(1);
    const int month = day_to_date(day_arg(i)).month;
    give_name(i, national().month_names[size_t(std::clamp(month, 1, 12) - 1)]);
}

void do_year()
{
    const int i = first_arg(1);
    give_number(i, year_part(number_arg(i)));
}

void do_leap_year()
{
    const int i = first_arg(1);
    give_number(i, leap_year_of(number_arg(i)), 0x4020);
}

void do_hour()
{
    const int i = first_arg(1);
    give_number(i, hour_of(number_arg(i)));
}

void do_minute()
{
    const int i = first_arg(1);
    give_number(i, minute_of(number_arg(i)));
}

void do_second()
{
    const int i = first_arg(1);
    give_number(i, second_of(number_arg(i)));
}

void do_today() { push_number(local_time_secs() / uint32_t(secs_per_day) + day_of_1970, 'D'); }
void do_tod() { push_number(local_time_secs() % uint32_t(secs_per_day), 'T'); }
void do_system_time() { push_number(local_time_secs(), 'J'); }
void do_gmt() { push_number(double(platform::current_time()), 'N'); }

}  // namespace quo
