// The query tools' external sort of record numbers beside GNU sort: the
// same 1,000,000 records of 16-byte text keys, read from a file of
// fixed-length records as the tools read their rows, in memory and spilled
// with the same memory (4 MB of keys). GNU sort runs with LC_ALL=C on one
// thread; its time includes reading its file and writing the result, ours
// reading every key through the reader (again while merging).
#include "bench/ratios.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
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

struct source {
    int fd;
};

int read_key(int32_t n, uint8_t* key, void* context)
{
    if (n >= records)
        return -1;
    auto* s = static_cast<source*>(context);
    if (::pread(s->fd, key, key_length, static_cast<off_t>(n) * record_length) != key_length)
        return -1;
    return key_length;
}

int compare(const uint8_t* a, const uint8_t* b, void*) { return std::memcmp(a, b, key_length); }

void sort_with_budget(benchmark::State& state, size_t budget)
{
    const std::string file = data_file();
    quo::set_sort_key_budget_for_tests(budget);
    for (auto _ : state) {
        source s{::open(file.c_str(), O_RDONLY)};
        quo::sort_records(key_length, records, read_key, compare, &s);
        int32_t n = 0, last = 0;
        while ((n = quo::next_sorted()) >= 0)
            last = n;
        benchmark::DoNotOptimize(last);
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
