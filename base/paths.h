// File names as programs, settings and dictionaries write them: environment
// references, a base directory for relative names, and the cleaning of "."
// and ".." parts. Paths are POSIX: '/' is the separator, a '\' in a name is
// accepted and becomes '/', and the case of a name is kept.
//
// Directory listings are in base/paths_listing.h, temporary names in
// base/paths_temp.h; the state of all three is the one path_state record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quo {

// The longest path the system keeps (buffers of 260 bytes).
inline constexpr size_t max_path = 259;

struct path_state {
    // Prefixed to relative names; "" when none.
    std::string base_dir;
    // Set while the remote file server serves all files: every base
    // directory is then taken as given.
    bool remote_serves_all = false;
    // The shared-root alias, decided on the first expand_path: the shared
    // root without its trailing separators when it differs from the install
    // root, else "" (none).
    bool alias_decided = false;
    std::string shared_alias;
    // The run's device name (at most 29 characters), for its reports.
    std::string device_name;

    // The one directory listing (base/paths_listing.h).
    struct listing {
        int handle = -1;      // -1 when none is open
        std::string pattern;  // "" for none
    } scan;
    // The system searches under the listings, by handle: the entry names
    // of the directory, in byte order, and the next one to give.
    struct search {
        int handle = 0;
        std::vector<std::string> names;
        size_t next = 0;
    };
    std::vector<search> searches;
    int last_search_handle = 0;

    // Temporary names (base/paths_temp.h): 0 until first used, then started
    // at the process id times 32768; and the memory-file name counter.
    uint32_t temp_counter = 0;
    long mem_counter = 1;
    // The process's private work directory (private_temp_dir); "" until made.
    std::string private_dir;
    // Called when a temporary file cannot be created because too many files
    // are open: closes the least recently used data file (1), or finds
    // nothing to close (0). The data layer registers it.
    int (*close_lru_file)() = nullptr;
};

path_state& paths();
// Back to the start, closing any listing (for tests).
void reset_path_state();

// Writes name with its environment references expanded into out (at most
// size - 1 characters and a terminator) and returns a pointer to the end.
// $NAME runs to the next separator, $(NAME) and ${NAME} to the bracket, $$ is
// one '$'. An unset or empty $NAME at the very start stands for the base
// directory (or "."), elsewhere for nothing; $QUOLAN names the shared root
// when that differs from the install root. Trailing blanks and control
// characters are cut, the base directory is put before a relative name
// (unless a ':' comes before its first separator: a remote host prefix), and
// the result is cleaned by normalise_path.
char* expand_path(const char* name, char* out, size_t size);
// The same into a string of at most max_path characters.
std::string expand_path(const std::string& name);

// Cleans name in place and returns a pointer to its end: '\' becomes '/', a
// "." part is dropped, a ".." part removes the part before it (a ".." with
// nothing before it to remove stays in a relative name and goes in an
// absolute one), so "a/./b/../c" becomes "a/c".
char* normalise_path(char* name);

// A name as an absolute, cleaned path: a relative name is taken from the
// current directory, then normalise_path; two names of one file compare
// equal (links aside).
std::string absolute_path(const std::string& name);

// Sets the base directory for relative names: none or "" clears it; an
// absolute dir (or any dir while the remote file server serves all files)
// is taken as given; any other makes the current working directory the
// base. The result is 0.
int set_base_dir(const char* dir);

// Records the run's device name, cut to 29 characters (none clears it).
void set_device_name(const char* name);

// Called after a child or outside program returns, and at termination.
// Nothing needs doing at either point on this platform.
void after_child_hook();
void exit_hook();

}  // namespace quo
