/*
 * Counts data operations per screen while programs run and appends the totals as '|'-separated
 * lines to a shared file. The line writers take code and counters from the current program, so the
 * end-of-run routine makes each library of the chain current in turn, then the top program last.
 * The top program's start call must come first: it sets the flag and start time without which no
 * later line is written. Object counters are summed before the end line, which carries the sums.
 */
#include "engine/run_stats.h"

#include "base/dates.h"
#include "base/login.h"
#include "base/pictures.h"
#include "data/objects.h"
#include "data/records.h"
#include "data/select.h"
#include "engine/code.h"
#include "engine/hooks.h"
#include "engine/run_state.h"
#include "platform/clock.h"
#include "platform/env.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quo {

namespace {

constexpr size_t line_size = 2048;
constexpr int file_mode = 0660;
// The screen counters after the unit's use count, by data-layer counter.
constexpr int screen_counter[] = {2, 4, 5, 6, 3, 1};  // reads, inserts, updates, deletes, starts, gets

// The statistics file, opened for appending; -1 when it cannot be. A file
// made here gets its mode whatever the umask.
int open_stats_file()
{
    const std::string& name = options().run_stats_file;
    // O_EXCL tells a file made here from one already there, so only a new file has its mode set.
    // O_NOFOLLOW refuses a symbolic link as the last part of the path.
    int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, file_mode);
    if (fd >= 0) {
        fchmod(fd, file_mode);
        return fd;
    }
    // Only an existing file leads to the second open. That one does not create, so a file removed
    // in between gives -1.
    if (errno != EEXIST) return -1;
    return ::open(name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
}

// One line, in one write.
void put_line(int fd, const std::string& line)
{
    // A failed write is dropped: statistics never stop the run.
    if (fd >= 0 && ::write(fd, line.data(), line.size()) < 0) {
    }
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
    char line[line_size + 1];
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    // vsnprintf returns the length the text needed, not what it stored, so 3000 must be cut to the
    // 2048 characters that are in the buffer.
    return std::string(line, size_t(n < 0 ? 0 : std::min<int>(n, int(line_size))));
}

std::string value_text(double v, char kind)
{
    char out[64];
    const int n = format_value(out, v, tw_stack_number, kind);
    return std::string(out, size_t(n > 0 ? n : 0));
}

// The fields every line of the program shares.
struct line_fields {
    std::string user, cwd, role, mode, build, path;
};

line_fields fields_of(const program_ctx* p)
{
    line_fields f;
    const char* user = get_login_name();
    f.user = user && *user ? user : "unknown";
    f.cwd = rs().top ? rs().top->current_dir : "";
    f.role = p == rs().top ? "P" : "L";
    f.mode = options().batch_mode ? "B" : "I";
    const uint16_t flags = p->code ? u16_at(p->code, op_table_header::flags) : 0;
    const bool known = flags & op_table_header::flag_release_known;
    // A program without code has flags 0 and so counts as "U".
    f.build = !known ? "U" : (flags & op_table_header::flag_official) ? "S" : "C";
    f.path = p->path;
    return f;
}

// Splits local seconds into day and time of day: 90061 is day 1 after the 1970 base, and 3661
// seconds into it.
std::string date_of(int32_t secs) { return value_text(double(secs / 86400 + day_of_1970), 'D'); }
std::string time_of(int32_t secs) { return value_text(double(secs % 86400), 'T'); }

void write_start_line(int fd, program_ctx* p, int32_t start)
{
    const line_fields f = fields_of(p);
    put_line(fd, format("%d|S|%s|%s|%s|%s|%s|%s|%s|%s\n", platform::process_id(), f.user.c_str(), f.cwd.c_str(),
                        f.role.c_str(), f.mode.c_str(), f.build.c_str(), f.path.c_str(), date_of(start).c_str(),
                        time_of(start).c_str()));
}

// The counters of every data object of the current program: the object
// lines at level 1 and above, and their sums by counter.
void object_lines(int fd, int32_t sums[6])
{
    const int pid = platform::process_id();
    int guard = 0;
    // Offset 0 ends the list; the guard ends the walk after 65535 objects, should the links form a
    // loop.
    for (uint32_t o = u24_at(rs().code, op_table_header::first_object); o != 0 && ++guard < 65536;) {
        const uint8_t* rec = code_at(o, op_object::size);
        const obj_info& oi = info_of(o);
        const int32_t* c = oi.counters;
        // Summed at every level, even when no object line is written, because the end line needs
        // the totals.
        for (int k = 0; k < 6; ++k) sums[k] += c[k];
        const bool used = c[0] || c[1] || c[2] || c[3] || c[4] || c[5];
        if (used && options().run_stats_level >= 1)
            put_line(fd, format("%d|1|%s|%d|%d|%d|%d|%d|%d\n", pid, code_text(u24_at(rec, op_object::name)),
                                c[count_gets], c[count_reads], c[count_starts], c[count_inserts], c[count_updates],
                                c[count_deletes]));
        o = u24_at(rec, op_object::next);
    }
}

void screen_lines(int fd, const program_ctx* p)
{
    const int pid = platform::process_id();
    int guard = 0;
    for (uint32_t u = u24_at(rs().code, op_table_header::first_unit); u != 0 && ++guard < 65536;) {
        const uint8_t* rec = code_at(u, proc_header::size);
        const char* name = code_text(u24_at(rec, proc_header::name));
        const size_t slot = size_t(u16_at(rec, proc_header::unit_number)) * 28;
        // Units with an empty name or one starting with '~' get no line, nor does a unit whose
        // 28-byte record would lie outside screen_info.
        if (*name && *name != '~' && slot + 28 <= p->screen_info.size()) {
            int32_t c[7];
            std::memcpy(c, &p->screen_info[slot], sizeof c);
            // Word 0 is the use count, so screens that were never used are left out. The other six
            // follow in the order of the object line: gets, reads, starts, inserts, updates,
            // deletes.
            if (c[0] > 0)
                put_line(fd, format("%d|2|%s|%d|%d|%d|%d|%d|%d|%d\n", pid, name, c[0], c[1], c[2], c[3], c[4], c[5],
                                    c[6]));
        }
        u = u24_at(rec, proc_header::next);
    }
}

void environment_lines(int fd)
{
    const std::string prefix = format("%d|3|", platform::process_id());
    for (const std::string& e : platform::environment_entries()) {
        // Masking has to come before the '=' is replaced, since it finds the name by that sign.
        std::string entry = masked_env_entry(e);
        const size_t eq = entry.find('=');
        if (eq != std::string::npos) entry[eq] = '|';
        // With a 7-character prefix the entry is cut to 2036 characters, which leaves room for the
        // newline within line_size.
        if (prefix.size() + entry.size() + 5 > line_size) entry.resize(line_size - 5 - prefix.size());
        put_line(fd, prefix + entry + "\n");
    }
}

// The parameters of the top program at the end of its end line.
std::string argument_tail(const program_ctx* p, size_t used)
{
    if (p != rs().top) return "\n";
    const size_t count = p->argv.empty() ? 0 : p->argv.size() - 1;
    std::string tail = format("%d|", int(count));
    for (size_t i = 1; i <= count; ++i) {
        const std::string& a = p->argv[i];
        // Stops at the first parameter that would not fit with its '|' and the newline. The count
        // in front still gives the full number, so a reader can tell that some are left out.
        if (used + tail.size() + a.size() + 2 > line_size) break;
        tail += a + "|";
    }
    return tail + "\n";
}

void count_screen(int kind)
{
    const activation* a = rs().current_activation;
    program_ctx* p = rs().current;
    // Without a statistics file nothing is counted. The kind is checked because it indexes
    // screen_counter.
    if (!a || !p || options().run_stats_file.empty() || kind < 0 || kind > 5) return;
    const size_t slot = size_t(u16_at(code_at(a->unit, proc_header::size), proc_header::unit_number)) * 28;
    if (slot + 28 > p->screen_info.size()) return;
    int32_t c;
    // For unit number 3 and kind 0 (reads) the record starts at byte 84 and word 2 puts the
    // counter at byte 92. It is copied out and back because the record is a plain byte vector.
    uint8_t* at = &p->screen_info[slot + size_t(screen_counter[kind]) * 4];
    std::memcpy(&c, at, 4);
    ++c;
    std::memcpy(at, &c, 4);
}

bool secret_name(const std::string& name)
{
    std::string upper = name;
    for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    // The word may stand anywhere in the name and in either case, so Api_Token and KEYBOARD are
    // both masked.
    for (const char* word : {"PASS", "PWD", "SECRET", "TOKEN", "KEY"})
        if (upper.find(word) != std::string::npos) return true;
    return false;
}

}  // namespace

std::string masked_env_entry(const std::string& entry)
{
    const size_t eq = entry.find('=');
    if (eq == std::string::npos) return entry;
    const std::string name = entry.substr(0, eq);
    if (name == "QUODATABASE") {
        // The login before '@' is not shown.
        const size_t at = entry.rfind('@');
        // Searching from the end keeps an '@' inside the login hidden: QUODATABASE=user/p@ss@db
        // becomes QUODATABASE=*@db.
        return at == std::string::npos || at < eq ? entry : name + "=*" + entry.substr(at);
    }
    return secret_name(name) ? name + "=*" : entry;
}

void write_stats_start()
{
    program_ctx* p = rs().current;
    program_ctx* top = rs().top;
    if (!p || !top) return;
    // Done before the level check, so that a run at level -1, which writes no start line, still
    // has the flag and time its end line needs.
    if (p == top) {
        top->run_stats = true;
        top->run_stats_start = int32_t(local_time_secs());
    }
    if (options().run_stats_level < 0 || !top->run_stats) return;
    const int fd = open_stats_file();
    if (fd < 0) return;
    write_start_line(fd, p, top->run_stats_start);
    ::close(fd);
}

void write_stats_end()
{
    program_ctx* p = rs().current;
    program_ctx* top = rs().top;
    // Code is required because the object walk starts from the code area's header.
    if (!p || !top || !top->run_stats || !p->code) return;
    const int fd = open_stats_file();
    if (fd < 0) return;
    const int level = options().run_stats_level;
    int32_t sums[6] = {};
    object_lines(fd, sums);
    if (level >= 2) screen_lines(fd, p);
    if (level >= 3) environment_lines(fd);
    const line_fields f = fields_of(p);
    std::string line;
    if (level >= 0) {
        const int32_t now = int32_t(local_time_secs());
        line = format("%d|E|%s|%s|%s|%s|%s|%s|%s|%s|%g|%g|%d|%d|%d|%d|%d|%d|", platform::process_id(), f.user.c_str(),
                      f.cwd.c_str(), f.role.c_str(), f.mode.c_str(), f.build.c_str(), f.path.c_str(),
                      date_of(now).c_str(), time_of(now).c_str(), 0.0, 0.0, sums[count_gets], sums[count_reads],
                      sums[count_starts], sums[count_inserts], sums[count_updates], sums[count_deletes]);
    } else {
        // The short line is dated by the start of the run, the full one by its end. It has no
        // process id, and of the counters it gives gets, inserts, updates and deletes only.
        const int32_t start = top->run_stats_start;
        line = format("%s|%s|%s|%s|%s|%s|%s|%s|%g|%g|%g|%d|%d|%d|%d|", f.user.c_str(), f.cwd.c_str(), f.role.c_str(),
                      f.mode.c_str(), f.build.c_str(), f.path.c_str(), date_of(start).c_str(), time_of(start).c_str(),
                      0.0, 0.0, 0.0, sums[count_gets], sums[count_inserts], sums[count_updates],
                      sums[count_deletes]);
        line += "||||||||||||||";
    }
    // The length already used is passed on so that the parameters fill only the room left in the
    // line.
    put_line(fd, line + argument_tail(p, line.size()));
    ::close(fd);
}

void write_run_stats()
{
    program_ctx* top = rs().top;
    if (!top) return;
    // The run's selects are freed and its objects closed first, as at the
    // end of the run; a child run in this process leaves its caller's alone.
    free_all_selects();
    // A child run closes them too when a transaction is still open.
    if (!top->caller || in_transaction()) close_all_at_exit(1);
    if (options().run_stats_level >= 0) {
        // Each library gets its start and end line together here, the start line with the top
        // program's start time. At level -1 libraries are skipped, which leaves one line for the
        // run.
        for (program_ctx* p = top->chain_head ? top->chain_head : top; p; p = p->next) {
            if (p == top) continue;
            set_current_program(p);
            write_stats_start();
            write_stats_end();
        }
    }
    // The loop left a library current; the top program must be current again for its own end line.
    set_current_program(top);
    write_stats_end();
}

void register_run_stats()
{
    engine().write_run_stats = write_run_stats;
    data_hooks().count_screen = count_screen;
}

}  // namespace quo
