/*
 * Makes temporary names from the counter in path_state, and files and a private work directory for
 * them. create_temp_file draws names from build_temp_name until one is free and, when asked,
 * creates it; make_temp_name adds numbered memory-file names. The private directory's path stays
 * in path_state from its making until remove_private_temp_dir has emptied and removed it.
 */
#include "base/paths_temp.h"

#include "base/paths.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quo {

namespace {

// Taken: something is there, or we may not even look.
bool name_taken(const std::string& name)
{
    struct stat st;
    // lstat looks at a link itself, so a link whose target is gone still counts as taken.
    return lstat(name.c_str(), &st) == 0 || errno == EACCES;
}

// Strictly less, to leave room for the terminator copy_out writes: size 10 takes at most 9
// characters.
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
    // The counter already stands one past the last name, so a clash after 32768 goes on at 32969.
    if (clash) st.temp_counter += 200;
    uint32_t value = st.temp_counter++;
    // Five bits a character, lowest first: A-Z for 0-25, 0-5 for 26-31.
    for (int i = 0; i < 8; ++i) {
        // Process id 1 starts at 32768, which is 1 shifted by three groups of five bits:
        // "AAABAAAA", then "BAABAAAA".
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
        // Names for one directory, prefix and suffix are equally long, so another attempt would
        // not fit either.
        if (!fits(name, size)) {
            errno = ENAMETOOLONG;
            return -1;
        }
        // The look above is a first filter; the exclusive creation decides who gets the name.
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
        // Reached after the creation succeeded, so a failure leaves out untouched.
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
    // Moves on after the name is known to fit, so a call that fails uses up no number; the first
    // name is "/mem/tmp1_".
    ++paths().mem_counter;
    copy_out(name, out);
    return 0;
}

const std::string& private_temp_dir()
{
    std::string& dir = paths().private_dir;
    if (!dir.empty()) return dir;
    std::string where = get_temp_dir();
    while (where.size() > 1 && where.back() == '/') where.pop_back();
    std::string pattern = where + "/quo" + std::to_string(platform::process_id()) + "_XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // On failure dir stays empty, and the next call tries again.
    if (mkdtemp(name.data())) dir = name.data();  // mkdtemp makes it 0700
    return dir;
}

namespace {

// Removes what is in the directory open as fd, depth first; links and files
// are unlinked where they stand.
int remove_entries(int fd)
{
    // On success the stream owns fd and closedir closes it; on failure it must be closed here.
    // Either way the caller gives fd up.
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return -1;
    }
    int result = 0;
    while (dirent* e = readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        struct stat st;
        // Looks up the entry relative to the open directory and without following links, so a link
        // to a directory is unlinked below, not entered.
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            result = -1;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            int sub = openat(dirfd(d), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // A failure is noted and the loop goes on, so as much as possible is removed.
            if (sub < 0 || remove_entries(sub) != 0) result = -1;
            if (unlinkat(dirfd(d), e->d_name, AT_REMOVEDIR) != 0) result = -1;
        } else if (unlinkat(dirfd(d), e->d_name, 0) != 0) {
            result = -1;
        }
    }
    // closedir may change errno, which the caller reads when the result is -1.
    const int saved = errno;
    closedir(d);
    errno = saved;
    return result;
}

}  // namespace

int remove_private_temp_dir()
{
    std::string& dir = paths().private_dir;
    if (dir.empty()) return 0;
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A directory that is already gone counts as removed.
    int result = fd >= 0 ? remove_entries(fd) : errno == ENOENT ? 0 : -1;
    if (rmdir(dir.c_str()) != 0 && errno != ENOENT) result = -1;
    // The path is kept after a failure, so that a later call can try again; once cleared,
    // private_temp_dir makes a new directory.
    if (result == 0) dir.clear();
    return result;
}

}  // namespace quo
