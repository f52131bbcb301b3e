// The print manager's two hot paths beside the plainest public tools that
// do the same work:
//
// - quoprint -t of a spool file of 200,000 lines (each with attribute
//   codes and repeat counts, as the runtime writes them), a whole process,
//   beside one sed pass that strips the same codes from the same file;
// - listing a report directory of 10,000 spool files (each opened, its
//   header read and its owner, time and size taken), the review's list in
//   this process, beside find -printf of the owners, times and sizes and
//   head -n 2 of every file.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ratios.h"
#include "base/login.h"
#include "base/messages.h"
#include "base/settings.h"
#include "base/textwin/screen.h"
#include "platform/env.h"
#include "platform/user.h"
#include "printmgr/pm_messages.h"
#include "printmgr/pm_state.h"
#include "printmgr/report_list.h"

using namespace quo;
namespace fs = std::filesystem;

namespace {

constexpr int spool_lines = 200000;
constexpr int listed_reports = 10000;

const fs::path& scratch()
{
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("quo-printmgr-bench-" + std::to_string(::getpid()));
        fs::create_directories(d / "lib");
        fs::create_directories(d / "many");
        std::ofstream(d / "lib" / "printers") << "laser,dev=/dev/null,\n";
        std::ofstream(d / "lib" / "printcap") << "dumb,\n";
        std::ofstream(d / "lib" / "quouser") << platform::os_user_name().value_or("unknown") << ":9:E:bench::::::4:\n";
        // The spool: the runtime's header, then lines of a listing with a
        // bold field and runs of blanks as repeat counts.
        std::string spool = "BBench\n66,80\n0000003031\n\n" + std::string(80, ' ') + "\n\f";
        for (int i = 0; i < spool_lines; ++i) {
            char line[160];
            std::snprintf(line, sizeof line, "ACME LTD\x8a \x01\x82%8d.50\x01\x80\x85 %06d A-100-XZ%s\n", i, i,
                          i % 66 == 65 ? "\f" : "");
            spool += line;
        }
        std::ofstream(d / "#P00001", std::ios::binary) << spool;
        const std::string header = "BMonthly ledger\n66,80\n0000000004\ninvoice\n" + std::string(80, ' ') + "\n\f";
        for (int i = 0; i < listed_reports; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "#P%05d", i);
            std::ofstream(d / "many" / name, std::ios::binary) << header << "line one\nline two\n";
        }
        return d;
    }();
    return dir;
}

int run(const std::vector<std::string>& args, const std::string& out)
{
    std::vector<std::string> a = args;
    std::vector<char*> argv;
    for (std::string& s : a)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"QUOLAN=" + scratch().string(), "PATH=/usr/bin:/bin",
                                    "XDG_CONFIG_HOME=" + (scratch() / "cfg").string()};
    std::vector<char*> envp;
    for (std::string& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, scratch().c_str());
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc == 0)
        ::waitpid(pid, &status, 0);
    return rc == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_quoprint_t(benchmark::State& state)
{
    const std::string out = (scratch() / "out.txt").string();
    for (auto _ : state)
        if (run({QUO_BINARY_DIR "/bin/quoprint", "-t", "-q", "#P00001", out}, "/dev/null") != 0) {
            state.SkipWithError("quoprint -t failed");
            return;
        }
    state.SetItemsProcessed(state.iterations() * spool_lines);
}

void BM_sed_strip(benchmark::State& state)
{
    // The codes the conversion takes out: an attribute and its byte, a
    // repeat count (kept as one blank), the header's lines.
    const std::string script = "1,5d;s/\\x01.//g;s/[\\x80-\\xff]/ /g;s/\\f//";
    for (auto _ : state)
        if (run({"/bin/sed", "-E", script, "#P00001"}, (scratch() / "sed.txt").string()) != 0) {
            state.SkipWithError("sed failed");
            return;
        }
    state.SetItemsProcessed(state.iterations() * spool_lines);
}

void BM_report_list(benchmark::State& state)
{
    platform::set_env("QUOLAN", scratch().c_str());
    reset_install_roots();
    init_settings();
    register_login();
    use_print_manager_messages();
    messages_state().batch_mode = true;
    pm_state& p = pm();
    p.batch = p.quiet = true;
    p.no_form = "<none>";
    p.chosen_dir = ".";
    fs::current_path(scratch() / "many");
    for (auto _ : state) {
        free_report_list();
        copy_text(p.pattern, "?*");
        build_report_list();
        if (report_list_count() != listed_reports) {
            state.SkipWithError("the list is short");
            return;
        }
    }
    free_report_list();
    fs::current_path(scratch());
    state.SetItemsProcessed(state.iterations() * listed_reports);
}

void BM_find_and_head(benchmark::State& state)
{
    const std::string dir = (scratch() / "many").string();
    const std::string command = "find " + dir + " -type f -printf '%u %T@ %s %f\\n' && head -q -n 2 " + dir + "/*";
    for (auto _ : state)
        if (run({"/bin/sh", "-c", command}, "/dev/null") != 0) {
            state.SkipWithError("find or head failed");
            return;
        }
    state.SetItemsProcessed(state.iterations() * listed_reports);
}

BENCHMARK(BM_quoprint_t)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sed_strip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_report_list)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_find_and_head)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    const int rc = bench::run_with_ratios(argc, argv, {{"BM_quoprint_t", "BM_sed_strip"},
                                                       {"BM_report_list", "BM_find_and_head"}});
    fs::remove_all(scratch());
    return rc;
}
