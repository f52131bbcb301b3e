#include "base/paths_temp.h"

#include "base/paths.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quo {

namespace {

// Taken: something is there, or we may not even look.
bool name_taken(const std::string& name)
{
    struct stat st;
    return lstat(name.c_str(), &st) == 0 || errno == EACCES;
}

bool fits(const std::string& name, int size) { return size <= 0 || name.size() < static_cast<size_t>(size); }

void copy_out(const std::string& name, char* out) { std::memcpy(out, name.c_str(), name.size() + 1); }

}  // namespace

std::string get_temp_dir()
{
    for (const char* name : {"TEMP", "TMP"}) {
        std::string dir = platform::env_or_empty(name);
        if (!dir.empty()) return dir;
    }
    return "/tmp";
}

std::string build_temp_name(const char* dir, const char* suffix, bool clash, const char* prefix)
{
    path_state& st = paths();
    std::string name = dir ? dir : "";
    for (char& c : name)
        if (c == '\\') c = '/';
    if (!name.empty() && name.back() != '/') name += '/';
    if (prefix) name += prefix;

    if (st.temp_counter == 0) st.temp_counter = static_cast<uint32_t>(platform::process_id()) * 32768u;
    if (clash) st.temp_counter += 200;
    uint32_t value = st.temp_counter++;
    // Five bits a character, lowest first: A-Z for 0-25, 0-5 for 26-31.
    for (int i = 0; i < 8; ++i) {
        unsigned group = value & 31;
        name += static_cast<char>(group < 26 ? 'A' + group : '0' + (group - 26));
        value >>= 5;
    }
    if (suffix) name += suffix;
    return name;
}

int create_temp_file(const char* dir, char* out, int size, const char* suffix, int create, const char* prefix)
{
    const std::string where = dir && *dir ? dir : get_temp_dir();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string name = build_temp_name(where.c_str(), suffix, attempt > 0, prefix);
        if (name_taken(name)) continue;
        if (!fits(name, size)) {
            errno = ENAMETOOLONG;
            return -1;
        }
        if (create) {
            int rc;
            // Too many open files: close the least used data file and try
            // the same name again.
            while ((rc = platform::create_exclusive(name, 0600)) != 0 && (errno == EMFILE || errno == ENFILE) &&
                   paths().close_lru_file && paths().close_lru_file()) {
            }
            if (rc != 0) {
                if (errno == EEXIST) continue;  // taken since we looked
                return -1;
            }
        }
        copy_out(name, out);
        return 0;
    }
    errno = EEXIST;
    return -1;
}

int make_temp_name(char* out, int size, int kind)
{
    if (kind != 'M') return create_temp_file(nullptr, out, size, "", 1);
    char name[32];
    std::snprintf(name, sizeof name, "/mem/tmp%ld_", paths().mem_counter);
    if (!fits(name, size)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    ++paths().mem_counter;
    copy_out(name, out);
    return 0;
}

}  // namespace quo
