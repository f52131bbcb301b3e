// The query tools' external sort of record numbers beside GNU sort: the
// same 1,000,000 records of 16-byte text keys, read from a file of
// fixed-length records as the SQL tool reads its rows (the file mapped),
// with the prefix it gives a text key, in memory and spilled with the same
// memory (4 MB of keys). GNU sort runs with LC_ALL=C on one thread; its
// time includes reading its file and writing the result, ours reading
// every key through the reader and, spilled, writing and merging the runs.
// Then keys with a common head ("CUSTOMER" and 8 letters) sorted with the
// tool's own comparer and prefixer, the prefix taken after the head the
// run shares and, as before, from the first byte.
#include "bench/ratios.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <vector>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/paths_temp.h"
#include "query/record_sort.h"
#include "query/sort_keys.h"
#include "query/tool_exit.h"

namespace {

constexpr int records = 1000000;
constexpr int key_length = 16;
constexpr int record_length = key_length + 1;  // a newline, so that GNU sort reads the same file

std::vector<std::string> made_files;

std::string make_file(const char* name, const char* head)
{
    std::string n = "/tmp/query_bench_" + std::to_string(::getpid()) + name;
    std::FILE* f = std::fopen(n.c_str(), "w");
    std::mt19937 random(7);
    const int from = int(std::strlen(head));
    for (int i = 0; i < records; ++i) {
        char key[record_length + 1];
        std::memcpy(key, head, size_t(from));
        for (int c = from; c < key_length; ++c)
            key[c] = static_cast<char>('a' + random() % 26);
        key[key_length] = '\n';
        std::fwrite(key, 1, record_length, f);
    }
    std::fclose(f);
    made_files.push_back(n);
    return n;
}

std::string data_file()
{
    static const std::string name = make_file(".txt", "");
    return name;
}

std::string headed_file()
{
    static const std::string name = make_file("_headed.txt", "CUSTOMER");
    return name;
}

// The file mapped, as the SQL tool maps its sort work file.
struct source {
    int fd;
    size_t size;
    const uint8_t* records;
};

int read_key(int32_t n, uint8_t* key, void* context)
{
    if (n >= records)
        return -1;
    auto* s = static_cast<source*>(context);
    std::memcpy(key, s->records + static_cast<size_t>(n) * record_length, key_length);
    return key_length;
}

int compare(const uint8_t* a, const uint8_t* b, void*) { return std::memcmp(a, b, key_length); }

// The first eight bytes as one number, as the SQL tool's sort takes a text
// key's (query/sort_keys.h).
bool prefix(const uint8_t* key, int, uint64_t* number, void*)
{
    uint64_t p = 0;
    for (int i = 0; i < 8; ++i)
        p = p << 8 | key[i];
    *number = p;
    return true;
}

// The SQL tool's own comparer and prefixer of a text column.
const quo::sort_key_columns& text_column()
{
    static const quo::sort_key_columns columns{{{key_length, key_length, false}}, false};
    return columns;
}
int tool_compare(const uint8_t* a, const uint8_t* b, void*) { return quo::compare_sort_keys(a, b, text_column()); }
bool tool_prefix(const uint8_t* key, int head, uint64_t* number, void*)
{
    return quo::sort_key_prefix(key, number, text_column(), head);
}
bool tool_prefix_from_start(const uint8_t* key, int, uint64_t* number, void*)
{
    return quo::sort_key_prefix(key, number, text_column());
}

void sort_with_budget(benchmark::State& state, size_t budget, const std::string& file = data_file(),
                      quo::sort_comparer comparer = compare, quo::sort_prefixer prefixer = prefix)
{
    quo::set_sort_key_budget_for_tests(budget);
    for (auto _ : state) {
        source s{::open(file.c_str(), O_RDONLY), static_cast<size_t>(records) * record_length, nullptr};
        s.records = static_cast<const uint8_t*>(::mmap(nullptr, s.size, PROT_READ, MAP_SHARED, s.fd, 0));
        quo::sort_records(key_length, records, read_key, comparer, &s, prefixer);
        int32_t n = 0, last = 0;
        while ((n = quo::next_sorted()) >= 0)
            last = n;
        benchmark::DoNotOptimize(last);
        ::munmap(const_cast<uint8_t*>(s.records), s.size);
        ::close(s.fd);
    }
    quo::set_sort_key_budget_for_tests(0);
    quo::remove_private_temp_dir();
}

void gnu_sort(benchmark::State& state, const char* memory)
{
    const std::string file = data_file();
    const std::string out = file + ".sorted";
    for (auto _ : state) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("LC_ALL", "C", 1);
            ::execlp("sort", "sort", "--parallel=1", "-S", memory, "-T", "/tmp", "-o", out.c_str(), file.c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    ::unlink(out.c_str());
}

void BM_record_sort_memory(benchmark::State& state) { sort_with_budget(state, 64u << 20); }
void BM_gnu_sort_memory(benchmark::State& state) { gnu_sort(state, "64M"); }
void BM_record_sort_spilled(benchmark::State& state) { sort_with_budget(state, 4u << 20); }
void BM_gnu_sort_spilled(benchmark::State& state) { gnu_sort(state, "4M"); }
void BM_record_sort_headed(benchmark::State& state)
{
    sort_with_budget(state, 64u << 20, headed_file(), tool_compare, tool_prefix);
}
void BM_record_sort_headed_prefix_from_start(benchmark::State& state)
{
    sort_with_budget(state, 64u << 20, headed_file(), tool_compare, tool_prefix_from_start);
}

BENCHMARK(BM_record_sort_memory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gnu_sort_memory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_record_sort_spilled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gnu_sort_spilled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_record_sort_headed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_record_sort_headed_prefix_from_start)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    const int status = quo::bench::run_with_ratios(
        argc, argv,
        {{"BM_record_sort_memory", "BM_gnu_sort_memory"},
         {"BM_record_sort_spilled", "BM_gnu_sort_spilled"},
         {"BM_record_sort_headed", "BM_record_sort_headed_prefix_from_start"}});
    for (const std::string& file : made_files)
        std::remove(file.c_str());
    return status;
}
