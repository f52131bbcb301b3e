#include "data/access/am_support.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/fatal.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/signals.h"

namespace quo {

namespace {

struct support_state {
    op_image_ref image;
    op_image_ref saved;
    bool held = false;
    close_lru_hook close_lru = nullptr;
    uint32_t use_counter = 0;
    long mem_name_counter = 1;
    uint32_t temp_counter = 0;
};

support_state& st()
{
    static support_state s;
    return s;
}

}  // namespace

op_image_ref& current_image() { return st().image; }

void push_op_image(const uint8_t* code, uint8_t* data)
{
    st().saved = st().image;
    st().image = {code, data};
}

void pop_op_image() { st().image = st().saved; }

void hold_signals()
{
    if (!st().held) {
        st().held = true;
        platform::set_signals_held(true);
    }
}

void enable_interrupts()
{
    if (!st().held)
        return;
    st().held = false;
    platform::set_signals_held(false);
    if (platform::signal_recorded())
        on_signal(platform::take_signal());
}

const char* get_temp_dir()
{
    for (const char* name : {"TEMP", "TMP"}) {
        const char* v = platform::get_env(name);
        if (v && *v)
            return v;
    }
    return "/tmp";
}

// Eight characters coding a counter, lowest five bits first: 0-25 as 'A' to
// 'Z', 26-31 as '0' to '5'.
static void code_counter(uint32_t n, char* out)
{
    for (int i = 0; i < 8; ++i) {
        unsigned g = n & 31;
        out[i] = char(g < 26 ? 'A' + g : '0' + (g - 26));
        n >>= 5;
    }
    out[8] = 0;
}

static uint32_t next_temp_number(bool clash)
{
    auto& s = st();
    if (s.temp_counter == 0)
        s.temp_counter = uint32_t(platform::process_id()) * 32768u;
    if (clash)
        s.temp_counter += 200;
    return s.temp_counter++;
}

int make_temp_name(char* out, int size, int kind)
{
    char name[300];
    if (kind == 'M') {
        std::snprintf(name, sizeof name, "/mem/tmp%ld_", st().mem_name_counter++);
    } else {
        char code[9];
        code_counter(next_temp_number(false), code);
        const char* dir = get_temp_dir();
        size_t n = std::strlen(dir);
        std::snprintf(name, sizeof name, "%s%s%s", dir, (n && dir[n - 1] == '/') ? "" : "/", code);
    }
    if (size > 0 && int(std::strlen(name)) >= size) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::strcpy(out, name);
    return 0;
}

int create_spill_file(const char* prefix, char* out, int size)
{
    const char* dir = get_temp_dir();
    bool clash = false;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char code[9];
        code_counter(next_temp_number(clash), code);
        char name[300];
        int n = std::snprintf(name, sizeof name, "%s/%s%s", dir, prefix, code);
        if (n < 0 || n >= size) {
            errno = ENAMETOOLONG;
            return -1;
        }
        int fd = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            std::strcpy(out, name);
            return fd;
        }
        if (errno == EEXIST) {
            clash = true;
            continue;
        }
        if ((errno == EMFILE || errno == ENFILE) && call_close_lru(0, 0)) {
            --attempt;
            continue;
        }
        return -1;
    }
    errno = EEXIST;
    return -1;
}

int reopen_spill_file(const char* name)
{
    for (;;) {
        int fd = ::open(name, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 || !((errno == EMFILE || errno == ENFILE) && call_close_lru(0, 0)))
            return fd;
    }
}

int hook_file_create(int, const char*) { return 0; }
int hook_rec_insert(int, long, int, const void*) { return 0; }
int hook_rec_update(int, long, int, const void*) { return 0; }
int hook_file_delete(const char*) { return 0; }

close_lru_hook set_close_lru_hook(close_lru_hook hook)
{
    close_lru_hook old = st().close_lru;
    st().close_lru = hook;
    return old;
}

int call_close_lru(int level, int database) { return st().close_lru ? st().close_lru(level, database) : 0; }

uint32_t next_use_stamp() { return ++st().use_counter; }
void reset_use_counter() { st().use_counter = 0; }

}  // namespace quo
