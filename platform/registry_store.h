// The registry: named keys holding sub-keys and named values, in two stores.
//
// The current user's store is the file "registry" in the "quolan" folder of
// the XDG config directory ($XDG_CONFIG_HOME, else ~/.config); the machine's
// store is "lib/registry" under the install root, once that is known. Each
// store is one text file holding the whole tree of its root:
//
//     QUOLAN registry 1
//     [Software/QUOLAN/Settings]
//     font_norm=s:Courier New,-13,400,0,49,0
//     calc_prec=n:7
//
// A section line names a key by its path from the root; the value lines
// below it are name=type:data with the types s (string), x (string with
// environment references, expanded by the reader) and n (32-bit number).
// Names are kept inside the file and never become file names: a byte of a
// name that the format uses ('%', '/', '\', '[', ']', '=', '@', control
// characters) is written as %XX, and so are control characters and '%' in
// string data; the empty value name (a key's default value) is written "@".
//
// Names are compared without regard to the case of ASCII letters and keep
// the case they were created with. Sub-keys and values are listed in the
// order they were created. Every change rewrites its store's file as a new
// file renamed over the old one, under a lock on "<file>.lock", so that
// readers in other processes see the old tree or the new one, and changes of
// two processes are not lost. A store whose file cannot be read as such is
// never rewritten (the change fails with EIO), so nothing in it is lost.
//
// A key path is a text of key names separated by '/' or '\'; empty names
// (doubled or leading separators) are skipped, so "" is the root itself.
// Every operation returns 0, or -1 with errno: ENOENT for a missing key or
// value, EINVAL for a bad name, ENODEV when the machine's store has no
// install root yet, EACCES when the machine's store file's mode does not
// let the caller write it, or the error of the file operation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quo::platform {

enum class reg_root { current_user, local_machine };

enum class reg_type : char { string = 's', expand_string = 'x', number = 'n' };

struct reg_value {
    std::string name;
    reg_type type = reg_type::string;
    std::string text;          // string and expand_string
    std::uint32_t number = 0;  // number
};

// The longest key name, as the registry allows.
inline constexpr size_t max_reg_key_name = 255;

// The machine's store lies under root (the install root; "" forgets it).
void set_registry_install_root(const std::string& root);
// The folder of the current user's store; "" returns to the XDG config
// directory's "quolan" folder. Tests point it at a scratch folder.
void set_registry_user_dir(const std::string& dir);
// The store file of root, "" when it has none.
std::string registry_file(reg_root root);
// The folder of the current user's store ("" when it has none): the
// operator's own settings files of the tools lie there too.
std::string registry_user_dir();

// Splits a path of the form /ROOT/key/.../name into its root and steps
// (separators '/' or '\', leading ones skipped). ROOT is compared in upper
// case with HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE; the other roots of the
// registry have no store here, so they fail like an unknown root (-1).
int split_registry_path(std::string_view path, reg_root& root, std::vector<std::string>& steps);

int read_registry_value(reg_root root, std::string_view key, std::string_view name, reg_value& out);
// Sets a value, creating the key and its parents as needed.
int write_registry_value(reg_root root, std::string_view key, const reg_value& value);
int delete_registry_value(reg_root root, std::string_view key, std::string_view name);

bool registry_key_exists(reg_root root, std::string_view key);
// Creates the key and its parents; an existing key is left as it is.
int create_registry_key(reg_root root, std::string_view key);
// Deletes the key with all its sub-keys and values (the root cannot be).
int delete_registry_key(reg_root root, std::string_view key);

// Replaces what a key holds (made with its parents when missing): its
// values and sub-keys give way to the values given, in one rewrite of the
// store, so that a failure leaves the old key whole.
int replace_registry_key(reg_root root, std::string_view key, const std::vector<reg_value>& values);

// The values, and the names of the sub-keys, of a key, in creation order.
int list_registry_values(reg_root root, std::string_view key, std::vector<reg_value>& out);
int list_registry_keys(reg_root root, std::string_view key, std::vector<std::string>& out);

}  // namespace quo::platform
