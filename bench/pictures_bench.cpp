// Formatting through pictures and reading typed dates, beside the C
// library doing the nearest work: snprintf for an edited number, strftime
// for a date picture, strptime for a typed date.
#include "base/dates.h"
#include "base/locale.h"
#include "base/pictures.h"
#include "platform/clock.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>

using namespace quo;

namespace {

// A fixed picture as field display compiles it once and keeps it.
picture compiled(const char* text)
{
    compile_picture(text);
    return pictures().compiled;
}

const double amounts[] = {12345.6, 0.5, 987654.32, 42, 100000, 7.25, 31337.01, 5};

void BM_format_picture_number(benchmark::State& st)
{
    const picture p = compiled("zzz,zz9.99");
    char out[max_picture_width];
    size_t i = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(format_picture(out, amounts[i++ & 7], p.type, p.text, 'N'));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_format_picture_number);

void BM_format_picture_floating_sign(benchmark::State& st)
{
    const picture p = compiled("$$$,$$9.99cr");
    char out[max_picture_width];
    size_t i = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(format_picture(out, -amounts[i++ & 7], p.type, p.text, 'N'));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_format_picture_floating_sign);

// The nearest the C library comes: a fixed width and two decimals, without
// grouping or zero suppression rules.
void BM_snprintf_number(benchmark::State& st)
{
    char out[64];
    size_t i = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(std::snprintf(out, sizeof out, "%10.2f", amounts[i++ & 7]));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_snprintf_number);

void BM_format_picture_date(benchmark::State& st)
{
    const picture p = compiled("dd/mm/yyyy");
    char out[max_picture_width];
    double day = 37041;
    for (auto _ : st) {
        benchmark::DoNotOptimize(format_picture(out, day, p.type, p.text, 'D'));
        benchmark::ClobberMemory();
        day = day < 65000 ? day + 97 : 1;
    }
}
BENCHMARK(BM_format_picture_date);

void BM_strftime_date(benchmark::State& st)
{
    char out[64];
    std::time_t t = 993117600;
    for (auto _ : st) {
        std::tm tm{};
        gmtime_r(&t, &tm);
        benchmark::DoNotOptimize(std::strftime(out, sizeof out, "%d/%m/%Y", &tm));
        benchmark::ClobberMemory();
        t += 97 * 86400;
    }
}
BENCHMARK(BM_strftime_date);

const char* const typed_dates[] = {"21/06/2001", "1/1/1999", "31-12-2040", "15.3.2026",
                                   "29/02/2000", "7/7/1977", "01/10/2010", "30-11-1955"};

void BM_parse_date(benchmark::State& st)
{
    platform::set_fixed_time(1773568800);
    size_t i = 0;
    for (auto _ : st) benchmark::DoNotOptimize(parse_date(typed_dates[i++ & 7]));
    platform::set_fixed_time(0);
}
BENCHMARK(BM_parse_date);

void BM_parse_date_month_name(benchmark::State& st)
{
    size_t i = 0;
    const char* const named[] = {"21-JUN-2001", "1 january 1999", "dec 31 2040", "15 Mar 2026"};
    for (auto _ : st) benchmark::DoNotOptimize(parse_date(named[i++ & 3]));
}
BENCHMARK(BM_parse_date_month_name);

// strptime reads one fixed form and builds no day number; mktime-free, so
// this is less work than parse_date does.
void BM_strptime_date(benchmark::State& st)
{
    size_t i = 0;
    for (auto _ : st) {
        std::tm tm{};
        benchmark::DoNotOptimize(strptime(typed_dates[i++ & 7], "%d/%m/%Y", &tm));
        benchmark::DoNotOptimize(tm);
    }
}
BENCHMARK(BM_strptime_date);

}  // namespace

BENCHMARK_MAIN();
