// A compiled DATA-GRID screen over 100,000 rows of the embedded SQLite
// table, run by quospl's main under the windowed front end and paged
// through by Page-Down at each of its waits: each page is the runtime's
// fetch of 20 rows, the grid's cleared rows, cell updates and scroll
// position, and the screen window painted into an image. Beside it
// QTableView over a 100,000-row model, scrolled a page at a time and
// painted the same way. The counters give the median and the 99th
// percentile of one page in milliseconds. The run takes place once (a
// program runs once in its process); the table is filled by a batch run of
// quospl first.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "bench/ratios.h"
#include "bench/windowed_bench.h"
#include "data/access/odbc.h"
#include "engine/engine_main.h"
#include "engine/terminate.h"
#include "frontend/qt/windowed.h"
#include "frontend/qt/screen_wnd.h"
#include "platform/user.h"
#include "screens/entries.h"

using namespace quo;
namespace fs = std::filesystem;
using quo::bench::clock_type;
using quo::bench::ms_since;

namespace {

constexpr int total_rows = 100000, page_rows = 20, grid_columns = 10;
constexpr int pages = total_rows / page_rows;

const char* fill_program = R"(object acct type indexed file "acct"
    record id pic 9(6) c1 pic x(6) c2 pic x(6) c3 pic x(6) c4 pic x(6) c5 pic x(6) c6 pic x(6) c7 pic x(6) c8 pic x(6) c9 pic x(6) end-record
    key id unique
define i pic 9(6)
procedure main
open acct create
begin work
set i = 0
while i < 100000
    set i = i + 1
    set id = i
    set c1 = str(i)
    set c2 = "two"
    set c3 = "three"
    set c4 = "four"
    set c5 = "five"
    set c6 = "six"
    set c7 = "seven"
    set c8 = "eight"
    set c9 = "nine"
    insert acct
end-while
commit work
end
)";

const char* grid_program = R"(object acct type indexed file "acct"
    record id pic 9(6) c1 pic x(6) c2 pic x(6) c3 pic x(6) c4 pic x(6) c5 pic x(6) c6 pic x(6) c7 pic x(6) c8 pic x(6) c9 pic x(6) end-record
    key id unique
procedure main
open acct
do accounts
end
screen accounts window @1,1 to @23,80 title 'Accounts' data-grid occurs 20 review-from-start primary acct
detail
accept id @ 2,2 title 'Id'
accept c1 @ 2,9 title 'C1'
accept c2 @ 2,16 title 'C2'
accept c3 @ 2,23 title 'C3'
accept c4 @ 2,30 title 'C4'
accept c5 @ 2,37 title 'C5'
accept c6 @ 2,44 title 'C6'
accept c7 @ 2,51 title 'C7'
accept c8 @ 2,58 title 'C8'
accept c9 @ 2,65 title 'C9'
end
)";

// An installation of its own: the preprocessor, the operator registered,
// the two programs compiled and the table filled.
struct install {
    fs::path dir;
    bool ready = false;
    install()
    {
        dir = fs::temp_directory_path() / ("quo-scrolled-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "lib");
        fs::create_directories(dir / "data");
        fs::create_symlink(fs::path(QUO_BINARY_DIR) / "bin" / "quopp", dir / "bin" / "quopp");
        std::ofstream(dir / "lib" / "quouser") << platform::os_user_name().value_or("unknown") << ":9:E:tester::::::4:\n";
        std::ofstream(dir / "fill.spl") << fill_program;
        std::ofstream(dir / "grid.spl") << grid_program;
        setenv("QUOLAN", dir.c_str(), 1);
        ready = run({"quocmp", "-ln", "fill.spl"}) == 0 && run({"quocmp", "-ln", "grid.spl"}) == 0 &&
                run({"quospl", "-b", "fill"}) == 0;
    }
    ~install() { fs::remove_all(dir); }
    // A program of the build run in the installation; its exit status.
    int run(std::vector<std::string> args)
    {
        args[0] = std::string(QUO_BINARY_DIR) + "/bin/" + args[0];
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (rc != 0 || waitpid(pid, &status, 0) < 0)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

int hosted_engine(int argc, char** argv)
{
    register_screens();
    return engine_main(argc, argv);
}

// The waits of the run: each one after the first ends a page.
struct page_clock {
    std::vector<double> times;
    clock_type::time_point put{};
    int pages_put = 0;
    QImage image;
};
page_clock the_clock;

void BM_scrolled_screen_page_through_sqlite(benchmark::State& st)
{
    if (find_sqlite_driver().empty()) {
        st.SkipWithError("no SQLite ODBC driver");
        return;
    }
    install inst;
    if (!inst.ready) {
        st.SkipWithError("the programs could not be compiled or the table filled");
        return;
    }
    for (auto _ : st) {
        the_clock = page_clock{};
        the_clock.times.reserve(pages);
        const fs::path saved = fs::current_path();
        fs::current_path(inst.dir);
        windowed().terminate_from_gui = [](int status) { terminate_from_gui(status); };
        gui().at_wait = [](const char*) {
            page_clock& c = the_clock;
            if (c.pages_put > 0 && c.pages_put <= pages) {
                if (CScreenWnd* s = screen_of(quo::screen().active))
                    quo::bench::render(s->surface, c.image);
                c.times.push_back(ms_since(c.put));
            }
            if (c.pages_put < pages) {
                ++c.pages_put;
                c.put = clock_type::now();
                put_key(key::page_down, 0);
            } else {
                ++c.pages_put;
                put_key(key::escape, 0);
            }
        };
        std::string name = "quospl", program = "grid";
        char* argv[] = {name.data(), program.data(), nullptr};
        if (run_windowed(2, argv, hosted_engine) != 0)
            st.SkipWithError("the run did not end well");
        fs::current_path(saved);
    }
    if (the_clock.times.size() + 1 < static_cast<size_t>(pages))
        st.SkipWithError("the screen did not page through every row");
    quo::bench::report_pages(st, the_clock.times);
}
BENCHMARK(BM_scrolled_screen_page_through_sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_qt_table_view_page_through(benchmark::State& st)
{
    quo::bench::table_view_page_through(st, total_rows, page_rows, grid_columns);
}
BENCHMARK(BM_qt_table_view_page_through)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qt_argc = 1;
    char* qt_argv[] = {argv[0], nullptr};
    QApplication application(qt_argc, qt_argv);
    return quo::bench::run_with_ratios(argc, argv,
                                       {{"BM_scrolled_screen_page_through_sqlite", "BM_qt_table_view_page_through"}});
}
