/*
 * Gives a running program its view of the process around it, and keeps what has to outlast one
 * call in the top program's record. set_env saves a variable's old value there before the change,
 * and restore_program_env plays the saved values back, newest first. The cd routines record the
 * directory they reach there, and a directory search records where and for what it looks. Most
 * routines take their arguments through a few small helpers that limit length and trim blanks,
 * then leave one result. Names that live only for the call are copied into string work first.
 */
#include "engine/builtins/env_builtins.h"

#include "base/dates.h"
#include "base/fatal.h"
#include "base/login.h"
#include "base/paths.h"
#include "base/paths_listing.h"
#include "base/settings.h"
#include "data/access/db_handle.h"
#include "data/access/remote.h"
#include "data/access/odbc.h"
#include "data/records.h"
#include "engine/builtins/calling.h"
#include "engine/builtins/dispatch.h"
#include "engine/builtins/str_work.h"
#include "engine/child_programs.h"
#include "engine/hooks.h"
#include "engine/libraries.h"
#include "engine/run_state.h"
#include "engine/version.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/filesys.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace quo {

namespace {

constexpr int max_path_text = 259;
constexpr int max_node_name = 79;
constexpr uint16_t tw_done = 0x4020;     // the 1 or 0 of set_env, cd, start_dir_search
constexpr uint16_t tw_count = 0x4080;    // find_param's number
constexpr uint16_t tw_errno = 0x4480;    // mk_dir, rm_dir, is_a_dir
constexpr uint16_t tw_seconds = 0x4100;  // modification_time

program_ctx* top_program() { return rs().top; }

// A text argument: its bytes up to its length or a NUL, at most limit.
std::string_view text_upto(int i, size_t limit)
{
    std::string_view t = text_arg(i);
    // The limit is applied before the NUL is looked for, so a NUL beyond the limit plays no part.
    if (t.size() > limit) t = t.substr(0, limit);
    const size_t nul = t.find('\0');
    return nul == std::string_view::npos ? t : t.substr(0, nul);
}

// The comparison is unsigned, so bytes from 0x80 up are kept as letters. With the blank as the
// bound, tabs and other control characters go as well as blanks.
void drop_trailing(std::string& s, unsigned char below_or_at)
{
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= below_or_at) s.pop_back();
}

// A text result over argument i that points at text kept elsewhere.
void give_kept_text(int argc, const char* text, size_t length)
{
    // No copy is made here: the result carries the caller's pointer, so the text has to stay in
    // place after the routine returns. Local strings go through give_copy instead.
    result_text(argc, text, int(std::min(length, size_t(max_stack_text))), 'A');
}

// The text is copied into string work because callers pass names held in local variables, which
// are gone once the routine returns. Longer text is cut at max_stack_text.
void give_copy(int argc, std::string_view text, uint16_t kind = 'A')
{
    const int n = int(std::min(text.size(), size_t(max_stack_text)));
    char* p = alloc_str_work(unsigned(n));
    if (n) std::memcpy(p, text.data(), size_t(n));
    result_text(argc, p, n, kind);
}

// Folds the 26 ASCII letters only and ignores the locale, so other bytes match only themselves.
char folded(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// The path argument of the directory functions: at most 259 characters,
// ending at a NUL, without trailing characters up to the blank.
std::string path_arg(int i, unsigned char cut = ' ')
{
    std::string path(text_upto(i, max_path_text));
    drop_trailing(path, cut);
    return path;
}

void forget_search(program_ctx* top)
{
    // Clears only the record of the search. The scan itself is ended separately, by
    // close_dir_scan.
    if (!top) return;
    top->dir_search = false;
    top->search_dir.clear();
    top->search_pattern.clear();
}

// The spelling under which the environment holds the variable of that name:
// names that differ only in ASCII case are one variable. "" when it holds
// none.
std::string env_spelling(const std::string& name)
{
    // An exact spelling wins at once, before the slower walk through the entries.
    if (platform::get_env(name.c_str())) return name;
    for (const std::string& entry : platform::environment_entries()) {
        // The '=' must come straight after as many characters as the name has, so "PATH" finds
        // "Path=/bin" but not "PATHS=/bin". This test also keeps the comparison below within the
        // entry.
        if (entry.size() <= name.size() || entry[name.size()] != '=') continue;
        bool same = true;
        for (size_t k = 0; k < name.size() && same; ++k) same = folded(entry[k]) == folded(name[k]);
        if (same) return entry.substr(0, name.size());
    }
    return "";
}

// Remembers a variable's value before the program first changes it, so
// that it comes back when the programs are freed.
void remember_env(program_ctx* top, const std::string& name)
{
    if (!top) return;
    auto& saved = top->saved_env;
    // Only the first change of a name is recorded. A later set_env of the same name would
    // otherwise replace the value from before the program with one the program set itself.
    if (std::any_of(saved.begin(), saved.end(), [&](const auto& s) { return s.first == name; })) return;
    const char* old = platform::get_env(name.c_str());
    // A variable that did not exist is saved as nullopt, which is distinct from an empty value: on
    // restoring, the first is removed and the second is set to "".
    saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
}

}  // namespace

int set_program_env(const std::string& name, const std::string& value)
{
    program_ctx* top = top_program();
    // The variable keeps one entry, spelt as it was set last.
    const std::string held = env_spelling(name);
    // If the environment holds "Path" and the program sets "PATH", the value of "Path" is saved
    // and the variable removed, then "PATH" is saved as absent and set. Restoring in reverse
    // removes "PATH" and brings "Path" back.
    if (!held.empty() && held != name) {
        remember_env(top, held);
        platform::unset_env(held.c_str());
    }
    // Has to come before set_env, since it reads the value still in force.
    remember_env(top, name);
    return platform::set_env(name.c_str(), value.c_str()) == 0 ? 1 : 0;
}

void restore_program_env(program_ctx* top)
{
    if (!top) return;
    // Newest change first, so that the oldest value of a name is the one left.
    for (auto it = top->saved_env.rbegin(); it != top->saved_env.rend(); ++it) {
        if (it->second)
            platform::set_env(it->first.c_str(), it->second->c_str());
        else
            platform::unset_env(it->first.c_str());
    }
    // With the list empty, a second call changes nothing and a later set_env records its old
    // values afresh.
    top->saved_env.clear();
}

// Collects the digits on both sides of the point into one whole number and divides at the end.
// "Release 10.25" gives value 1025 with p = 2 and q = 2, so *tw is 0x2000 + 64 + 2 = 0x2042 and
// the result 1025 / 100 = 10.25.
double release_of(const char* version, unsigned short* tw)
{
    const char* at = std::strstr(version, "Release ");
    *tw = 0x2000;
    if (!at) return 0;
    // Steps over the 8 characters of "Release ", blank included, to the first digit.
    at += 8;
    long value = 0;
    int p = 0, q = 0;
    for (; *at >= '0' && *at <= '9'; ++at, ++p) value = value * 10 + (*at - '0');
    if (*at == '.')
        for (++at; *at >= '0' && *at <= '9'; ++at, ++q) value = value * 10 + (*at - '0');
    *tw = uint16_t(0x2000 + p * 32 + q);
    double v = double(value);
    for (int i = 0; i < q; ++i) v /= 10;
    return v;
}

void do_get_env(int argc)
{
    const int i = first_arg(1);
    std::string name(text_upto(i, max_env_name));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // The lookup goes through the spelling the environment really holds, so get_env finds a
    // variable whatever the case of its letters. An empty name is not looked up at all.
    const std::string held = name.empty() ? std::string() : env_spelling(name);
    const char* value = held.empty() ? nullptr : platform::get_env(held.c_str());
    if (!value) return give_text(i, "", 0, 'A');
    give_kept_text(argc, value, std::strlen(value));
}

void do_set_env(int)
{
    const int i = first_arg(2);
    // One character less than the whole limit, which leaves room for the '=' even with the longest
    // name.
    std::string name(text_upto(i, max_set_env_text - 1));
    // A '=' in the name is refused, and so is a blank with a printable character after it: "A B"
    // fails, while blanks at the end are merely dropped.
    bool refused = name.find('=') != std::string::npos;
    for (size_t k = 1; k < name.size() && !refused; ++k)
        if (name[k - 1] == ' ' && static_cast<unsigned char>(name[k]) > ' ') refused = true;
    drop_trailing(name, ' ');
    if (refused || name.empty()) return give_number(i, 0, tw_done);
    // NAME=value holds at most 511 characters.
    std::string value(text_upto(i + 1, size_t(max_set_env_text) - name.size() - 1));
    drop_trailing(value, ' ');
    const int done = set_program_env(name, value);
    // A new search path: the libraries are looked up along it again.
    if (done && name == "QUOPATH") refresh_library_indexes();
    give_number(i, done, tw_done);
}

void do_diary(int argc)
{
    const install_roots& r = found_roots();
    // Whole days of local time, so the number changes at local midnight: 172800 seconds give day
    // 2. It is the last part of the file's path.
    const long days = long(local_time_secs() / 86400);
    const std::string path = r.install_root + "diary/" + get_login_name() + "/" + std::to_string(days);
    // An empty diary file counts as no entry, since the size has to be above 0.
    result_number(argc, platform::file_size(path) > 0 ? 1 : 0);
}

void do_get_param(int argc)
{
    const int i = first_arg(1);
    const int32_t n = rounded_arg(i);
    const program_ctx* top = top_program();
    // The negative test comes before the cast to size_t, which would turn -1 into a huge index.
    // Number 0 is accepted and gives the first element of argv.
    if (!top || n < 0 || size_t(n) >= top->argv.size()) return give_text(i, "", 0, 'A');
    const std::string& p = top->argv[size_t(n)];
    give_kept_text(argc, p.c_str(), p.size());
}

void do_find_param(int)
{
    const int i = first_arg(1);
    const std::string_view text = text_upto(i, size_t(max_stack_text));
    const program_ctx* top = top_program();
    int found = 0;
    // The search starts at 1, which leaves 0 free to mean that no parameter matched. The first
    // match ends it.
    for (size_t k = 1; top && k < top->argv.size() && !found; ++k) {
        const std::string& p = top->argv[k];
        size_t n = 0;
        while (n < p.size() && n < text.size() && folded(p[n]) == folded(text[n])) ++n;
        // Both texts are compared up to their first difference, and what remains of each must be
        // blank. Parameter "Test" matches "TEST  " (n = 4, only blanks left) but "Test1" does not,
        // because its "1" remains.
        const bool rest_of_param_blank = p.find_first_not_of(' ', n) == std::string::npos;
        bool rest_of_text_blank = true;
        for (size_t m = n; m < text.size(); ++m)
            if (static_cast<unsigned char>(text[m]) > ' ') rest_of_text_blank = false;
        if (rest_of_param_blank && rest_of_text_blank) found = int(k);
    }
    give_number(i, found, tw_count);
}

void do_cd(bool close_all, bool local)
{
    const int i = first_arg(1);
    std::string path;
    // The path ends at the first control character, not just at a NUL, so a tab or line end cuts
    // off what follows it.
    for (char c : text_upto(i, max_path_text)) {
        if (static_cast<unsigned char>(c) < ' ') break;
        path += c;
    }
    drop_trailing(path, ' ');
    // Checked before anything is closed or changed, and only for the variants that close the
    // objects.
    if (close_all && in_transaction()) misc_error("CD during TRANSACTION (transaction rolled back)");
    // local_cd with a default file server: this process's own directory
    // only; without one it is cd.
    if (local && server_serves_all()) {
        // The objects are closed before chdir is tried, so they are closed even when the result is
        // 0. An empty path gives 0 without a chdir.
        if (close_all) close_all_at_exit(0);
        return give_number(i, !path.empty() && ::chdir(path.c_str()) == 0 ? 1 : 0, tw_done);
    }
    // On this route a failed change returns before close_all_at_exit, so the objects stay open.
    if (!change_dir(path)) return give_number(i, 0, tw_done);
    if (close_all) close_all_at_exit(0);
    program_ctx* top = top_program();
    // The directory is kept whole: a relative name is worked out once, here.
    const std::string old = top ? top->current_dir : std::string();
    // The directory is asked for after the change, not taken from the argument, which may be
    // relative or hold "..".
    const std::string now = server_serves_all() ? server_working_dir() : platform::current_dir();
    if (top) top->current_dir = now;
    set_base_dir(now.c_str());
    query_server_trans();
    // The hook is optional. When it answers false the move is undone: the old directory, the
    // program's record of it and the base directory go back together, and the result is 0.
    if (engine().db_lock_notice && !engine().db_lock_notice()) {
        if (!old.empty() && change_dir(old)) {
            if (top) top->current_dir = old;
            set_base_dir(old.c_str());
        }
        return give_number(i, 0, tw_done);
    }
    give_number(i, 1, tw_done);
}

void do_dir_op(int which)
{
    const int i = first_arg(1);
    const std::string path = path_arg(i);
    int result;
    if (which < 0) {
        // The meaning of the result depends on the function: is_a_dir gives 1 for yes, while
        // mk_dir and rm_dir give 0 for success and an error number otherwise.
        result = platform::is_directory(path) ? 1 : 0;
    } else {
        const int rc = which == 1 ? ::mkdir(path.c_str(), 0777) : ::rmdir(path.c_str());
        // The -1 keeps a failure from being reported as 0 should errno hold nothing. The mode 0777
        // above is narrowed by the process's umask, and rmdir removes only an empty directory.
        result = rc == 0 ? 0 : (errno ? errno : -1);
    }
    give_number(i, result, tw_errno);
}

void do_spool_file_name(int argc)
{
    // Without an argument the hook is asked for report -1.
    int report = -1;
    if (argc > 0) report = rounded_arg(first_arg(argc));
    bool to_file = false;
    const char* name = engine().report_output_name ? engine().report_output_name(report, &to_file) : nullptr;
    if (!name) return result_text(argc, "", 0, 'A');
    std::string_view n(name);
    // Unless the hook says the report goes to a file, only the last part of the name is given:
    // "/spool/rep1" becomes "rep1". Both kinds of slash count as separators.
    if (!to_file) {
        const size_t slash = n.find_last_of("/\\");
        if (slash != std::string_view::npos) n = n.substr(slash + 1);
    }
    give_copy(argc, n);
}

void do_start_dir_search(int)
{
    const int i = first_arg(2);
    program_ctx* top = top_program();
    // The earlier search is forgotten before the new one is opened, so a failed start leaves none
    // on record.
    forget_search(top);
    std::string dir(text_upto(i, max_search_dir));
    std::string pattern(text_upto(i + 1, max_search_pattern));
    drop_trailing(dir, ' ');
    drop_trailing(pattern, ' ');
    if (open_dir_scan(dir.c_str(), pattern.c_str()) != 0) return give_number(i, 0, tw_done);
    if (top) {
        top->dir_search = true;
        top->search_dir = dir;
        top->search_pattern = pattern;
    }
    give_number(i, 1, tw_done);
}

void do_next_dir_entry(int argc)
{
    const char* name = read_dir_scan();
    if (!name) {
        // The end of the listing clears the record too, so a program that reads up to the empty
        // name leaves no search behind.
        forget_search(top_program());
        return result_text(argc, "", 0, 'A');
    }
    give_copy(argc, name);
}

void do_finish_dir_search(int argc)
{
    close_dir_scan();
    forget_search(top_program());
    // The result is 1 whether or not a search was going on.
    result_number(argc, 1);
}

void do_modification_time(int)
{
    const int i = first_arg(1);
    const std::string path = path_arg(i, ' ');
    struct stat st;
    // Seconds since 1970 in UTC. A path that cannot be read gives 0, so the program cannot tell a
    // missing file from one dated at that very start.
    const double t = ::stat(path.c_str(), &st) == 0 ? double(st.st_mtime) : 0;
    give_number(i, t, tw_seconds, 'J');
}

// The system is Linux: a program that branches on the system's name must
// not take drive letters and '\' paths for this one.
void do_operating_system(int argc) { result_text(argc, "LINUX", 5, 'A'); }

void do_node_name(int argc)
{
    struct utsname u;
    std::string name;
    if (uname(&u) == 0) name.assign(u.nodename, std::min(std::strlen(u.nodename), size_t(max_node_name)));
    if (name.empty()) return result_text(argc, "", 1, 'A');
    give_copy(argc, name);
}

void do_db_type(int argc)
{
    const char* name;
    // The names are literals and last as long as the process, so they are given without a copy. A
    // kind not listed answers with the same name as dbk::sql_server.
    switch (odbc().kind) {
    case 1: name = "INFORMIX-ONLINE"; break;
    case 2: name = "ORACLE"; break;
    case dbk::sql_server: name = "SQL-SERVER"; break;
    case dbk::db2: name = "DB2"; break;
    case dbk::sqlite: name = "SQLITE"; break;
    case dbk::postgres: name = "POSTGRESQL"; break;
    default: name = "SQL-SERVER"; break;
    }
    result_text(argc, name, int(std::strlen(name)), 'A');
}

void do_quolan_release(int argc)
{
    unsigned short tw;
    // The type word comes from the version text as well, so the result has as many decimals as the
    // text shows.
    const double v = release_of(engine_version_text, &tw);
    result_number(argc, v, tw);
}

void register_env_builtins()
{
    set_builtin_handler(builtin_code("get_env"), do_get_env);
    set_builtin_handler(builtin_code("set_env"), do_set_env);
    set_builtin_handler(builtin_code("diary"), do_diary);
    set_builtin_handler(builtin_code("get_param"), do_get_param);
    set_builtin_handler(builtin_code("find_param"), do_find_param);
    // The four cd functions share do_cd: the first flag closes the objects, the second marks the
    // local variants. The lambdas drop the argument count, because do_cd takes its single argument
    // itself.
    set_builtin_handler(builtin_code("cd"), [](int) { do_cd(true, false); });
    set_builtin_handler(builtin_code("cd_without_close_all"), [](int) { do_cd(false, false); });
    set_builtin_handler(builtin_code("local_cd"), [](int) { do_cd(true, true); });
    set_builtin_handler(builtin_code("local_cd_without_close_all"), [](int) { do_cd(false, true); });
    set_builtin_handler(builtin_code("mk_dir"), [](int) { do_dir_op(1); });
    set_builtin_handler(builtin_code("rm_dir"), [](int) { do_dir_op(0); });
    set_builtin_handler(builtin_code("is_a_dir"), [](int) { do_dir_op(-1); });
    set_builtin_handler(builtin_code("spool_file_name"), do_spool_file_name);
    set_builtin_handler(builtin_code("start_dir_search"), do_start_dir_search);
    set_builtin_handler(builtin_code("next_dir_entry"), do_next_dir_entry);
    set_builtin_handler(builtin_code("finish_dir_search"), do_finish_dir_search);
    set_builtin_handler(builtin_code("modification_time"), do_modification_time);
    set_builtin_handler(builtin_code("operating_system"), do_operating_system);
    set_builtin_handler(builtin_code("node_name"), do_node_name);
    set_builtin_handler(builtin_code("db_type"), do_db_type);
    set_builtin_handler(builtin_code("quolan_release"), do_quolan_release);
}

}  // namespace quo
