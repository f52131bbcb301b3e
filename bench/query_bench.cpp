// The query tools' external sort of record numbers beside GNU sort: the
// same 1,000,000 records of 16-byte text keys, read from a file of
// fixed-length records as the SQL tool reads its rows (the file mapped),
// with the prefix it gives a text key, in memory and spilled with the same
// memory (4 MB of keys). GNU sort runs with LC_ALL=C on one thread; its
// time includes reading its file and writing the result, ours reading
// every key through the reader and, spilled, writing and merging the runs.
#include "bench/ratios.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/paths_temp.h"
#include "query/record_sort.h"
#include "query/tool_exit.h"

namespace {

constexpr int records = 1000000;
constexpr int key_length = 16;
constexpr int record_length = key_length + 1;  // a newline, so that GNU sort reads the same file

std::string data_file()
{
    static const std::string name = [] {
        std::string n = "/tmp/query_bench_" + std::to_string(::getpid()) + ".txt";
        std::FILE* f = std::fopen(n.c_str(), "w");
        std::mt19937 random(7);
        for (int i = 0; i < records; ++i) {
            char key[record_length + 1];
            for (int c = 0; c < key_length; ++c)
                key[c] = static_cast<char>('a' + random() % 26);
            key[key_length] = '\n';
            std::fwrite(key, 1, record_length, f);
        }
        std::fclose(f);
        return n;
    }();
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
bool prefix(const uint8_t* key, uint64_t* number, void*)
{
    uint64_t p = 0;
    for (int i = 0; i < 8; ++i)
        p = p << 8 | key[i];
    *number = p;
    return true;
}

void sort_with_budget(benchmark::State& state, size_t budget)
{
    const std::string file = data_file();
    quo::set_sort_key_budget_for_tests(budget);
    for (auto _ : state) {
        source s{::open(file.c_str(), O_RDONLY), static_cast<size_t>(records) * record_length, nullptr};
        s.records = static_cast<const uint8_t*>(::mmap(nullptr, s.size, PROT_READ, MAP_SHARED, s.fd, 0));
        quo::sort_records(key_length, records, read_key, compare, &s, prefix);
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

BENCHMARK(BM_record_sort_memory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gnu_sort_memory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_record_sort_spilled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gnu_sort_spilled)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    const int status = quo::bench::run_with_ratios(
        argc, argv,
        {{"BM_record_sort_memory", "BM_gnu_sort_memory"}, {"BM_record_sort_spilled", "BM_gnu_sort_spilled"}});
    std::remove(data_file().c_str());
    return status;
}
