// quolst over 1,000,000 extracted rows, sorted on a text column with one
// subtotal at each change of it, into a spool file, beside `LC_ALL=C sort`
// into `awk` printing the same lines from a text file of the same rows.
// Both run as processes, as a user runs them; quolst's time includes its
// start, the section, the sort and the spool's compression of blanks.
#include "bench/ratios.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/type_word.h"
#include "base/values/storage.h"
#include "platform/user.h"
#include "query/xtr_file.h"

namespace fs = std::filesystem;

namespace {

constexpr int rows = 1000000;

const fs::path& root()
{
    static const fs::path made = [] {
        char pattern[] = "/tmp/list_benchXXXXXX";
        fs::path r = ::mkdtemp(pattern);
        fs::create_directories(r / "bin");
        fs::create_directories(r / "lib");
        fs::create_symlink(fs::path(QUO_BINARY_DIR) / "bin" / "quolst", r / "bin" / "quolst");
        std::ofstream(r / "lib" / "quouser") << quo::platform::os_user_name().value_or("unknown")
                                              << ":9:E:bench::::::4:\n";
        ::setenv("QUOLAN", r.c_str(), 1);
        ::setenv("QUOXMLREPORTS", "no", 1);
        // region x(8) at 0, amt s9(8) at 8: 12-byte records.
        quo::xtr_field_desc region, amt;
        region.column_name = "region";
        region.type = 8;
        region.size = 8;
        region.letter = region.second = 'A';
        amt.column_name = "amt";
        amt.type = quo::make_type_word(quo::tw_integer, 8, 0, true);
        amt.size = static_cast<int16_t>(quo::type_length(amt.type));
        amt.letter = amt.second = 'N';
        amt.record_offset = 8;
        const int length = 8 + amt.size;
        const int fd = ::open((r / "rows.xtr").c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        quo::write_xtr_header(fd, {region, amt}, static_cast<uint16_t>(length));
        std::vector<uint8_t> block;
        std::ofstream text(r / "rows.txt");
        char line[64];
        for (int i = 0; i < rows; ++i) {
            char name[9];
            std::snprintf(name, sizeof name, "R%07ld", (static_cast<long>(i) * 7919) % 1000);
            const size_t at = block.size();
            block.resize(at + static_cast<size_t>(length));
            std::memcpy(&block[at], name, 8);
            quo::store_field_number(i % 1000, amt.type, &block[at + 8]);
            const int n = std::snprintf(line, sizeof line, "%s %d\n", name, i % 1000);
            text.write(line, n);
            if (block.size() > (1 << 20)) {
                if (::write(fd, block.data(), block.size()) < 0)
                    std::exit(1);
                block.clear();
            }
        }
        if (::write(fd, block.data(), block.size()) < 0)
            std::exit(1);
        ::close(fd);
        std::ofstream(r / "l.enq") << "select region, amt from sales\nformat is lst\nno heading\nsort region\n"
                                      "sub_total amt with breaks on region\n";
        return r;
    }();
    return made;
}

int run(const std::vector<std::string>& args)
{
    pid_t pid = ::fork();
    if (pid == 0) {
        ::chdir(root().c_str());
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_quolst_sorted_subtotals(benchmark::State& state)
{
    const fs::path& r = root();
    for (auto _ : state)
        if (run({(r / "bin" / "quolst").string(), "-b", "l.enq", "rows.xtr", (r / "out.spl").string()}) != 0)
            state.SkipWithError("quolst failed");
}

// The same lines: value|value| per row, and at each change of the region a
// row of dashes under the amount and the subtotal under it.
void BM_sort_awk_sorted_subtotals(benchmark::State& state)
{
    root();
    const std::string script =
        "LC_ALL=C sort -s -k1,1 rows.txt | awk '"
        "$1 != last && NR > 1 { printf \"          ----------\\n%20d\\n\", sum; sum = 0 }"
        "{ printf \"%-8s|%10d|\\n\", $1, $2; sum += $2; last = $1 }"
        "END { printf \"          ----------\\n%20d\\n\", sum }' > out.txt";
    for (auto _ : state)
        if (run({"/bin/sh", "-c", script}) != 0)
            state.SkipWithError("sort | awk failed");
}

BENCHMARK(BM_quolst_sorted_subtotals)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_sort_awk_sorted_subtotals)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    const int status =
        quo::bench::run_with_ratios(argc, argv, {{"BM_quolst_sorted_subtotals", "BM_sort_awk_sorted_subtotals"}});
    std::error_code ec;
    fs::remove_all(root(), ec);
    return status;
}
