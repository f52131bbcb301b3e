#include "engine/local_copies.h"

#include "base/fatal.h"
#include "base/file_helpers.h"
#include "base/message_numbers.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/settings.h"
#include "base/textwin/bridge.h"
#include "base/textwin/frontend.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "engine/run_state.h"
#include "platform/env.h"
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

namespace quo {

namespace {

local_copy_state the_state;

// A path in the one form in which paths are compared: absolute, cleaned,
// and a share name's leading "//" read as the "/" it is on this system.
std::string comparable(const std::string& path)
{
    std::string p = absolute_path(path);
    while (p.size() > 1 && p[0] == '/' && p[1] == '/') p.erase(0, 1);
    return p;
}

// A root or directory as the prefix of the paths under it.
std::string as_prefix(const std::string& dir)
{
    std::string p = comparable(dir);
    if (p.empty() || p.back() != '/') p += '/';
    return p;
}

bool starts_with(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

bool stat_file(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode); }

bool same_time(const struct timespec& a, const struct timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool older(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Copies a file over a target through a new file beside it, with the
// source's permissions and the given access and write times. 0 or -1.
int copy_over(const std::string& source, const std::string& target, const struct timespec& access,
              const struct timespec& write)
{
    struct stat st;
    std::string bytes;
    if (!stat_file(source, st) || platform::read_file(source, bytes) != 0) return -1;
    make_dirs(target);
    if (platform::replace_file(target, bytes, int(st.st_mode & 0777)) != 0) return -1;
    const struct timespec times[2] = {access, write};
    return ::utimensat(AT_FDCWD, target.c_str(), times, 0) == 0 ? 0 : -1;
}

// The ZAQ directory when it counts: set, and under neither root.
std::string zaq_prefix(const std::string& local, const std::string& shared)
{
    const std::string zaq = platform::env_or_empty("ZAQ");
    if (zaq.empty()) return "";
    const std::string z = as_prefix(zaq);
    return starts_with(z, local) || starts_with(z, shared) ? "" : z;
}

// Once per run when the roots differ: the shared engine newer than the local
// one is a question; any answer but Yes (and every batch run) ends the run.
void check_engine_version(const std::string& local, const std::string& shared)
{
    struct stat mine, theirs;
    if (!stat_file(local + "bin/quospl", mine) || !stat_file(shared + "bin/quospl", theirs)) return;
    if (!older(mine.st_mtim, theirs.st_mtim)) return;
    char question[1200];
    std::snprintf(question, sizeof question,
                  "ATTENTION: The version of QUOLAN-4GL on your server is newer than the version on your local PC!  "
                  "You should update your local version before continuing.  To do this run:\n\n\t\t%s\n\n"
                  "Continue anyway?",
                  (found_roots().shared_root + "setup").c_str());
    if (input_not_interactive()) {
        set_message_line(question);
        hook_terminate(-1);
    }
    if (ask_yes_no("QUOLAN", 1, question) != 0) hook_terminate(-1);
}

bool copies_allowed()
{
    front_end* fe = installed_front_end();
    return !fe || fe->copy_progs() != 0;
}

void status_text(int message) { gui_status_text(message ? message_text(message) : "", 0, 0); }

void report_failure(int message)
{
    show_message_text(message_text(message));
    ack_message();
}

}  // namespace

local_copy_state& local_copies() { return the_state; }
void reset_local_copies() { the_state = local_copy_state(); }

void make_dirs(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return;
    platform::make_dirs(path.substr(0, slash), 0777);
}

void copy_nls_if_changed(const std::string& destination, const std::string& source)
{
    auto nls_of = [](std::string table) {
        strip_ext(table);
        return table + "_" + options().language + ".nls";
    };
    const std::string from = nls_of(source), to = nls_of(destination);
    struct stat src, dst;
    if (!stat_file(from, src)) return;
    if (stat_file(to, dst) && same_time(src.st_mtim, dst.st_mtim)) return;
    copy_over(from, to, src.st_atim, src.st_mtim);
}

void check_engine_update()
{
    program_ctx* p = rs().current;
    if (!p) return;
    const install_roots& roots = found_roots();
    const std::string local = as_prefix(roots.install_root);
    const std::string shared = as_prefix(roots.shared_root);
    const std::string zaq = zaq_prefix(local, shared);
    const bool first = the_state.location < 0;
    if (first) the_state.location = int16_t(local != shared ? 1 : !zaq.empty() ? 2 : 0);
    if (the_state.location == 0) return;
    if (first && the_state.location == 1) check_engine_version(local, shared);

    const std::string path = comparable(p->path);
    if (!starts_with(path, local)) {
        // A program from elsewhere runs from its copy under the install root.
        if (!copies_allowed()) return;
        std::string copy;
        if (starts_with(path, shared))
            copy = local + path.substr(shared.size());
        else if (!zaq.empty() && starts_with(path, zaq))
            copy = local + "zaq/" + path.substr(zaq.size());
        else
            return;
        struct stat src;
        status_text(MSG_COPYING_TO_LOCAL);
        if (!stat_file(path, src) || copy_over(path, copy, src.st_atim, src.st_mtim) != 0) {
            status_text(0);
            report_failure(MSG_LOCAL_COPY_FAILED);
            return;
        }
        if (!options().language.empty()) copy_nls_if_changed(copy, path);
        status_text(0);
        p->path = copy;
        return;
    }

    // A copy under the install root follows its source in the ZAQ directory
    // or on the shared root.
    const std::string rest = path.substr(local.size());
    struct stat src, mine;
    std::string source;
    if (!zaq.empty() && starts_with(rest, "zaq/") && stat_file(zaq + rest.substr(4), src)) source = zaq + rest.substr(4);
    if (source.empty() && the_state.location == 1 && stat_file(shared + rest, src)) source = shared + rest;
    if (source.empty() || !stat_file(path, mine)) return;
    if (!options().language.empty()) copy_nls_if_changed(path, source);
    if (same_time(src.st_mtim, mine.st_mtim)) return;
    status_text(MSG_UPDATING_LOCAL);
    if (copy_over(source, path, src.st_mtim, src.st_mtim) != 0) report_failure(MSG_LOCAL_UPDATE_FAILED);
    status_text(0);
}

}  // namespace quo
