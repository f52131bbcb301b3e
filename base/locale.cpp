#include "base/locale.h"

namespace quo {

const std::array<const char*, 12> default_month_names = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

const std::array<const char*, 7> default_weekday_names = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                          "Thursday", "Friday", "Saturday"};

national_settings::national_settings()
{
    for (size_t i = 0; i < month_names.size(); ++i) month_names[i] = default_month_names[i];
    for (size_t i = 0; i < weekday_names.size(); ++i) weekday_names[i] = default_weekday_names[i];
}

namespace {
national_settings settings;
}

national_settings& national() { return settings; }

void reset_national_settings() { settings = national_settings(); }

}  // namespace quo
