// The base set-up every program runs first: the installation roots, the
// site's settings file and the national settings (base/locale.h).
//
// Roots: the install root is QUOLAN, else the parent of the directory that
// holds the program file, else "/quolan"; the shared root is NETQUOLAN when it
// names an existing network directory, else the install root. Every root
// ends in a separator.
//
// Settings reach the program through the environment: what the program was
// given, then the registry's environment defaults (put in by the front end
// before main), then the settings file `environs` in the shared lib
// directory, each filling only names that are still unset.
#pragma once

#include <string>

namespace quo {

struct install_roots {
    std::string install_root;  // empty until found
    std::string install_bin;   // install root + "bin/"
    std::string install_lib;   // install root + "lib/"
    std::string shared_root;   // NETQUOLAN or the install root
    std::string shared_lib;    // shared root + "lib/"
};

// The roots as they stand (install_root empty when not found yet).
install_roots& roots();
// The roots, found first when they are not found yet.
const install_roots& found_roots();
// Forget the roots, and the registry store's install root (for tests).
void reset_install_roots();

// The warning shown when NETQUOLAN is not on a network file system.
inline constexpr const char* netquolan_warning =
    "The NETQUOLAN environment does not point to a\nnetwork directory.  This setting will be ignored!";

// find_install_root, load_registry_env, then init_locale. Called first by
// every program's main.
void init_settings();

// The workstation's environment defaults: the string values of the
// machine's registry key Software/QUOLAN/Environment become environment
// variables, for names not set already, names and texts taken whole. They
// come before the environs file, which fills only what is still
// unset.
void load_registry_env();
// Sets the five roots from QUOLAN, NETQUOLAN and the program file's place,
// and puts the machine's registry store under the install root.
// A NETQUOLAN that is not used is emptied so that child programs do not see
// it either.
void find_install_root();
// read_environs, then the national settings from QUODECPT, QUOCURRENCY,
// QUODATEFMT, QUOYEAROFFSET, QUOMONTHS, QUOWEEKDAYS and QUOTIMEOUT.
void init_locale();
// Puts the NAME=value lines of the shared lib directory's `environs` into
// the environment, for names that are not set (even to an empty value).
void read_environs();

}  // namespace quo
