// Memory files against std::map doing the same work: 1,000,000 inserts of
// 32-byte records with a unique 4-byte key in random order, then 1,000,000
// keyed reads in another random order. The memory file keeps at most 400
// records in its cache (20000 / 32, capped), so most reads go through its
// spill file; std::map keeps everything in memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <map>
#include <numeric>
#include <random>
#include <vector>

#include "base/bytes.h"
#include "bench/ratios.h"
#include "base/values/storage.h"
#include "data/access/filedef.h"
#include "data/access/memfile.h"

namespace {

using namespace quo;

// Runs the same inserts and keyed reads through mem_file_io and through a std::map and reports
// each pair as a ratio. Both sides take their keys from shuffled with the same seeds and their
// records from make_record, so they do identical work in identical order. Building key lists,
// filling before the read tests and emptying containers are kept out of the timed part.
constexpr int record_count = 1000000;
constexpr int reclen = 32;
using record = std::array<uint8_t, reclen>;

// A permutation of 1 to 1,000,000, so no key repeats and none is missing. A given seed yields the
// same order each time: seed 1 serves the inserts, seed 2 the reads.
std::vector<int32_t> shuffled(unsigned seed)
{
    std::vector<int32_t> keys(record_count);
    std::iota(keys.begin(), keys.end(), 1);
    std::mt19937 rng(seed);
    std::shuffle(keys.begin(), keys.end(), rng);
    return keys;
}

// The key goes first in big-endian form, so that comparing bytes orders positive keys as numbers.
// One letter fills the other 28 bytes: key 27 gives 27 % 26 = 1, a 'b'.
record make_record(int32_t key)
{
    record r{};
    put_be32(r.data(), key);
    std::memset(r.data() + 4, 'a' + key % 26, reclen - 4);
    return r;
}

// Each benchmark starts from a heap that the ones before it left tidy:
// the freed nodes of a million-entry map would otherwise be merged and
// sorted by the first allocations of whichever benchmark comes next.
void fresh_heap() { malloc_trim(0); }

// Built on the first call and kept for the whole run, since each mem_file_io call is handed it.
// The id takes the first 4 bytes and data the other 28, matching make_record.
uint8_t* definition()
{
    static uint8_t* def = [] {
        table_obj_desc obj{"bench", 'M', ' ', 0};
        table_field_desc fields[] = {{"id", int16_t(make_type_word(tw_integer, 8, 0, true)), 'N', 1, 0, 0},
                                     {"data", reclen - 4, 'A', 1, 0, 0}};
        table_key_desc key{};
        key.parts[0] = {"id", 0};
        return define_file(nullptr, &obj, fields, 2, &key, 1);
    }();
    return def;
}

int open_created(const char* name)
{
    return mem_file_io(am_open, amf::create, 0, const_cast<char*>(name), reclen, nullptr, 0, definition(), 0);
}

// Passes on the result of mem_file_io, where a negative value means the write failed.
int write_record(int h, int32_t key)
{
    record r = make_record(key);
    return mem_file_io(am_write, 0, h, r.data(), reclen, nullptr, 0, definition(), 0);
}

void BM_memfile_insert_random(benchmark::State& state)
{
    fresh_heap();
    auto keys = shuffled(1);
    for (auto _ : state) {
        int h = open_created("/mem/bench_insert");
        for (int32_t k : keys)
            if (write_record(h, k) < 0)
                state.SkipWithError("insert failed");
        // Closing the file is left out of the time, as is clearing the map in the matching
        // benchmark.
        state.PauseTiming();
        close_mem_files(1);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * record_count);
}

void BM_map_insert_random(benchmark::State& state)
{
    fresh_heap();
    auto keys = shuffled(1);
    for (auto _ : state) {
        std::map<int32_t, record> m;
        for (int32_t k : keys)
            m.emplace(k, make_record(k));
        benchmark::DoNotOptimize(m.size());
        state.PauseTiming();
        // Frees the million nodes while the clock is stopped; the destructor then finds an empty
        // map.
        m.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * record_count);
}

void BM_memfile_read_keyed(benchmark::State& state)
{
    fresh_heap();
    int h = open_created("/mem/bench_read");
    for (int32_t k : shuffled(1))
        write_record(h, k);
    // A different order from the fill, so reads do not follow the order in which the records were
    // written.
    auto probes = shuffled(2);
    for (auto _ : state) {
        long sum = 0;
        for (int32_t k : probes) {
            record r{};
            // The record serves as both key and result: the key is placed where the definition
            // puts id, and the read fills in the rest.
            put_be32(r.data(), k);
            if (mem_file_io(am_read, 0, h, r.data(), reclen, nullptr, 1, definition(), 0) < 0)
                state.SkipWithError("read failed");
            // Uses a byte of the data, so the result of each read counts towards something the
            // compiler must keep.
            sum += r[4];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * record_count);
    close_mem_files(1);
}

void BM_map_find(benchmark::State& state)
{
    fresh_heap();
    std::map<int32_t, record> m;
    for (int32_t k : shuffled(1))
        m.emplace(k, make_record(k));
    auto probes = shuffled(2);
    for (auto _ : state) {
        long sum = 0;
        for (int32_t k : probes) {
            // The result of find is used without a test for end(), which holds because the probes
            // are a permutation of the inserted keys.
            record r = m.find(k)->second; // a read copies the record out, as the memory file does
            sum += r[4];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * record_count);
}

void BM_memfile_insert_ascending(benchmark::State& state)
{
    fresh_heap();
    for (auto _ : state) {
        int h = open_created("/mem/bench_ascending");
        for (int32_t k = 1; k <= record_count; ++k)
            write_record(h, k);
        state.PauseTiming();
        close_mem_files(1);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * record_count);
}

void BM_map_insert_ascending(benchmark::State& state)
{
    fresh_heap();
    for (auto _ : state) {
        std::map<int32_t, record> m;
        // With ascending keys the end is the right hint each time, which makes an insert amortised
        // constant time instead of a search down the tree. This is the map's best case.
        for (int32_t k = 1; k <= record_count; ++k)
            m.emplace_hint(m.end(), k, make_record(k));
        benchmark::DoNotOptimize(m.size());
        state.PauseTiming();
        m.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * record_count);
}

// A fixed count stops the library from calling the function again with growing iteration counts,
// each of which would repeat the costly setup.
BENCHMARK(BM_memfile_insert_random)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_map_insert_random)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_memfile_read_keyed)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_map_find)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_memfile_insert_ascending)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_map_insert_ascending)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Each pair names the memory file's benchmark and then the map's; the names must match the
// registered functions.
int main(int argc, char** argv)
{
    return quo::bench::run_with_ratios(argc, argv,
                                       {{"BM_memfile_insert_random", "BM_map_insert_random"},
                                        {"BM_memfile_read_keyed", "BM_map_find"},
                                        {"BM_memfile_insert_ascending", "BM_map_insert_ascending"}});
}
