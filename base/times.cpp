#include "base/dates.h"

#include "platform/clock.h"

namespace quo {

namespace {

bool is_time_separator(char c) { return c == ':' || c == ';' || c == '.' || c == ','; }

// Digits at p; saturates far above any valid hour, minute or second.
int64_t read_time_number(std::string_view t, size_t& p)
{
    int64_t n = 0;
    for (; p < t.size() && t[p] >= '0' && t[p] <= '9'; ++p)
        if (n < 1000000) n = n * 10 + (t[p] - '0');
    return n;
}

void skip_blanks(std::string_view t, size_t& p)
{
    while (p < t.size() && t[p] == ' ') ++p;
}

}  // namespace

int32_t parse_time(std::string_view text)
{
    size_t p = 0;
    skip_blanks(text, p);
    int64_t hours = read_time_number(text, p);
    int64_t minutes = 0;
    int64_t seconds = 0;
    if (p < text.size() && is_time_separator(text[p])) {
        minutes = read_time_number(text, ++p);
        if (p < text.size() && is_time_separator(text[p])) seconds = read_time_number(text, ++p);
    }
    skip_blanks(text, p);
    if (p < text.size() && (text[p] == 'A' || text[p] == 'a' || text[p] == 'P' || text[p] == 'p')) {
        const bool pm = text[p] == 'P' || text[p] == 'p';
        ++p;
        if (p >= text.size() || (text[p] != 'M' && text[p] != 'm')) return date_malformed;
        ++p;
        if (!pm) {
            if (hours > 12) return date_malformed;
            if (hours == 12) hours = 0;
        } else if (hours != 12) {
            hours += 12;
        }
        // A field's trailing blanks after AM or PM are no error.
        skip_blanks(text, p);
    }
    if (p < text.size()) return date_malformed;
    if (hours == 24 && minutes == 0 && seconds == 0) hours = 0;  // midnight
    // 60 minutes or seconds still count: 10:60 is 11:00.
    if (hours > 23 || minutes > 60 || seconds > 60) return date_bad_day;
    return int32_t(hours * 3600 + minutes * 60 + seconds);
}

int32_t zone_offset()
{
    date_state& st = dates();
    if (st.zone_known) return st.zone;
    const std::time_t now = platform::current_time();
    const std::tm local = platform::local_time(now);
    // The local calendar fields counted as if they were GMT, less the real GMT.
    const int64_t local_secs = (days_since_1900(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900) - day_of_1970) *
                                   secs_per_day +
                               local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    int64_t offset = local_secs - int64_t(now);
    if (offset > secs_per_day || offset < -secs_per_day) offset = 0;
    st.zone = int32_t(offset);
    st.zone_known = true;
    return st.zone;
}

datetime_secs local_time_secs() { return datetime_secs(int64_t(platform::current_time()) + zone_offset()); }

int64_t parse_date_time(std::string_view text)
{
    size_t rest = 0;
    const int day = parse_date_rest(text, &rest);
    if (day < 0) return day;
    const bool time_given = rest < text.size();
    int32_t time = 0;
    if (time_given) {
        time = parse_time(text.substr(rest));
        if (time < 0) return date_malformed;
    }
    if (day < day_of_1970) return day == 0 && !time_given ? 0 : date_bad_year;
    // Computed wide and checked, so that nothing wraps past 2106.
    const int64_t secs = int64_t(day - day_of_1970) * secs_per_day + time;
    if (secs > int64_t(UINT32_MAX)) return date_bad_year;
    return secs;
}

}  // namespace quo
